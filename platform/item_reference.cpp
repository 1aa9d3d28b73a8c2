/*
 * Checks and splits the text form of an item reference; both ways of parsing rely on one rule for
 * each part, the same rule that callers can apply to a bare name.
 */
#include "platform/item_reference.hpp"

#include <algorithm>

#include "platform/script.hpp"

namespace oblar {

namespace {

constexpr std::size_t kMaxPartLength = 64;

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool isValidItemNamePart(std::string_view part) {
  if (part.empty() || part.size() > kMaxPartLength || !isAlnum(part.front())) return false;
  return std::all_of(part.begin(), part.end(), [](char c) { return isAlnum(c) || c == '_' || c == '-'; });
}

std::optional<ItemReference> ItemReference::parse(std::string_view text) {
  // Splits at the first dot, so "a.b.c" gives "a" and "b.c", and the second part fails on its dot.
  auto dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  auto repo = text.substr(0, dot);
  auto name = text.substr(dot + 1);
  if (!isValidItemNamePart(repo) || !isValidItemNamePart(name)) return std::nullopt;
  return ItemReference{std::string(repo), std::string(name)};
}

ItemReference ItemReference::require(std::string_view text) {
  auto ref = parse(text);
  if (!ref) throw ScriptError("invalid item reference: " + std::string(text));
  return *ref;
}

}  // namespace oblar
