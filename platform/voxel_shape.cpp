/*
 * Keeps coloured blocks as palette indices in a block store and lets an editable kind change them
 * with undo and redo. Edits end in putBlock, eraseBlock or recolourBlock, which keep the store,
 * the palette's use counts, the revision and the cached box in step. Colours become indices
 * through entryFor; palette changes come back through two callbacks that renumber blocks or raise
 * the revision and then tell the editable kind. That kind records changes as closures over
 * coordinates and indices, so replaying them needs the palette entries to stand where they stood
 * when recorded.
 */
#include "platform/voxel_shape.hpp"

#include <algorithm>
#include <cmath>

namespace oblar {

BlockCoords BlockCoords::containing(const Vec3& p) {
  // floor, not a plain cast, which rounds towards zero: -0.5 belongs to block -1, but int(-0.5) is
  // 0.
  return {int(std::floor(p.x)), int(std::floor(p.y)), int(std::floor(p.z))};
}

VoxelShape::VoxelShape(std::string name) : SceneObject(std::move(name)) { attachPalette(); }

VoxelShape::VoxelShape(const VoxelShape& o)
    : SceneObject(o), palette_(o.palette_), blocks_(o.blocks_), pivot_(o.pivot_), points_(o.points_), box_(o.box_), drawFlags_(o.drawFlags_) {
  // The callbacks capture `this`, so a copy must bind its own; otherwise its palette could not
  // renumber the copy's blocks. The revision is not copied and starts at 0.
  attachPalette();
}

void VoxelShape::attachPalette() {
  palette_.onRemove_ = [this](int removed, const RgbaColor& color) {
    // Entries above the removed one slide down, so their blocks follow: after entry 2 of 4 goes,
    // indices 3 and 4 become 2 and 3.
    renumberFrom(removed + 1, -1);
    paletteEntryRemoved(removed, color);
  };
  palette_.onSetColor_ = [this](int index, const RgbaColor& before) {
    ++revision_;
    paletteColorRewritten(index, before);
  };
}

void VoxelShape::renumberFrom(int first, int delta) {
  blocks_.renumberFrom(first, delta);
  ++revision_;
}

void VoxelShape::restorePaletteEntry(int index, const RgbaColor& color) {
  auto& entries = palette_.entries_;
  // size + 1 is allowed because the entry may have been the last one.
  if (index < 1 || index > static_cast<int>(entries.size()) + 1 || entries.size() >= ShapePalette::kMaxEntries) return;
  // Blocks move up before the entry goes in: restoring entry 2 of a palette of 3 turns indices 2
  // and 3 into 3 and 4, which leaves 2 free for the colour at vector position 1.
  renumberFrom(index, 1);
  entries.insert(entries.begin() + (index - 1), PaletteEntry{color, 0});
}

bool VoxelShape::inRange(const BlockCoords& c) {
  auto in = [](int v) { return v >= -kCoordLimit && v < kCoordLimit; };
  return in(c.x) && in(c.y) && in(c.z);
}

int VoxelShape::paletteIndexAt(const BlockCoords& c) const {
  return inRange(c) ? blocks_.at(c.x, c.y, c.z) : 0;
}

std::optional<VoxelBlock> VoxelShape::block(const BlockCoords& c) const {
  int index = paletteIndexAt(c);
  if (index == 0) return std::nullopt;
  return VoxelBlock{c, index, palette_.color(index).value_or(RgbaColor{})};
}

std::vector<VoxelBlock> VoxelShape::blocks() const {
  std::vector<VoxelBlock> out;
  out.reserve(blocks_.size());
  const auto& entries = palette_.entries();
  blocks_.forEachOrdered([&](int x, int y, int z, std::uint16_t index) {
    RgbaColor color = index <= entries.size() ? entries[index - 1].color : RgbaColor{};
    out.push_back({{x, y, z}, index, color});
  });
  return out;
}

AxisBox VoxelShape::blockBox() const {
  if (blocks_.empty()) return {};
  // Computed on first use and kept until an edit resets it; the empty case returns earlier and is
  // never cached.
  if (box_) return *box_;
  auto [lo, hi] = *blocks_.bounds();
  box_ = AxisBox(Vec3(lo[0], lo[1], lo[2]), Vec3(hi[0], hi[1], hi[2]));
  return *box_;
}

std::optional<AxisBox> VoxelShape::localBoundingBox() const {
  if (blocks_.empty()) return std::nullopt;
  AxisBox b = blockBox();
  return AxisBox(blockToLocal(b.min), blockToLocal(b.max));
}

void VoxelShape::addPoint(std::string name, const Vec3& coordinates, const EulerRotation& rotation) {
  for (auto& p : points_) {
    if (p.name == name) {
      // Replacing keeps the point's place in the list.
      p.coordinates = coordinates;
      p.rotation = rotation;
      return;
    }
  }
  points_.push_back({std::move(name), coordinates, rotation});
}

std::optional<ShapePoint> VoxelShape::point(std::string_view name) const {
  for (const auto& p : points_) {
    if (p.name == name) return p;
  }
  return std::nullopt;
}

// Edits.

bool VoxelShape::putBlock(const BlockCoords& c, int paletteIndex) {
  // All refusals come before the first change, so a false result leaves store, counts and revision
  // as they were.
  if (!inRange(c) || !palette_.contains(paletteIndex) || blocks_.at(c.x, c.y, c.z) != 0) return false;
  blocks_.set(c.x, c.y, c.z, std::uint16_t(paletteIndex));
  palette_.adjustCount(paletteIndex, 1);
  ++revision_;
  // A cached box can grow in place: with x from 0 to 2, a block at x = 5 makes it 0 to 6. Without
  // one, blockBox computes it when asked.
  if (box_) {
    box_->min = {std::min(box_->min.x, double(c.x)), std::min(box_->min.y, double(c.y)), std::min(box_->min.z, double(c.z))};
    box_->max = {std::max(box_->max.x, c.x + 1.0), std::max(box_->max.y, c.y + 1.0), std::max(box_->max.z, c.z + 1.0)};
  }
  return true;
}

bool VoxelShape::eraseBlock(const BlockCoords& c) {
  if (!inRange(c)) return false;
  // set gives back the index the cell held, which names the entry whose count must drop.
  const int before = blocks_.set(c.x, c.y, c.z, 0);
  if (before == 0) return false;
  palette_.adjustCount(before, -1);
  ++revision_;
  // The box shrinks only when the block lay on its side.
  if (box_ && (c.x == box_->min.x || c.y == box_->min.y || c.z == box_->min.z || c.x + 1 == box_->max.x ||
               c.y + 1 == box_->max.y || c.z + 1 == box_->max.z)) {
    box_.reset();
  }
  return true;
}

bool VoxelShape::recolourBlock(const BlockCoords& c, int paletteIndex) {
  if (!inRange(c) || !palette_.contains(paletteIndex)) return false;
  const int before = blocks_.at(c.x, c.y, c.z);
  // Recolouring never creates a block. The set of filled cells stays the same, so the cached box
  // remains valid.
  if (before == 0) return false;
  palette_.adjustCount(before, -1);
  blocks_.set(c.x, c.y, c.z, std::uint16_t(paletteIndex));
  palette_.adjustCount(paletteIndex, 1);
  ++revision_;
  return true;
}

bool VoxelShape::fillBlocks(const std::array<int, 3>& origin, const std::array<int, 3>& size, const std::uint8_t* cells) {
  if (!blocks_.empty()) return false;
  std::array<int, 256> counts{};
  blocks_.fill(origin, size, cells, counts);
  // The counts tell whether every index has an entry: the grid is read once.
  const int entries = static_cast<int>(palette_.size());
  for (int k = entries + 1; k < 256; ++k) {
    // An index beyond the palette drops the whole grid. This runs before any use count is
    // adjusted, so the palette needs no rollback: with 3 entries, a single cell of 4 is enough to
    // refuse.
    if (counts[k]) {
      blocks_ = BlockStore();
      return false;
    }
  }
  // Starts at 1 because 0 marks empty cells, and stops at 255, the highest index a byte cell can
  // hold and the last slot of `counts`.
  for (int k = 1; k <= std::min(entries, 255); ++k) {
    if (counts[k]) palette_.adjustCount(k, counts[k]);
  }
  box_.reset();
  ++revision_;
  return true;
}

int VoxelShape::entryFor(const RgbaColor& color) {
  if (auto found = palette_.find(color)) return *found;
  return palette_.add(color);
}

// Copies.

std::shared_ptr<SceneObject> VoxelShape::cloneSelf() const { return std::shared_ptr<VoxelShape>(new VoxelShape(*this)); }

std::shared_ptr<VoxelShape> VoxelShape::readOnlyCopy(bool withChildren) const {
  // Built as a plain VoxelShape even when the source is editable, which is what makes the copy
  // read-only.
  auto out = std::shared_ptr<VoxelShape>(new VoxelShape(*this));
  if (withChildren) copyChildrenTo(*out);
  return out;
}

std::shared_ptr<EditableVoxelShape> VoxelShape::editableCopy(bool withChildren) const {
  auto out = std::shared_ptr<EditableVoxelShape>(new EditableVoxelShape(*this));
  if (withChildren) copyChildrenTo(*out);
  return out;
}

// Editable shapes.

std::shared_ptr<EditableVoxelShape> EditableVoxelShape::create(std::string name) {
  return std::shared_ptr<EditableVoxelShape>(new EditableVoxelShape(std::move(name)));
}

std::shared_ptr<EditableVoxelShape> EditableVoxelShape::create(const ShapePalette& palette, std::string name) {
  auto shape = create(std::move(name));
  // Only the colours are taken over, since the new shape has no blocks that use them.
  for (const auto& e : palette.entries()) shape->palette().add(e.color);
  return shape;
}

std::shared_ptr<SceneObject> EditableVoxelShape::cloneSelf() const {
  return std::shared_ptr<EditableVoxelShape>(new EditableVoxelShape(*this));
}

bool EditableVoxelShape::addBlock(const RgbaColor& color, const BlockCoords& c) {
  // The cell is tested before entryFor, which may add an entry: a refused block must not leave a
  // new colour in the palette.
  if (!inRange(c) || paletteIndexAt(c) != 0) return false;
  std::size_t entries = palette().size();
  int index = entryFor(color);
  if (index == 0 || !putBlock(c, index)) return false;
  // A palette that grew shows that this edit added the colour: with 3 entries and a new colour,
  // index is 4 and 4 > 3, so 4 is passed on and undo removes that entry too.
  record([this, c] { eraseBlock(c); }, [this, c, index] { putBlock(c, index); }, palette().size() > entries ? index : 0);
  return true;
}

bool EditableVoxelShape::addBlockWithPaletteIndex(int paletteIndex, const BlockCoords& c) {
  if (!putBlock(c, paletteIndex)) return false;
  record([this, c] { eraseBlock(c); }, [this, c, paletteIndex] { putBlock(c, paletteIndex); });
  return true;
}

bool EditableVoxelShape::removeBlock(const BlockCoords& c) {
  // Read before erasing, because undo needs the index to put the same block back.
  int before = paletteIndexAt(c);
  if (!eraseBlock(c)) return false;
  record([this, c, before] { putBlock(c, before); }, [this, c] { eraseBlock(c); });
  return true;
}

bool EditableVoxelShape::replaceBlock(const BlockCoords& c, const RgbaColor& color) {
  // As in addBlock, an empty cell is refused before a colour can be added.
  if (paletteIndexAt(c) == 0) return false;
  std::size_t entries = palette().size();
  int index = entryFor(color);
  return index != 0 && giveEntry(c, index, palette().size() > entries ? index : 0);
}

bool EditableVoxelShape::setBlockPaletteIndex(const BlockCoords& c, int paletteIndex) {
  return giveEntry(c, paletteIndex, 0);
}

bool EditableVoxelShape::giveEntry(const BlockCoords& c, int paletteIndex, int addedEntry) {
  int before = paletteIndexAt(c);
  if (!recolourBlock(c, paletteIndex)) return false;
  // Giving a block the entry it already has succeeds but records nothing. A newly added entry
  // always differs from the old one, so addedEntry is not lost here.
  if (before != paletteIndex) {
    record([this, c, before] { recolourBlock(c, before); }, [this, c, paletteIndex] { recolourBlock(c, paletteIndex); },
           addedEntry);
  }
  return true;
}

// History.

void EditableVoxelShape::setHistoryEnabled(bool on) {
  historyEnabled_ = on;
  if (!on) history_.clear();
}

void EditableVoxelShape::record(std::function<void()> undo, std::function<void()> redo, int addedEntry) {
  if (!historyEnabled_) return;
  if (addedEntry == 0) return history_.record({std::move(undo), std::move(redo)});
  // The edit made its colour's entry: undoing it takes the entry away again.
  RgbaColor color = palette().color(addedEntry).value_or(RgbaColor{});
  // The order matters both ways: undo first takes the block off the entry, so the entry is unused
  // when removed; redo first restores the entry, because putBlock and recolourBlock refuse an
  // index without one. The colour is captured now, while the entry still exists.
  history_.record({[this, undo, addedEntry] {
                     undo();
                     palette().remove(addedEntry);
                   },
                   [this, redo, addedEntry, color] {
                     restorePaletteEntry(addedEntry, color);
                     redo();
                   }});
}

void EditableVoxelShape::paletteColorRewritten(int index, const RgbaColor& before) {
  // The palette already holds the new colour when this is called, so redo's value is read from it
  // and undo's comes from `before`.
  RgbaColor after = palette().color(index).value_or(before);
  record([this, index, before] { palette().setColor(index, before); },
         [this, index, after] { palette().setColor(index, after); });
}

void EditableVoxelShape::paletteEntryRemoved(int index, const RgbaColor& color) {
  record([this, index, color] { restorePaletteEntry(index, color); }, [this, index] { palette().remove(index); });
}

}  // namespace oblar
