/*
 * Looks up the first argument in a table of modes and returns the chosen one's result as the exit
 * code.
 */
#include "app/play_sandbox.hpp"

#include <fmt/format.h>

#include <exception>
#include <functional>
#include <map>
#include <string>

int main(int argc, char** argv) {
  using namespace oblar::sandbox;
  const std::map<std::string, std::function<int(const Args&)>> modes = {
      {"avatar", runAvatar}, {"player", runPlayer}, {"controls", runControls},
      {"multi", runMulti},   {"path", runPath},
  };
  auto mode = argc > 1 ? modes.find(argv[1]) : modes.end();
  if (mode == modes.end()) {
    fmt::print(stderr, "usage: play avatar|player|controls|multi|path [options]\n");
    return 2;
  }
  // An exception that escapes a mode, such as a bad script line, ends as one message and exit code
  // 1.
  try {
    return mode->second(Args(argv + 2, argv + argc));
  } catch (const std::exception& e) {
    fmt::print(stderr, "play: {}\n", e.what());
    return 1;
  }
}
