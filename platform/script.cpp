/*
 * Echoes a line before storing it, because the move empties it.
 */
#include "platform/script.hpp"

#include <iostream>

namespace oblar {

void Console::print(std::string line) {
  if (echo_) std::cerr << line << '\n';
  lines_.push_back(std::move(line));
}

}  // namespace oblar
