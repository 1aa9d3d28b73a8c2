/*
 * Paints coloured cells into one voxel shape and packs it as a bundle item. `box` and `picture`
 * paint through `put`, which clips to the grid and takes the block value from `entry`. The palette
 * grows only at its end, so values already in cells stay valid.
 */
#include "bundle/draw.hpp"

#include <algorithm>
#include <stdexcept>

namespace oblar::bundle::draw {

RgbaColor rgb(std::uint32_t hex) { return RgbaColor((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff); }

Canvas::Canvas(std::string name, std::array<int, 3> size) {
  shape_.name = std::move(name);
  shape_.resize({0, 0, 0}, size);
}

std::uint8_t Canvas::entry(RgbaColor color) {
  auto& palette = shape_.palette;
  auto it = std::find(palette.begin(), palette.end(), color);
  // Cells store the index plus one, since 0 means empty: the first colour gets 1.
  if (it != palette.end()) return static_cast<std::uint8_t>(it - palette.begin() + 1);
  if (palette.size() >= static_cast<std::size_t>(VoxelFileLimits::kMaxPaletteEntries)) {
    throw std::length_error("too many colours in " + shape_.name);
  }
  palette.push_back(color);
  return static_cast<std::uint8_t>(palette.size());
}

void Canvas::put(int x, int y, int z, RgbaColor color) {
  // Clipped before `entry` runs, so a cell outside adds no colour to the palette.
  if (x < 0 || y < 0 || z < 0 || x >= width() || y >= height() || z >= depth()) return;
  shape_.setBlock(x, y, z, entry(color));
}

void Canvas::box(int x0, int y0, int z0, int x1, int y1, int z1, RgbaColor color) {
  for (int z = std::max(z0, 0); z <= std::min(z1, depth() - 1); ++z)
    for (int y = std::max(y0, 0); y <= std::min(y1, height() - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, width() - 1); ++x) put(x, y, z, color);
}

void Canvas::picture(int x, int y, int z, std::initializer_list<std::string_view> rows, RgbaColor color,
                     std::string_view ink) {
  // Rows come top first: of 8, the first lands at y + 7, the last at y.
  int row = static_cast<int>(rows.size()) - 1;
  for (std::string_view line : rows) {
    for (int i = 0; i < static_cast<int>(line.size()); ++i) {
      if (ink.find(line[i]) != std::string_view::npos) put(x + i, y + row, z, color);
    }
    --row;
  }
}

void Canvas::turnAround() {
  // Turning in place would overwrite cells not yet read. Pivot and points are not turned.
  VoxelShapeData turned = shape_;
  for (int z = 0; z < depth(); ++z)
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) turned.setBlock(width() - 1 - x, y, depth() - 1 - z, shape_.blockAt(x, y, z));
  shape_ = std::move(turned);
}

VoxelItemData Canvas::item() const {
  VoxelItemData item;
  item.palette = shape_.palette;
  item.shapes = {shape_};
  return item;
}

void add(AppBundle& bundle, std::string_view reference, VoxelItemData item) {
  bundle.add(ItemReference::require(reference), std::move(item));
}

}  // namespace oblar::bundle::draw
