#include <fmt/format.h>

#include "app/play_sandbox.hpp"

namespace oblar::sandbox {

int runAvatar(const Args&) {
  fmt::print(stderr, "play avatar: not in this build\n");
  return 2;
}

}  // namespace oblar::sandbox
