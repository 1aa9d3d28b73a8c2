#include <fmt/format.h>

#include "app/play_sandbox.hpp"

namespace oblar::sandbox {

int runControls(const Args&) {
  fmt::print(stderr, "play controls: not in this build\n");
  return 2;
}

}  // namespace oblar::sandbox
