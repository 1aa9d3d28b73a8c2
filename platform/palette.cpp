/*
 * Keeps a list of colour entries that callers address from index 1, so lookups subtract one, and
 * an index without entry gives an empty, zero or false result. Colour rewrites and removals are
 * made in the list first and then reported through the owner's callbacks, when those are set.
 */
#include "platform/palette.hpp"

namespace oblar {

ShapePalette::ShapePalette(std::initializer_list<RgbaColor> colors) {
  for (const auto& c : colors) add(c);
}

std::optional<RgbaColor> ShapePalette::color(int index) const {
  if (!contains(index)) return std::nullopt;
  return entries_[index - 1].color;
}

int ShapePalette::blockCount(int index) const { return contains(index) ? entries_[index - 1].blockCount : 0; }

bool ShapePalette::setColor(int index, const RgbaColor& color) {
  if (!contains(index)) return false;
  const RgbaColor before = entries_[index - 1].color;
  entries_[index - 1].color = color;
  if (onSetColor_ && !(before == color)) onSetColor_(index, before);
  return true;
}

int ShapePalette::add(const RgbaColor& color) {
  if (entries_.size() >= kMaxEntries) return 0;
  entries_.push_back({color, 0});
  return static_cast<int>(entries_.size());
}

std::optional<int> ShapePalette::find(const RgbaColor& color) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].color == color) return static_cast<int>(i + 1);
  }
  return std::nullopt;
}

bool ShapePalette::remove(int index) {
  if (!contains(index) || entries_[index - 1].blockCount > 0) return false;
  // Copied before the erase, since the callback still needs the colour; by then index 2 of three
  // already names the former third entry.
  const RgbaColor color = entries_[index - 1].color;
  entries_.erase(entries_.begin() + (index - 1));
  if (onRemove_) onRemove_(index, color);
  return true;
}

void ShapePalette::resetCounts() {
  for (auto& e : entries_) e.blockCount = 0;
}

}  // namespace oblar
