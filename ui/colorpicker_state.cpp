#include "ui/colorpicker_state.hpp"

namespace oblar::colorpicker {

void ColorState::pickSaturationValue(double saturation, double value) {
  currentColor = RgbaColor::fromHsv(currentColor.hue(), saturation, value);
}

void ColorState::pickHue(double hue) {
  currentColor = RgbaColor::fromHsv(hue, currentColor.saturation(), currentColor.value());
}

void ColorState::setColor(const RgbaColor& color) {
  currentColor = RgbaColor::fromHsv(color.hue(), color.saturation(), color.value());
}

RgbaColor ColorState::getColor() const {
  RgbaColor c = currentColor;
  c.a = static_cast<std::uint8_t>(currentAlpha);
  return c;
}

Hsv ColorState::hsv() const { return {currentColor.hue(), currentColor.saturation(), currentColor.value()}; }

bool ColorState::takeRecolour() {
  const Hsv now = hsv();
  if (previousColor && previousColor->hue == now.hue) return false;
  previousColor = now;
  return true;
}

}  // namespace oblar::colorpicker
