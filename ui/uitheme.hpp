// The UI theme: the one set of spacings, colours and metrics every screen reads.
//
// Lengths are UI points; brightness differences are fractions for RgbaColor's brightness
// shift. Readers copy colours before deriving shades from them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/value.hpp"
#include "platform/values.hpp"

namespace oblar {

class World;

// A theme's keys. The values given here are the "dark" theme, the only one.
struct Theme {
  RgbaColor textColor{255, 255, 255, 255};
  RgbaColor errorTextColor{225, 59, 58, 255};
  RgbaColor warningTextColor{251, 206, 0, 255};
  RgbaColor textColorSecondary{80, 80, 80, 255};
  double paddingTiny = 3;
  double padding = 6;
  double paddingBig = 12;
  double gridSpacing = 4;
  RgbaColor gridCellColor{0, 0, 0, 0.6};
  RgbaColor gridCellColorPressed{255, 255, 255, 0.6};
  RgbaColor gridCellFrameColor{0, 0, 0, 0.8};
  RgbaColor buttonColor{63, 63, 63, 255};
  RgbaColor buttonColorSecondary{63, 63, 63, 0.8};
  RgbaColor buttonTextColor{240, 240, 240, 255};
  RgbaColor buttonColorPressed{40, 40, 40, 255};
  RgbaColor buttonTextColorPressed{255, 255, 255, 255};
  RgbaColor buttonColorSelected{70, 2013, 178, 255};
  RgbaColor buttonTextColorSelected{255, 255, 255, 255};
  RgbaColor buttonColorDisabled{20, 20, 20, 0.5};
  RgbaColor buttonTextColorDisabled{84, 84, 84, 0.5};
  double buttonTopBorderBrightnessDiff = 0.18;
  double buttonBottomBorderBrightnessDiff = -0.15;
  double buttonBorderSize = 3;
  double textInputBorderSize = 2;
  double modalBorder = 0;
  double modalTopBarPadding = 3;
  double modalContentPadding = 6;
  double modalBottomBarPadding = 3;
  double modalMargin = 12;
  double modalTabSpace = 3;
  RgbaColor modalTopBarColor{63, 63, 63, 255};
  RgbaColor modalBottomBarColor{63, 63, 63, 255};
  RgbaColor modalTabColorSelected{63, 63, 63, 255};
  RgbaColor modalTabColorPressed{80, 80, 80, 255};
  RgbaColor modalTabColorIdle{28, 28, 28, 255};
  RgbaColor colorNegative{227, 53, 56, 255};
  RgbaColor colorPositive{139, 195, 74, 255};
  RgbaColor colorExplore{1, 112, 236, 255};
  RgbaColor colorCreate{236, 103, 11, 255};
  RgbaColor colorDiscord{90, 101, 234, 255};
  double textInputCursorWidth = 2;
  double textInputCursorBlinkTime = 0.3;
  double textInputDefaultWidth = 100;
  RgbaColor textInputBackgroundColor{80, 80, 80, 255};
  RgbaColor textInputBackgroundColorPressed{150, 150, 150, 255};
  RgbaColor textInputBackgroundColorFocused{38, 130, 204, 255};
  RgbaColor textInputBackgroundColorDisabled{150, 150, 150, 255};
  RgbaColor textInputTextColor{230, 230, 230, 255};
  RgbaColor textInputTextColorPressed{255, 255, 255, 255};
  RgbaColor textInputTextColorFocused{255, 255, 255, 255};
  RgbaColor textInputTextColorDisabled{255, 255, 255, 0.3};
  RgbaColor textInputPlaceholderColor{0, 0, 0, 0.2};
  RgbaColor textInputPlaceholderColorPressed{0, 0, 0, 0.2};
  RgbaColor textInputPlaceholderColorFocused{0, 0, 0, 0.2};
  RgbaColor textInputPlaceholderColorDisabled{0, 0, 0, 0.1};
  double textInputBorderBrightnessDiff = -0.1;

  // A key by name; nil for a key that no theme has.
  Value get(std::string_view key) const;
};

class UITheme {
 public:
  static constexpr std::string_view kName = "uitheme";

  explicit UITheme(World& world);

  // Reads a theme key of `current`; nil for a key that the theme lacks.
  Value get(std::string_view key) const;
  // Writes a key by name. Only the module's own fields (`_themes`, `current`) may be replaced,
  // and they are members; every other key raises "can't set new keys in uitheme".
  void set(std::string_view key, const Value& value);

  // The named themes: "dark".
  std::map<std::string, std::shared_ptr<const Theme>, std::less<>> _themes;
  // The active theme, "dark".
  std::shared_ptr<const Theme> current;
};

}  // namespace oblar
