// A shape's palette: ordered colour entries that the blocks refer to by index.
//
// Indices count from 1 (0 means no entry). Rewriting an entry's colour recolours every block
// that uses it. `add` always makes a new entry, even for a colour already present; a shape
// adding a block by colour reuses the first equal entry instead.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/values.hpp"

namespace oblar {

struct PaletteEntry {
  RgbaColor color;
  // How many blocks of the owning shape use the entry (0 for a palette without shape).
  int blockCount = 0;
};

class ShapePalette {
 public:
  static constexpr int kMaxEntries = 65535;

  ShapePalette() = default;
  ShapePalette(std::initializer_list<RgbaColor> colors);
  // A copy has the entries and counts, not the owner.
  ShapePalette(const ShapePalette& o) : entries_(o.entries_) {}
  ShapePalette& operator=(const ShapePalette&) = delete;

  std::size_t size() const { return entries_.size(); }
  bool contains(int index) const { return index >= 1 && index <= static_cast<int>(entries_.size()); }
  const std::vector<PaletteEntry>& entries() const { return entries_; }
  std::optional<RgbaColor> color(int index) const;
  int blockCount(int index) const;
  // False for an index without entry.
  bool setColor(int index, const RgbaColor& color);
  // Appends an entry; gives its index, or 0 when the palette is full.
  int add(const RgbaColor& color);
  // The first entry of this colour.
  std::optional<int> find(const RgbaColor& color) const;
  // Removes an entry no block uses; later entries move one index down. False otherwise.
  bool remove(int index);

 private:
  friend class VoxelShape;
  void adjustCount(int index, int delta) { entries_[index - 1].blockCount += delta; }
  void resetCounts();

  std::vector<PaletteEntry> entries_;
  // Set by the owning shape: renumbers its blocks after a removal (given the removed colour),
  // and hears of every colour rewrite (given the colour before).
  std::function<void(int removed, const RgbaColor& color)> onRemove_;
  std::function<void(int index, const RgbaColor& before)> onSetColor_;
};

}  // namespace oblar
