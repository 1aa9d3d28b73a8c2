// The colour picker's geometry: the sizing rule, the cursors' places and the picks, as pure
// functions of the limits, the theme's padding and the measured buttons.
#pragma once

#include <utility>

#include "platform/values.hpp"
#include "ui/uikit_metrics.hpp"

namespace oblar::colorpicker {

inline constexpr int kPaletteShapeSize = 11;
inline constexpr int kNbAlphaSteps = 6;
inline constexpr int kHueBlocks = 64;

using Rect = uikit::Box;

struct SizingInput {
  double maxWidth = 500;
  double maxHeight = 300;
  double padding = 6;
  bool extraPadding = false;
  bool transparency = true;
  bool colorPreview = true;
  bool colorCode = true;
  // The close button's natural size (col x bar) and the code-button measure's (cw x ch).
  Vec2 closeButton;
  Vec2 measure;
};

struct Sizing {
  double width = 0;   // W
  double height = 0;  // H
  double side = 0;    // A, the grid's side and the columns' height
  Rect closeButton;
  // The preview and the code field share this place (the field keeps its own height).
  Rect preview;
  Rect grid;
  Rect hueColumn;
  Rect opacityColumn;
  // The checkerboard and the steps, within the opacity column.
  Rect opacitySteps;
};

// Negative widths and heights come out as 0.
Sizing computeSizing(const SizingInput& in);

// Bottom-left corners of the cursors, given their sizes.
Vec2 hueCursorPos(const Sizing& s, double hue, const Vec2& cursorSize);
// The ring on the middle of the grid cell that holds (saturation, value), as the layout puts it.
Vec2 ringCellPos(const Sizing& s, double saturation, double value, const Vec2& ringSize);
// The ring on the exact point of (saturation, value), as the colour refresh puts it.
Vec2 ringExactPos(const Sizing& s, double saturation, double value, const Vec2& ringSize);
// The opacity step that shows this opacity: 0 for the lowest, 5 for the top.
int opacityStepIndex(int alpha);
Vec2 opacityCursorPos(const Sizing& s, int alpha, const Vec2& cursorSize);

// Picks at a point relative to the grid or column of side `side`, each clamped to its range.
std::pair<double, double> pickSaturationValue(double x, double y, double side);
double pickHue(double y, double side);
// The opacity of step i (1 for the lowest, 6 for the top): 255 x i/6 cut to a whole number.
int stepAlpha(int i);

// The grid cell (s, v) that palette entry k (from 1) colours.
std::pair<int, int> gridCellOfEntry(int k);
// The hue of block k (0 at the bottom) of the hue column.
double hueOfColumnBlock(int k);

}  // namespace oblar::colorpicker
