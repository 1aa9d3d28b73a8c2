// A set of small numbers 1 to 32: collision groups and render layers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace oblar {

class GroupSet {
 public:
  static constexpr int kMax = 32;

  constexpr GroupSet() = default;
  // Raises a ScriptError for a number outside 1 to 32.
  GroupSet(std::initializer_list<int> numbers);
  static GroupSet fromList(const std::vector<int>& numbers);
  static constexpr GroupSet all() { return GroupSet(0xffffffffu); }

  bool has(int n) const { return n >= 1 && n <= kMax && (bits_ >> (n - 1)) & 1u; }
  void add(int n);
  void remove(int n);
  bool empty() const { return bits_ == 0; }
  bool intersects(const GroupSet& o) const { return (bits_ & o.bits_) != 0; }
  // The numbers in increasing order.
  std::vector<int> list() const;
  bool operator==(const GroupSet&) const = default;

 private:
  explicit constexpr GroupSet(std::uint32_t bits) : bits_(bits) {}
  std::uint32_t bits_ = 0;
};

using CollisionGroups = GroupSet;
using RenderLayers = GroupSet;

}  // namespace oblar
