// Small drawing tools for the generator code of built-in items: a fixed grid of cells painted
// by colour, whose palette grows as colours are used.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/item_store.hpp"
#include "platform/voxel_file.hpp"

namespace oblar::bundle::draw {

// Colours as 0xRRGGBB.
RgbaColor rgb(std::uint32_t hex);

class Canvas {
 public:
  // A grid of width x height x depth cells whose first cell is block (0, 0, 0).
  Canvas(std::string name, std::array<int, 3> size);

  int width() const { return shape_.size[0]; }
  int height() const { return shape_.size[1]; }
  int depth() const { return shape_.size[2]; }

  // Paints one cell; a cell outside the grid is ignored.
  void put(int x, int y, int z, RgbaColor color);
  void clear(int x, int y, int z) { shape_.setBlock(x, y, z, 0); }
  bool filled(int x, int y, int z) const { return shape_.blockAt(x, y, z) != 0; }
  // Paints every cell from (x0, y0, z0) to (x1, y1, z1), both included.
  void box(int x0, int y0, int z0, int x1, int y1, int z1, RgbaColor color);
  // Paints the cells of a text picture: rows from the top, '#' (or any character of `ink`) a
  // block, anything else empty; the bottom row lies at y, the first column at x, depth z.
  void picture(int x, int y, int z, std::initializer_list<std::string_view> rows, RgbaColor color,
               std::string_view ink = "#");

  // Turns the content half a turn about the vertical axis. Drawn with +X to the right and the
  // face at z = 0 towards the viewer, a picture then faces +Z, the side the app shows a shape
  // from (shape nodes and thumbnails).
  void turnAround();

  void setPivot(Vec3 pivot) { shape_.pivot = pivot; }
  // The pivot at the centre of the grid.
  void centrePivot() { shape_.pivot = {width() * 0.5, height() * 0.5, depth() * 0.5}; }
  void addPoint(std::string name, Vec3 position) { shape_.points.push_back({std::move(name), position, std::nullopt}); }

  const VoxelShapeData& shape() const { return shape_; }
  // The item: this one shape, its palette also the item's.
  VoxelItemData item() const;

 private:
  std::uint8_t entry(RgbaColor color);
  VoxelShapeData shape_;
};

// Adds the item under a reference that must be valid.
void add(AppBundle& bundle, std::string_view reference, VoxelItemData item);

}  // namespace oblar::bundle::draw
