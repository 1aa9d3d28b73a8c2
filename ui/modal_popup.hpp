// What the popups (alert, loading window, input prompt) share: the button roles, the sizing
// of a dialog's node and the placement on the screen.
#pragma once

#include <array>
#include <optional>

#include "platform/values.hpp"

namespace oblar::popup {

// The button roles, in their order in the row, left to right.
enum class Role { Neutral = 0, Negative = 1, Positive = 2 };
inline constexpr std::array<Role, 3> kRoles{Role::Neutral, Role::Negative, Role::Positive};
inline constexpr double kMinButtonWidth = 100;

// A role's button colours; absent keeps the button default.
struct RoleColors {
  std::optional<RgbaColor> background;
  std::optional<RgbaColor> text;
};
RoleColors colorsOf(Role role);

// One entry per role, in row order; absent for a role without a button.
using ButtonSizes = std::array<std::optional<Vec2>, 3>;
using ButtonPositions = std::array<std::optional<Vec2>, 3>;

// A dialog's node: a text (message or prompt) at the top, an optional text input under it,
// and the button row at the bottom.
struct DialogLayout {
  Vec2 size;
  Vec2 text;
  Vec2 input;
  ButtonPositions buttons;
};
DialogLayout layoutDialog(Vec2 text, std::optional<double> inputHeight, const ButtonSizes& buttons,
                          double padding, double paddingBig);

// The loading window's node: the message over a band of three cubes.
struct LoadingLayout {
  Vec2 size;
  Vec2 message;
  std::array<Vec2, 3> cubes;
};
inline constexpr double kLoadingMinWidth = 200;
inline constexpr double kCubeBand = 20;
inline constexpr double kCubeSpacing = 16;
LoadingLayout layoutLoading(Vec2 message, Vec2 cube, double padding);

// Wrap widths of the texts, from the screen width.
double alertWrapWidth(double screenWidth);
double inputWrapWidth(double screenWidth);
double loadingWrapWidth(double screenWidth);

// The largest a popup window may be on this screen.
Vec2 maxSize(Vec2 screen, double modalMargin);
// Where a window of this size is centred on the screen.
Vec2 centred(Vec2 screen, Vec2 window);
// How far below its place an entrance starts, and how long it takes.
inline constexpr double kEntranceDrop = 100;
inline constexpr double kEntranceTime = 0.3;

}  // namespace oblar::popup
