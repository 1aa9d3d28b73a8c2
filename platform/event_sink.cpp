/*
 * Recognises reserved numeric event names and gives names a printable form.
 */
#include "platform/event_sink.hpp"

#include <cmath>

namespace oblar {

std::optional<int> EventName::reserved() const {
  auto n = std::get_if<double>(&data_);
  // NaN fails the floor comparison; 7.5 and 44 are refused too.
  if (!n || std::floor(*n) != *n || *n < 1 || *n > 43) return std::nullopt;
  return static_cast<int>(*n);
}

std::string EventName::debugString() const {
  if (auto s = text()) return *s;
  return Value(std::get<double>(data_)).debugString();
}

}  // namespace oblar
