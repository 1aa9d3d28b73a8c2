/*
 * Builds the picker's voxel shapes block by block, taking cell, hue and opacity formulas from the
 * layout code so that what is drawn matches what a pick returns. The grid is built once by
 * makeGridShape and then follows the hue through recolourGrid, which changes palette entries and
 * leaves the blocks alone.
 */
#include "ui/colorpicker_shapes.hpp"

#include "ui/colorpicker_layout.hpp"

namespace oblar::colorpicker {

namespace {

RgbaColor gridColor(double hue, int k) {
  const auto [s, v] = gridCellOfEntry(k);
  // Cells run from 0 to 10, so dividing by 10 reaches both 0 and 1 exactly.
  return RgbaColor::fromHsv(hue, s / 10.0, v / 10.0);
}

}  // namespace

std::shared_ptr<EditableVoxelShape> makeGridShape(double hue) {
  auto shape = EditableVoxelShape::create("ColorPickerGrid");
  const int cells = kPaletteShapeSize * kPaletteShapeSize;
  for (int k = 1; k <= cells; ++k) {
    // Entries must be added in the order of k, because recolourGrid addresses them by that number.
    const int entry = shape->palette().add(gridColor(hue, k));
    const auto [s, v] = gridCellOfEntry(k);
    shape->addBlockWithPaletteIndex(entry, {s, v, 0});
  }
  return shape;
}

void recolourGrid(VoxelShape& grid, double hue) {
  const int cells = kPaletteShapeSize * kPaletteShapeSize;
  for (int k = 1; k <= cells; ++k) grid.palette().setColor(k, gridColor(hue, k));
}

std::shared_ptr<EditableVoxelShape> makeHueShape() {
  auto shape = EditableVoxelShape::create("ColorPickerHue");
  for (int k = 0; k < kHueBlocks; ++k)
    shape->addBlock(RgbaColor::fromHsv(hueOfColumnBlock(k), 1, 1), {0, k, 0});
  return shape;
}

std::shared_ptr<EditableVoxelShape> makeCheckerboard(int columns, int rows) {
  auto shape = EditableVoxelShape::create("ColorPickerCheckerboard");
  const int white = shape->palette().add(RgbaColor::white());
  const int grey = shape->palette().add(RgbaColor::grey());
  for (int x = 0; x < columns; ++x) {
    for (int y = 0; y < rows; ++y)
      shape->addBlockWithPaletteIndex((x + y) % 2 == 0 ? white : grey, {x, y, 0});
  }
  return shape;
}

std::shared_ptr<EditableVoxelShape> makeStepsShape() {
  auto shape = EditableVoxelShape::create("ColorPickerSteps");
  // The alphas come out as 42, 85, 127, 170, 212 and 255.
  for (int i = 1; i <= kNbAlphaSteps; ++i)
    shape->addBlock(RgbaColor(255, 255, 255, stepAlpha(i)), {0, i - 1, 0});
  return shape;
}

std::shared_ptr<EditableVoxelShape> makeCursorShape(bool arrow) {
  auto shape = EditableVoxelShape::create(arrow ? "ColorPickerArrow" : "ColorPickerRing");
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) {
      // Leaves column 2 with its middle block alone, which forms the arrow's tip on the right.
      if (arrow && x == 2 && y != 1) continue;
      shape->addBlock(x == 1 && y == 1 ? RgbaColor::white() : RgbaColor::black(), {x, y, 0});
    }
  }
  return shape;
}

}  // namespace oblar::colorpicker
