// Emptying a discarded table together with every table reachable from it.
#pragma once

#include <string_view>

#include "platform/value.hpp"

namespace oblar {

class World;

// Empties t (a list or a map), a map's behaviour record (which stays attached, empty) and every
// table reachable from them through values, with its own stack rather than recursion. Tables
// already being emptied are not entered again, so cycles end. Anything that is not a table is
// only dropped. A value that is not a table does nothing.
void cleanup(const Value& t);

class Cleanup {
 public:
  static constexpr std::string_view kName = "cleanup";

  explicit Cleanup(World&) {}

  void operator()(const Value& t) const { cleanup(t); }
};

}  // namespace oblar
