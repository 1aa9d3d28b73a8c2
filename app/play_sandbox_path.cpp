#include <fmt/format.h>

#include "app/play_sandbox.hpp"

namespace oblar::sandbox {

int runPath(const Args&) {
  fmt::print(stderr, "play path: not in this build\n");
  return 2;
}

}  // namespace oblar::sandbox
