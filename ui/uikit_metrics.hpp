// Sizes and looks of the kit's node kinds that follow from a few numbers alone.
#pragma once

#include <optional>

#include "platform/values.hpp"

namespace oblar::uikit {

inline constexpr double UI_FAR = 1000;
inline constexpr int UI_LAYER = 2;
inline constexpr int UI_LAYER_SYSTEM = 13;
inline constexpr int UI_COLLISION_GROUP = 7;
inline constexpr double UI_SHAPE_SCALE = 5;
inline constexpr double LAYER_STEP = -0.1;
inline constexpr double BUTTON_PADDING = 4;
inline constexpr double BUTTON_BORDER = 3;
inline constexpr double BUTTON_UNDERLINE = 1;
inline constexpr double COMBO_BOX_SELECTOR_SPEED = 400;

// A rectangle in a button's space.
struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Box&) const = default;
};

struct ButtonLayoutInput {
  bool borders = true;
  bool underline = false;
  bool padding = true;
  std::optional<double> fixedWidth;
  std::optional<double> fixedHeight;
  double labelWidth = 0;
  double labelHeight = 0;
};

struct ButtonLayout {
  double width = 0;
  double height = 0;
  Vec2 label;
  Box top, right, bottom, left;
  Box underline;
  Box shadow;
};

// Where a button's parts go for its configuration, fixed size and label size.
ButtonLayout layoutButton(const ButtonLayoutInput& in);

// The colour set a button shows.
enum class ButtonLook { Normal, Pressed, Selected, Disabled };
ButtonLook buttonLook(bool pressed, bool selected, bool disabled);

// The colour set a text input shows.
enum class TextInputLook { Normal, Pressed, Focused, Disabled };
TextInputLook textInputLook(bool pressed, bool focused, bool disabled);

}  // namespace oblar::uikit
