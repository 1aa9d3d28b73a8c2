/*
 * Looks a key's code up by exact, case-sensitive name.
 */
#include "core/inputcodes.hpp"

namespace oblar {

std::optional<int> InputCodes::code(std::string_view name) {
  for (const auto& e : kCodes) {
    if (e.name == name) return e.code;
  }
  return std::nullopt;
}

}  // namespace oblar
