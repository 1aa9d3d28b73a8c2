/*
 * Works out where the colour picker's parts stand, and turns points into colour values and back,
 * keeping no state. computeSizing settles height, grid side and width first, then placeBottomBar
 * and placeColumns derive the boxes from them. The cursor functions read the finished Sizing; the
 * pick functions run the other way, so the two must keep the same scale.
 */
#include "ui/colorpicker_layout.hpp"

#include <algorithm>
#include <cmath>

namespace oblar::colorpicker {

namespace {

double nonNegative(double v) { return std::max(0.0, v); }

Rect rect(double x, double y, double w, double h) { return {x, y, nonNegative(w), nonNegative(h)}; }

// Centres a box of `size` on `centre`.
Vec2 centredOn(const Vec2& centre, const Vec2& size) { return centre - size / 2; }

void placeBottomBar(const SizingInput& in, Sizing& s, double e) {
  const double p = in.padding;
  const double col = in.closeButton.x;
  const double bar = in.closeButton.y;
  // The close button spans the bar only when nothing else stands in it.
  if (!in.colorPreview && !in.colorCode) {
    s.closeButton = in.extraPadding ? rect(p, p, s.width - 2 * p, bar) : rect(0, 0, s.width, bar);
  } else {
    s.closeButton = in.extraPadding ? rect(s.width - col - p, p, col, bar) : rect(s.width - col, 0, col, bar);
  }
  // Needs closeButton set first, as the preview takes what it leaves. Beside a close button that
  // spans the bar the remainder is negative, and rect makes it 0.
  s.preview = rect(p, p, s.width - s.closeButton.width - p - 2 * e, bar);
}

void placeColumns(const SizingInput& in, Sizing& s) {
  const double p = in.padding;
  const double col = in.closeButton.x;
  const double bar = in.closeButton.y;
  const double a = s.side;
  if (in.extraPadding) {
    s.grid = rect(p, s.height - a - p, a, a);
    s.hueColumn = rect(a + 2 * p, bar + 2 * p, col, a);
    s.opacityColumn = rect(a + col + 3 * p, bar + 2 * p, col, a);
  } else {
    s.grid = rect(0, s.height - a, a, a);
    s.hueColumn = rect(a + p, bar + p, col, a);
    s.opacityColumn = rect(a + col + 2 * p, bar + p, col, a);
  }
  s.opacitySteps = rect(p, p, col - 2 * p, a - 2 * p);
}

}  // namespace

Sizing computeSizing(const SizingInput& in) {
  const double p = in.padding;
  const double e = in.extraPadding ? p : 0;
  const double t = in.transparency ? 1 : 0;
  const double col = in.closeButton.x;
  const double bar = in.closeButton.y;
  const double cw = in.measure.x;
  const double ch = in.measure.y;

  const double columns = col + p + 2 * e + t * (col + p);
  // The limit gives way when a grid as wide as the code measure would not fit beside the columns.
  const double maxW = std::max(in.maxWidth, cw + columns);
  Sizing s;
  s.height = std::max(in.maxHeight, ch + cw + p + 2 * e);
  s.side = s.height - bar - p - 2 * e;
  s.width = s.side + columns;
  if (s.width > maxW) {
    // Too wide, so the width now decides and the height follows the smaller grid. With limits of
    // 300 x 300, padding 6, a 40 x 30 close button, a 100 x 30 measure and transparency, columns
    // is 92: the side drops from 264 to 208 and the height from 300 to 244.
    s.width = maxW;
    s.side = s.width - columns;
    s.height = ch + s.side + p + 2 * e;
  }
  s.side = nonNegative(s.side);
  placeBottomBar(in, s, e);
  placeColumns(in, s);
  return s;
}

Vec2 hueCursorPos(const Sizing& s, double hue, const Vec2& cursorSize) {
  return {s.hueColumn.x, s.hueColumn.y + s.side * hue / 360 - cursorSize.y / 2};
}

Vec2 ringCellPos(const Sizing& s, double saturation, double value, const Vec2& ringSize) {
  const int last = kPaletteShapeSize - 1;
  // A saturation of 1 gives 11, one past the last cell, hence the cap at 10.
  const int cs = std::min(static_cast<int>(std::floor(saturation * kPaletteShapeSize)), last);
  const int cv = std::min(static_cast<int>(std::floor(value * kPaletteShapeSize)), last);
  const double cell = s.side / kPaletteShapeSize;
  return centredOn(Vec2(s.grid.x, s.grid.y) + Vec2(cs + 0.5, cv + 0.5) * cell, ringSize);
}

Vec2 ringExactPos(const Sizing& s, double saturation, double value, const Vec2& ringSize) {
  return centredOn(Vec2(s.grid.x, s.grid.y) + Vec2(saturation, value) * s.side, ringSize);
}

int opacityStepIndex(int alpha) {
  // Rounding up makes each step own the opacities up to its stepAlpha: 42 gives index 0, 43 gives
  // 1, 255 gives 5. Opacity 0 comes out as -1 and is clamped to 0.
  const int i = static_cast<int>(std::ceil(alpha / 255.0 * kNbAlphaSteps)) - 1;
  return std::clamp(i, 0, kNbAlphaSteps - 1);
}

Vec2 opacityCursorPos(const Sizing& s, int alpha, const Vec2& cursorSize) {
  const double middle = s.opacityColumn.y + (s.side / kNbAlphaSteps) * (opacityStepIndex(alpha) + 0.5);
  return {s.opacityColumn.x, middle - cursorSize.y / 2};
}

std::pair<double, double> pickSaturationValue(double x, double y, double side) {
  if (side <= 0) return {0, 0};
  return {std::clamp(x / side, 0.0, 1.0), std::clamp(y / side, 0.0, 1.0)};
}

double pickHue(double y, double side) {
  if (side <= 0) return 0;
  return std::clamp(360 * y / side, 0.0, 360.0);
}

// Multiplying before the whole-number division keeps the top step at 255; 255 / 6 x 6 would give
// 252.
int stepAlpha(int i) { return 255 * i / kNbAlphaSteps; }

std::pair<int, int> gridCellOfEntry(int k) {
  // Entry 1 is (0, 0), entry 12 starts the second column at (1, 0), and entry 121 is (10, 10).
  return {(k - 1) / kPaletteShapeSize, (k - 1) % kPaletteShapeSize};
}

double hueOfColumnBlock(int k) { return k * 360.0 / (kHueBlocks - 1); }

}  // namespace oblar::colorpicker
