// The voxel shapes of the colour picker: the grid, the hue column, the checkerboards, the
// opacity steps and the cursors. Block x runs left to right and y bottom to top.
#pragma once

#include <memory>

#include "platform/voxel_shape.hpp"

namespace oblar::colorpicker {

// 11 x 11 blocks, each with a palette entry of its own (entry k is s = (k - 1) div 11,
// v = (k - 1) mod 11), coloured at the hue.
std::shared_ptr<EditableVoxelShape> makeGridShape(double hue);
// Rewrites the grid's entries in place: saturation s/10 and value v/10 at the hue.
void recolourGrid(VoxelShape& grid, double hue);
// 64 blocks in a column, block k of hue k x 360/63.
std::shared_ptr<EditableVoxelShape> makeHueShape();
// White where column + row is even, grey elsewhere; entry 1 is the white, entry 2 the grey.
std::shared_ptr<EditableVoxelShape> makeCheckerboard(int columns, int rows);
// 6 white blocks in a column, block i (from 1 at the bottom) of alpha 255 x i/6.
std::shared_ptr<EditableVoxelShape> makeStepsShape();
// 3 x 3 black blocks with a white centre; as an arrow, without the two right-hand corners.
std::shared_ptr<EditableVoxelShape> makeCursorShape(bool arrow);

}  // namespace oblar::colorpicker
