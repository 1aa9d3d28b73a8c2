// The colour picker's colour: the current colour, read and written through hue, saturation
// and value, the opacity apart from it, and the hue the grid was last recoloured at.
#pragma once

#include <optional>

#include "platform/values.hpp"

namespace oblar::colorpicker {

struct Hsv {
  double hue = 0;
  double saturation = 0;
  double value = 0;
  bool operator==(const Hsv&) const = default;
};

// Hue, saturation and value are kept as picked: the 8-bit colour alone would lose the hue
// near black or grey and let it drift with every pick on the grid.
struct ColorState {
  // Shows hsv(); its own alpha plays no part.
  RgbaColor currentColor{255, 0, 0};
  int currentAlpha = 255;
  // At the grid's last recolouring; absent before the first.
  std::optional<Hsv> previousColor;

  // The current hue stays.
  void pickSaturationValue(double saturation, double value);
  // Saturation and value stay.
  void pickHue(double hue);
  void pickAlpha(int alpha) { currentAlpha = alpha; }
  // Takes the colour's hue, saturation and value; its alpha is ignored.
  void setColor(const RgbaColor& color);
  // The current colour with the current opacity.
  RgbaColor getColor() const;
  const Hsv& hsv() const { return hsv_; }

  // True when the grid has never been recoloured or shows another hue; records the current
  // colour as the grid's when so.
  bool takeRecolour();

 private:
  void apply(const Hsv& hsv);

  Hsv hsv_{0, 1, 1};
};

}  // namespace oblar::colorpicker
