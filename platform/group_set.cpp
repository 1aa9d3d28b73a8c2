/*
 * Keeps a set of numbers as bits of one 32-bit word, number n in bit n - 1. Adding and removing
 * raise a ScriptError for a number out of range.
 */
#include "platform/group_set.hpp"

#include <string>

#include "platform/script.hpp"

namespace oblar {

namespace {

std::uint32_t bitOf(int n) {
  // Must precede the shift, which is undefined for n = 0 or 33; 32 gives 1u << 31, the top bit.
  if (n < 1 || n > GroupSet::kMax) {
    throw ScriptError("groups and layers are numbers from 1 to 32, not " + std::to_string(n));
  }
  return 1u << (n - 1);
}

}  // namespace

GroupSet::GroupSet(std::initializer_list<int> numbers) {
  for (int n : numbers) add(n);
}

GroupSet GroupSet::fromList(const std::vector<int>& numbers) {
  GroupSet s;
  for (int n : numbers) s.add(n);
  return s;
}

void GroupSet::add(int n) { bits_ |= bitOf(n); }

void GroupSet::remove(int n) { bits_ &= ~bitOf(n); }

std::vector<int> GroupSet::list() const {
  std::vector<int> out;
  for (int n = 1; n <= kMax; ++n) {
    if (has(n)) out.push_back(n);
  }
  return out;
}

}  // namespace oblar
