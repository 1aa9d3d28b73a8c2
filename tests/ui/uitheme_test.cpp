/*
 * Pins the dark theme's values and the rules for reading, writing and replacing them. A value can
 * be read by key through the module or through the theme held in current, and the first test
 * checks both ways against one table. The other tests cover rounding, unknown keys, refused writes
 * and a swapped theme. Whoever changes a value of the dark theme has to change its row here too.
 */
#include "ui/uitheme.hpp"

#include <gtest/gtest.h>

#include "platform/script.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

struct UIThemeTest : ::testing::Test {
  testing::WorldFixture fx;
  // Needs fx's world, so it has to be declared after fx.
  UITheme& theme = fx.world.require<UITheme>();
};

TEST_F(UIThemeTest, DarkValuesReadThroughTheModuleAndCurrent) {
  // Value holds numbers as well as colours, so one table serves both. Colours are given as red,
  // green, blue and alpha, each from 0 to 255.
  const std::pair<const char*, Value> expected[] = {
      {"textColor", RgbaColor(255, 255, 255, 255)},
      {"errorTextColor", RgbaColor(225, 59, 58, 255)},
      {"warningTextColor", RgbaColor(251, 206, 0, 255)},
      {"textColorSecondary", RgbaColor(80, 80, 80, 255)},
      {"paddingTiny", 3},
      {"padding", 6},
      {"paddingBig", 12},
      {"gridSpacing", 4},
      {"gridCellColor", RgbaColor(0, 0, 0, 153)},
      {"gridCellColorPressed", RgbaColor(255, 255, 255, 153)},
      {"gridCellFrameColor", RgbaColor(0, 0, 0, 204)},
      {"buttonColor", RgbaColor(63, 63, 63, 255)},
      {"buttonColorSecondary", RgbaColor(63, 63, 63, 204)},
      {"buttonTextColor", RgbaColor(240, 240, 240, 255)},
      {"buttonColorPressed", RgbaColor(40, 40, 40, 255)},
      {"buttonTextColorPressed", RgbaColor(255, 255, 255, 255)},
      {"buttonColorSelected", RgbaColor(70, 255, 178, 255)},
      {"buttonTextColorSelected", RgbaColor(255, 255, 255, 255)},
      {"buttonColorDisabled", RgbaColor(20, 20, 20, 128)},
      {"buttonTextColorDisabled", RgbaColor(84, 84, 84, 128)},
      {"buttonTopBorderBrightnessDiff", 0.18},
      {"buttonBottomBorderBrightnessDiff", -0.15},
      {"buttonBorderSize", 3},
      {"textInputBorderSize", 2},
      {"modalBorder", 0},
      {"modalTopBarPadding", 3},
      {"modalContentPadding", 6},
      {"modalBottomBarPadding", 3},
      {"modalMargin", 12},
      {"modalTabSpace", 3},
      {"modalTopBarColor", RgbaColor(63, 63, 63, 255)},
      {"modalBottomBarColor", RgbaColor(63, 63, 63, 255)},
      {"modalTabColorSelected", RgbaColor(63, 63, 63, 255)},
      {"modalTabColorPressed", RgbaColor(80, 80, 80, 255)},
      {"modalTabColorIdle", RgbaColor(28, 28, 28, 255)},
      {"colorNegative", RgbaColor(227, 53, 56, 255)},
      {"colorPositive", RgbaColor(139, 195, 74, 255)},
      {"colorExplore", RgbaColor(1, 112, 236, 255)},
      {"colorCreate", RgbaColor(236, 103, 11, 255)},
      {"colorDiscord", RgbaColor(90, 101, 234, 255)},
      {"textInputCursorWidth", 2},
      {"textInputCursorBlinkTime", 0.3},
      {"textInputDefaultWidth", 100},
      {"textInputBackgroundColor", RgbaColor(80, 80, 80, 255)},
      {"textInputBackgroundColorPressed", RgbaColor(150, 150, 150, 255)},
      {"textInputBackgroundColorFocused", RgbaColor(38, 130, 204, 255)},
      {"textInputBackgroundColorDisabled", RgbaColor(150, 150, 150, 255)},
      {"textInputTextColor", RgbaColor(230, 230, 230, 255)},
      {"textInputTextColorPressed", RgbaColor(255, 255, 255, 255)},
      {"textInputTextColorFocused", RgbaColor(255, 255, 255, 255)},
      {"textInputTextColorDisabled", RgbaColor(255, 255, 255, 77)},
      {"textInputPlaceholderColor", RgbaColor(0, 0, 0, 51)},
      {"textInputPlaceholderColorPressed", RgbaColor(0, 0, 0, 51)},
      {"textInputPlaceholderColorFocused", RgbaColor(0, 0, 0, 51)},
      {"textInputPlaceholderColorDisabled", RgbaColor(0, 0, 0, 26)},
      {"textInputBorderBrightnessDiff", -0.1},
  };
  // Compares pointers: current must be the very object stored under "dark". The table describes
  // that theme alone, so the test stops here if another one is current.
  ASSERT_EQ(theme.current, theme._themes.at("dark"));
  for (const auto& [key, value] : expected) {
    // Adds the key to a failure message, which would otherwise not tell the rows apart.
    SCOPED_TRACE(key);
    EXPECT_EQ(theme.get(key), value);
    EXPECT_EQ(theme.current->get(key), value);
  }
  // The same values can also be read as typed members, without a key.
  EXPECT_EQ(theme.current->padding, 6);
  EXPECT_EQ(theme.current->paddingBig, 12);
  EXPECT_EQ(theme.current->buttonColor, RgbaColor(63, 63, 63, 255));
}

TEST_F(UIThemeTest, OutOfRangeGreenClampsAndFractionalAlphasRound) {
  EXPECT_EQ(theme.current->buttonColorSelected, RgbaColor(70, 255, 178, 255));
  // Halves round up: 0.5 x 255 = 127.5 gives 128, 76.5 gives 77 and 25.5 gives 26. Cutting off the
  // fraction would give 127, 76 and 25.
  EXPECT_EQ(theme.current->buttonColorDisabled.a, 128);               // 0.5
  EXPECT_EQ(theme.current->textInputTextColorDisabled.a, 77);         // 0.3
  EXPECT_EQ(theme.current->textInputPlaceholderColorDisabled.a, 26);  // 0.1
}

TEST_F(UIThemeTest, KeyNoThemeHasReadsAbsent) {
  // An unknown key yields nil and no error, so a misspelt key shows only when the caller tests for
  // nil.
  EXPECT_TRUE(theme.get("neutralColor").isNil());
  EXPECT_TRUE(theme.current->get("neutralColor").isNil());
}

TEST_F(UIThemeTest, WritingAKeyIsRefusedAndChangesNothing) {
  // One key that exists and one that does not: both are refused with the same message.
  for (const char* key : {"padding", "neutralColor"}) {
    SCOPED_TRACE(key);
    try {
      theme.set(key, 7);
      // Unlike FAIL(), this does not leave the test, so the second key and the checks after the
      // loop still run.
      ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), "can't set new keys in uitheme");
    }
  }
  // Still 6 and not the 7 that was written, so the refusal comes before any change.
  EXPECT_EQ(theme.get("padding"), Value(6));
  EXPECT_TRUE(theme.get("neutralColor").isNil());
}

TEST_F(UIThemeTest, ReplacingCurrentReachesOnlyReadersThroughTheModule) {
  // This shared pointer keeps the old theme alive after current is replaced.
  auto kept = theme.current;
  auto roomy = std::make_shared<Theme>();
  roomy->padding = 10;
  theme.current = roomy;
  // The module looks the key up in whatever current holds at the time of the call. Code that keeps
  // a theme pointer goes on reading the old values, as the next check shows.
  EXPECT_EQ(theme.get("padding"), Value(10));
  EXPECT_EQ(kept->padding, 6);
}

}  // namespace
}  // namespace oblar
