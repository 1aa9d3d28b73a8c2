#include "platform/script.hpp"

#include <iostream>

namespace oblar {

void Console::print(std::string line) {
  if (echo_) std::cerr << line << '\n';
  lines_.push_back(std::move(line));
}

std::optional<std::string> ScriptLimiter::run(const std::function<void()>& fn) {
  try {
    if (fn) fn();
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
    return std::string("unknown error");
  }
}

}  // namespace oblar
