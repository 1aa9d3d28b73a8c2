/*
 * Works out a button's geometry and picks the colour set for buttons and text inputs, from plain
 * values and without touching a node.
 */
#include "ui/uikit_metrics.hpp"

namespace oblar::uikit {

ButtonLayout layoutButton(const ButtonLayoutInput& in) {
  const double p = in.padding ? BUTTON_PADDING : 0;
  const double b = in.borders ? BUTTON_BORDER : 0;
  const double u = in.underline ? 2 * BUTTON_UNDERLINE : 0;
  // With padding and borders q is 7, so a 50 by 20 label gives a 64 by 34 button.
  const double q = p + b;
  ButtonLayout out;
  const double w = out.width = in.fixedWidth.value_or(in.labelWidth + 2 * q);
  const double h = out.height = in.fixedHeight.value_or(in.labelHeight + 2 * q + u);
  if (!in.borders) {
    out.label = {q, q + u};
  } else {
    // A fixed size centres the label on that axis: width 100 with a 50 wide label puts it at x 25.
    out.label = {in.fixedWidth ? (w - in.labelWidth) / 2 : q, in.fixedHeight ? (h - in.labelHeight) / 2 : q};
  }
  const double t = BUTTON_BORDER;
  // Top and bottom run the full width and the sides fit between them, so corners don't overlap.
  out.top = {0, h - t, w, t};
  out.right = {w - t, t, t, h - 2 * t};
  out.bottom = {0, 0, w, t};
  out.left = {0, t, t, h - 2 * t};
  out.underline = {0, 0, w, BUTTON_UNDERLINE};
  out.shadow = {t, -t, w - 2 * t, t};
  return out;
}

// Selected outranks disabled here, whereas in a text input disabled outranks focused.
ButtonLook buttonLook(bool pressed, bool selected, bool disabled) {
  if (pressed) return ButtonLook::Pressed;
  if (selected) return ButtonLook::Selected;
  return disabled ? ButtonLook::Disabled : ButtonLook::Normal;
}

TextInputLook textInputLook(bool pressed, bool focused, bool disabled) {
  if (pressed) return TextInputLook::Pressed;
  if (disabled) return TextInputLook::Disabled;
  return focused ? TextInputLook::Focused : TextInputLook::Normal;
}

}  // namespace oblar::uikit
