#include <fmt/format.h>

#include "app/play_sandbox.hpp"

namespace oblar::sandbox {

int runMulti(const Args&) {
  fmt::print(stderr, "play multi: not in this build\n");
  return 2;
}

}  // namespace oblar::sandbox
