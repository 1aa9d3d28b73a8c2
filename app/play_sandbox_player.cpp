#include <fmt/format.h>

#include "app/play_sandbox.hpp"

namespace oblar::sandbox {

int runPlayer(const Args&) {
  fmt::print(stderr, "play player: not in this build\n");
  return 2;
}

}  // namespace oblar::sandbox
