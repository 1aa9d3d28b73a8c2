/*
 * Keeps the picked hue, saturation and value beside the 8-bit colour made from them. Picks and
 * setColor go through apply, which updates both together.
 */
#include "ui/colorpicker_state.hpp"

namespace oblar::colorpicker {

void ColorState::apply(const Hsv& hsv) {
  hsv_ = hsv;
  currentColor = RgbaColor::fromHsv(hsv.hue, hsv.saturation, hsv.value);
}

void ColorState::pickSaturationValue(double saturation, double value) { apply({hsv_.hue, saturation, value}); }

void ColorState::pickHue(double hue) { apply({hue, hsv_.saturation, hsv_.value}); }

void ColorState::setColor(const RgbaColor& color) { apply({color.hue(), color.saturation(), color.value()}); }

RgbaColor ColorState::getColor() const {
  RgbaColor c = currentColor;
  c.a = static_cast<std::uint8_t>(currentAlpha);
  return c;
}

bool ColorState::takeRecolour() {
  const Hsv& now = hsv_;
  // Compares hues alone, since saturation and value move the ring but leave the grid's colours
  // unchanged.
  if (previousColor && previousColor->hue == now.hue) return false;
  previousColor = now;
  return true;
}

}  // namespace oblar::colorpicker
