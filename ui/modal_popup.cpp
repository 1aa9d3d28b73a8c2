/*
 * Computes sizes and positions for the popups from plain numbers, without touching a node.
 * Vertical positions grow upwards, so the button row and the cubes sit near y = p while the text
 * hangs from the top edge. Both layouts fix the overall size first, because the positions are
 * measured back from it.
 */
#include "ui/modal_popup.hpp"

#include <algorithm>

namespace oblar::popup {

RoleColors colorsOf(Role role) {
  switch (role) {
    case Role::Negative:
      return {RgbaColor(227, 52, 55, 255), RgbaColor(255, 255, 255, 255)};
    case Role::Positive:
      return {RgbaColor(161, 217, 0, 255), RgbaColor(45, 57, 17, 255)};
    case Role::Neutral:
      break;
  }
  // Both colours stay absent, so Dialog::setRole leaves a neutral button uncoloured.
  return {};
}

namespace {

// The row's width: the buttons with p between each two.
double rowWidth(const ButtonSizes& buttons, double p) {
  double w = 0;
  bool first = true;
  for (const auto& b : buttons) {
    if (!b) continue;
    // An absent button adds no padding: widths 100, none and 120 with p = 8 give 228, not 236.
    w += b->x + (first ? 0 : p);
    first = false;
  }
  return w;
}

// The height the row claims: the positive button's, else the negative's, else the neutral's.
std::optional<double> rowHeight(const ButtonSizes& buttons) {
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    if (*it) return (*it)->y;
  }
  return std::nullopt;
}

}  // namespace

// With text 200 by 40, two buttons of 100 by 30, no input, p = 8 and paddingBig = 16, the row is
// 208 wide and the node 224 by 102. The text lands at (12, 54) and the buttons at x = 8 and 116, y
// = 8, which leaves paddingBig between row and text.
DialogLayout layoutDialog(Vec2 text, std::optional<double> inputHeight, const ButtonSizes& buttons, double p,
                          double paddingBig) {
  DialogLayout out;
  const double row = rowWidth(buttons, p);
  out.size.x = p + std::max(row, text.x + 2 * p);
  out.size.y = text.y + 2 * p + (inputHeight ? *inputHeight + p : 0);
  if (auto h = rowHeight(buttons)) out.size.y += *h + paddingBig;
  out.text = {(out.size.x - text.x) / 2, out.size.y - p - text.y};
  if (inputHeight) out.input = {0, out.text.y - p - *inputHeight};
  double x = (out.size.x - row) / 2;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (!buttons[i]) continue;
    out.buttons[i] = Vec2(x, p);
    x += buttons[i]->x + p;
  }
  return out;
}

// A 150 by 20 message with 10 by 10 cubes and p = 8 gives a node of 200 by 64, the message at (25,
// 36) and the cubes at x = 79, 95 and 111, y = 13.
LoadingLayout layoutLoading(Vec2 message, Vec2 cube, double p) {
  LoadingLayout out;
  out.size = {std::max(message.x + 2 * p, kLoadingMinWidth), message.y + kCubeBand + 3 * p};
  out.message = {(out.size.x - message.x) / 2, out.size.y - p - message.y};
  const double middle = out.size.x / 2;
  const double y = p + kCubeBand / 2 - cube.y / 2;
  for (int i = 0; i < 3; ++i) out.cubes[i] = {middle + (i - 1) * kCubeSpacing - cube.x / 2, y};
  return out;
}

double alertWrapWidth(double screenWidth) { return std::min(500.0, 0.7 * screenWidth); }
double inputWrapWidth(double screenWidth) { return std::min(300.0, 0.8 * screenWidth); }
double loadingWrapWidth(double screenWidth) { return 0.7 * screenWidth; }

Vec2 maxSize(Vec2 screen, double modalMargin) { return {screen.x - 2 * modalMargin, screen.y - 100}; }

Vec2 centred(Vec2 screen, Vec2 window) { return screen / 2 - window / 2; }

}  // namespace oblar::popup
