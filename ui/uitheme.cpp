/*
 * Gives access to theme values by name and sets up the single dark theme. A lookup on UITheme goes
 * to the current theme, which searches a constant table of names and member pointers and wraps the
 * field found in a Value. Writing by name is refused, so theme data stays as constructed and can
 * be shared through const pointers.
 */
#include "ui/uitheme.hpp"

#include <array>
#include <utility>
#include <variant>

#include "platform/script.hpp"

namespace oblar {

namespace {

using Member = std::variant<double Theme::*, RgbaColor Theme::*>;

// Ties each name to a field, so a renamed field fails to compile here while its string must be
// changed by hand. A new field needs a row of its own to be found by name. Keep the size equal to
// the number of rows: a spare slot would hold an empty name and a null member pointer.
constexpr std::array<std::pair<std::string_view, Member>, 56> kKeys{{
    {"textColor", &Theme::textColor},
    {"errorTextColor", &Theme::errorTextColor},
    {"warningTextColor", &Theme::warningTextColor},
    {"textColorSecondary", &Theme::textColorSecondary},
    {"paddingTiny", &Theme::paddingTiny},
    {"padding", &Theme::padding},
    {"paddingBig", &Theme::paddingBig},
    {"gridSpacing", &Theme::gridSpacing},
    {"gridCellColor", &Theme::gridCellColor},
    {"gridCellColorPressed", &Theme::gridCellColorPressed},
    {"gridCellFrameColor", &Theme::gridCellFrameColor},
    {"buttonColor", &Theme::buttonColor},
    {"buttonColorSecondary", &Theme::buttonColorSecondary},
    {"buttonTextColor", &Theme::buttonTextColor},
    {"buttonColorPressed", &Theme::buttonColorPressed},
    {"buttonTextColorPressed", &Theme::buttonTextColorPressed},
    {"buttonColorSelected", &Theme::buttonColorSelected},
    {"buttonTextColorSelected", &Theme::buttonTextColorSelected},
    {"buttonColorDisabled", &Theme::buttonColorDisabled},
    {"buttonTextColorDisabled", &Theme::buttonTextColorDisabled},
    {"buttonTopBorderBrightnessDiff", &Theme::buttonTopBorderBrightnessDiff},
    {"buttonBottomBorderBrightnessDiff", &Theme::buttonBottomBorderBrightnessDiff},
    {"buttonBorderSize", &Theme::buttonBorderSize},
    {"textInputBorderSize", &Theme::textInputBorderSize},
    {"modalBorder", &Theme::modalBorder},
    {"modalTopBarPadding", &Theme::modalTopBarPadding},
    {"modalContentPadding", &Theme::modalContentPadding},
    {"modalBottomBarPadding", &Theme::modalBottomBarPadding},
    {"modalMargin", &Theme::modalMargin},
    {"modalTabSpace", &Theme::modalTabSpace},
    {"modalTopBarColor", &Theme::modalTopBarColor},
    {"modalBottomBarColor", &Theme::modalBottomBarColor},
    {"modalTabColorSelected", &Theme::modalTabColorSelected},
    {"modalTabColorPressed", &Theme::modalTabColorPressed},
    {"modalTabColorIdle", &Theme::modalTabColorIdle},
    {"colorNegative", &Theme::colorNegative},
    {"colorPositive", &Theme::colorPositive},
    {"colorExplore", &Theme::colorExplore},
    {"colorCreate", &Theme::colorCreate},
    {"colorDiscord", &Theme::colorDiscord},
    {"textInputCursorWidth", &Theme::textInputCursorWidth},
    {"textInputCursorBlinkTime", &Theme::textInputCursorBlinkTime},
    {"textInputDefaultWidth", &Theme::textInputDefaultWidth},
    {"textInputBackgroundColor", &Theme::textInputBackgroundColor},
    {"textInputBackgroundColorPressed", &Theme::textInputBackgroundColorPressed},
    {"textInputBackgroundColorFocused", &Theme::textInputBackgroundColorFocused},
    {"textInputBackgroundColorDisabled", &Theme::textInputBackgroundColorDisabled},
    {"textInputTextColor", &Theme::textInputTextColor},
    {"textInputTextColorPressed", &Theme::textInputTextColorPressed},
    {"textInputTextColorFocused", &Theme::textInputTextColorFocused},
    {"textInputTextColorDisabled", &Theme::textInputTextColorDisabled},
    {"textInputPlaceholderColor", &Theme::textInputPlaceholderColor},
    {"textInputPlaceholderColorPressed", &Theme::textInputPlaceholderColorPressed},
    {"textInputPlaceholderColorFocused", &Theme::textInputPlaceholderColorFocused},
    {"textInputPlaceholderColorDisabled", &Theme::textInputPlaceholderColorDisabled},
    {"textInputBorderBrightnessDiff", &Theme::textInputBorderBrightnessDiff},
}};

}  // namespace

// Compares the key with each row in turn, exactly and with regard to case. "padding" passes over
// "paddingTiny" and yields 6 in the dark theme; an unknown key runs through the table and returns
// an empty Value.
Value Theme::get(std::string_view key) const {
  for (const auto& [name, member] : kKeys) {
    // The lambda is compiled for both member types, double and RgbaColor, and returns a Value for
    // either, as std::visit needs one common result type.
    if (name == key) return std::visit([this](auto m) { return Value(this->*m); }, member);
  }
  return {};
}

UITheme::UITheme(World&) {
  // The map and current share this one object, so the active theme outlives its removal from the
  // map.
  auto dark = std::make_shared<const Theme>();
  _themes.emplace("dark", dark);
  current = dark;
}

// A null current reads as an empty Value instead of being dereferenced.
Value UITheme::get(std::string_view key) const { return current ? current->get(key) : Value(); }

// Throws for any key, including those in the table, and looks at neither argument.
void UITheme::set(std::string_view, const Value&) { throw ScriptError("can't set new keys in uitheme"); }

}  // namespace oblar
