// Voxel shapes: coloured blocks at whole-number block coordinates, with a palette, a pivot and
// named model points.
//
// Block (x, y, z) fills the cube from (x, y, z) to (x + 1, y + 1, z + 1) in block coordinates.
// The shape's own (local) space is block coordinates minus the pivot; the object's transform
// takes it on to its parent and the world. Coordinates range over [-2^20, 2^20).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/block_store.hpp"
#include "platform/palette.hpp"
#include "platform/scene_object.hpp"
#include "platform/shape_history.hpp"

namespace oblar {

struct BlockCoords {
  int x = 0;
  int y = 0;
  int z = 0;

  BlockCoords operator+(const BlockCoords& o) const { return {x + o.x, y + o.y, z + o.z}; }
  bool operator==(const BlockCoords&) const = default;
  Vec3 toVec3() const { return {double(x), double(y), double(z)}; }
  // The block whose cube holds the point.
  static BlockCoords containing(const Vec3& p);
};

// A block as read at one moment: its coordinates, palette index and that entry's colour.
struct VoxelBlock {
  BlockCoords coords;
  int paletteIndex = 0;
  RgbaColor color;
};

// A named point of a shape, at block coordinates (fractions allowed), with a rotation.
struct ShapePoint {
  std::string name;
  Vec3 coordinates;
  EulerRotation rotation;
};

class EditableVoxelShape;

// How the renderer draws a shape; the bits combine, 0 draws it plainly.
enum ShapeDrawFlag : unsigned {
  kDrawSeeThrough = 1,             // what is behind the shape shows through it
  kDrawHighlighted = 2,            // the shape stands out from the rest of the scene
  kDrawBlockGrid = 8,              // each block is outlined
  kDrawSkipInnerSeeThroughFaces = 16,  // no faces between two adjacent see-through blocks
};

// A read-only shape: its blocks are fixed; palette colours, pivot and points can change.
class VoxelShape : public SceneObject {
 public:
  static constexpr int kCoordLimit = 1 << 20;

  std::string_view typeName() const override { return "VoxelShape"; }

  ShapePalette& palette() { return palette_; }
  const ShapePalette& palette() const { return palette_; }

  std::size_t blockCount() const { return blocks_.size(); }
  // The blocks as stored (palette indices by cell).
  const BlockStore& blockStore() const { return blocks_; }
  // f(BlockCoords, paletteIndex) for every block, in storage order.
  template <class F>
  void forEachBlock(F&& f) const {
    blocks_.forEach([&f](int x, int y, int z, std::uint16_t index) { f(BlockCoords{x, y, z}, int(index)); });
  }
  // Grows whenever a block or a palette colour changes (for caches of what the blocks show).
  std::uint64_t revision() const { return revision_; }
  std::optional<VoxelBlock> block(const BlockCoords& c) const;
  // The palette index at c, 0 when the cell is empty.
  int paletteIndexAt(const BlockCoords& c) const;
  // Every block, ordered by x, then y, then z.
  std::vector<VoxelBlock> blocks() const;

  // Width, height and depth in blocks; 0 for an empty shape.
  Vec3 size() const { return blockBox().size(); }
  // The box of the blocks in block coordinates; (0, 0, 0)-(0, 0, 0) for an empty shape.
  AxisBox blockBox() const;
  // In block coordinates; (0, 0, 0) by default.
  const Vec3& pivot() const { return pivot_; }
  void setPivot(const Vec3& p) { pivot_ = p; }

  Vec3 blockToLocal(const Vec3& b) const { return b - pivot_; }
  Vec3 localToBlock(const Vec3& l) const { return l + pivot_; }
  Vec3 blockToWorld(const Vec3& b) const { return localToWorld(blockToLocal(b)); }
  Vec3 worldToBlock(const Vec3& w) const { return localToBlock(worldToLocal(w)); }
  // The block box in the shape's own space; absent for an empty shape.
  std::optional<AxisBox> localBoundingBox() const override;
  const VoxelShape* asVoxelShape() const final { return this; }

  // Adds or replaces the point of that name.
  void addPoint(std::string name, const Vec3& coordinates = {}, const EulerRotation& rotation = {});
  std::optional<ShapePoint> point(std::string_view name) const;
  const std::vector<ShapePoint>& points() const { return points_; }

  // A combination of ShapeDrawFlag bits.
  unsigned drawFlags() const { return drawFlags_; }
  void setDrawFlags(unsigned flags) { drawFlags_ = flags; }

  // Copies, unattached; children are copied as what they are.
  std::shared_ptr<VoxelShape> readOnlyCopy(bool withChildren = true) const;
  std::shared_ptr<EditableVoxelShape> editableCopy(bool withChildren = true) const;

 protected:
  explicit VoxelShape(std::string name);
  VoxelShape(const VoxelShape& o);
  std::shared_ptr<SceneObject> cloneSelf() const override;

  // Block edits for the editable kind. Each gives false when refused.
  bool putBlock(const BlockCoords& c, int paletteIndex);
  bool eraseBlock(const BlockCoords& c);
  bool recolourBlock(const BlockCoords& c, int paletteIndex);
  // The first entry of the colour, added when missing; 0 when the palette is full.
  int entryFor(const RgbaColor& color);
  static bool inRange(const BlockCoords& c);
  // Fills a shape without blocks from a grid (X fastest, then Y, then Z; 0 leaves a cell
  // empty) whose cells are all in range. For loading. False, leaving the shape without blocks,
  // when the shape has blocks or a cell's index has no palette entry.
  bool fillBlocks(const std::array<int, 3>& origin, const std::array<int, 3>& size, const std::uint8_t* cells);
  // Heard after the palette changed: an entry's colour rewritten, an unused entry removed.
  virtual void paletteColorRewritten(int index, const RgbaColor& before) {
    (void)index;
    (void)before;
  }
  virtual void paletteEntryRemoved(int index, const RgbaColor& color) {
    (void)index;
    (void)color;
  }
  // Puts a removed, unused entry back at its index; later blocks are renumbered up.
  void restorePaletteEntry(int index, const RgbaColor& color);

 private:
  friend struct ShapeGridLoader;  // the voxel file's reader fills shapes in bulk
  void attachPalette();
  void renumberFrom(int index, int delta);

  ShapePalette palette_;
  BlockStore blocks_;
  Vec3 pivot_;
  std::vector<ShapePoint> points_;
  mutable std::optional<AxisBox> box_;  // cached; reset by edits
  unsigned drawFlags_ = 0;
  std::uint64_t revision_ = 0;
};

class EditableVoxelShape : public VoxelShape {
 public:
  static std::shared_ptr<EditableVoxelShape> create(std::string name = {});
  // A shape without blocks whose palette starts as a copy of `palette`.
  static std::shared_ptr<EditableVoxelShape> create(const ShapePalette& palette, std::string name = {});
  std::string_view typeName() const override { return "EditableVoxelShape"; }

  // A block of the colour (its first palette entry, added when missing). False when the cell
  // is taken or out of range.
  bool addBlock(const RgbaColor& color, const BlockCoords& c);
  // False also for an index without entry.
  bool addBlockWithPaletteIndex(int paletteIndex, const BlockCoords& c);
  bool removeBlock(const BlockCoords& c);
  // Gives the block the colour's entry; false when there is no block.
  bool replaceBlock(const BlockCoords& c, const RgbaColor& color);
  bool setBlockPaletteIndex(const BlockCoords& c, int paletteIndex);

  // The undo history of the shape's edits: each block added, removed or given another entry
  // (with the entry its colour added, if any), each palette colour rewritten and each unused
  // entry removed is one change. Off at first: while off nothing is recorded, and turning it
  // off clears it. Copies start with it off.
  ShapeHistory& history() { return history_; }
  const ShapeHistory& history() const { return history_; }
  bool historyEnabled() const { return historyEnabled_; }
  void setHistoryEnabled(bool on);

 protected:
  explicit EditableVoxelShape(std::string name) : VoxelShape(std::move(name)) {}
  EditableVoxelShape(const VoxelShape& o) : VoxelShape(o) {}
  EditableVoxelShape(const EditableVoxelShape& o) : VoxelShape(o) {}
  std::shared_ptr<SceneObject> cloneSelf() const override;
  void paletteColorRewritten(int index, const RgbaColor& before) override;
  void paletteEntryRemoved(int index, const RgbaColor& color) override;
  friend class VoxelShape;

 private:
  bool giveEntry(const BlockCoords& c, int paletteIndex, int addedEntry);
  // Records a change while the history is on; `addedEntry` is the palette entry the change
  // added for its colour (0 for none), which its undo takes away again.
  void record(std::function<void()> undo, std::function<void()> redo, int addedEntry = 0);

  // The recorded actions act on this shape: the history never outlives it and is never copied.
  ShapeHistory history_;
  bool historyEnabled_ = false;
};

}  // namespace oblar
