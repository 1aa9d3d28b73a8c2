// Voxel shapes as items: a tree of shapes turned into the item data of a voxel file
// (voxel_file.hpp), and shapes built from that data.
//
// Each shape keeps its name, local transform, pivot, palette, model points, collision box (the
// box set on it, none when none was set) and blocks; children keep their order. Objects in a
// tree that are not shapes are left out with their subtrees.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/palette.hpp"
#include "platform/voxel_file.hpp"
#include "platform/voxel_shape.hpp"

namespace oblar {

struct ShapeItemResult {
  std::optional<VoxelItemData> item;
  std::string error;  // when item is absent
};

// The item data of `item`: a shape with its descendants, or a plain object whose children
// are the top-level shapes. `palette` becomes the item's own palette. Fails for what the
// file cannot hold (too many shapes, palette entries or blocks, a name that is not text).
ShapeItemResult shapeItemData(const SceneObject& item, const ShapePalette* palette = nullptr);

// Every shape of the item in the data's order (each parent before its children, children
// attached), editable or read-only, none attached to a scene.
std::vector<std::shared_ptr<VoxelShape>> buildShapes(const VoxelItemData& item, bool editable);

// The item as one shape tree: its first top-level shape with its children, and any later
// top-level shape attached under it keeping its placement. Null for an item without shapes.
std::shared_ptr<VoxelShape> buildRootShape(const VoxelItemData& item, bool editable);

struct ShapeFileResult {
  std::shared_ptr<VoxelShape> shape;
  std::string error;  // the reader's, when shape is null
};

// Reads a voxel file (an imported or picked file) into one shape tree as `buildRootShape`.
ShapeFileResult shapeFromVoxelFile(const ByteData& bytes, bool editable);

// The item's own palette.
std::shared_ptr<ShapePalette> buildItemPalette(const VoxelItemData& item);

}  // namespace oblar
