/*
 * Pins down the numbers that the dialog layout functions return, calling them directly with plain
 * sizes and no window. Positions are the bottom-left corner of each element with y growing
 * upwards, so the button row sits near y = 6 and the message above it. A table drives the message,
 * input and button layout; the remaining tests cover the loading window, the limits taken from the
 * screen size and the role colours.
 */
#include <gtest/gtest.h>

#include "ui/modal_popup.hpp"

namespace oblar {
namespace {

using popup::ButtonPositions;
using popup::ButtonSizes;

// Button sizes and expected positions share one slot order: neutral, negative, positive. An absent
// button keeps its slot empty in both arrays, and inputPos stays zero when the case has no input.
struct DialogCase {
  const char* name;
  Vec2 text;
  std::optional<double> input;
  ButtonSizes buttons;
  Vec2 size, textPos;
  ButtonPositions positions;
  Vec2 inputPos = {};
};

TEST(DialogLayout, SizesTheNodeAndItsButtonRow) {
  const Vec2 ok{100, 30};
  const DialogCase cases[] = {
      // p / 2 left of the first button and right of the last when the buttons are wider.
      {"one OK button", {50, 20}, {}, {{{}, {}, ok}}, {106, 74}, {28, 48}, {{{}, {}, Vec2(3, 6)}}},
      {"neutral, negative, positive, centred",
       {500, 40},
       {},
       {{ok, Vec2(120, 30), ok}},
       {518, 94},
       {9, 48},
       {{Vec2(93, 6), Vec2(199, 6), Vec2(325, 6)}}},
      {"no button: message and paddings", {50, 20}, {}, {}, {68, 32}, {9, 6}, {}},
      {"the row's height comes from the negative button before the neutral one",
       {50, 20},
       {},
       {{Vec2(100, 50), ok, {}}},
       {212, 74},
       {81, 48},
       {{Vec2(3, 6), Vec2(109, 6), {}}}},
      {"prompt over the text input",
       {80, 20},
       30.0,
       {{{}, {}, ok}},
       {106, 110},
       {13, 84},
       {{{}, {}, Vec2(3, 6)}},
       {0, 48}},
  };
  // Heights add up from the bottom: the first case is 6 + 30 (button) + 12 + 20 (text) + 6 = 74.
  // The prompt case inserts 30 for the input plus another 6, giving 110.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = popup::layoutDialog(c.text, c.input, c.buttons, 6, 12);
    EXPECT_EQ(out.size, c.size);
    EXPECT_EQ(out.text, c.textPos);
    EXPECT_EQ(out.buttons, c.positions);
    EXPECT_EQ(out.input, c.inputPos);
  }
}

// The cubes are centred in the 32 points below the message: 16 - 5 / 2 = 13.5. Horizontally the
// middle one starts at (200 - 5) / 2 = 97.5 and its neighbours 16 to either side.
TEST(DialogLayout, LoadingWindowIsAtLeast200WideWithThreeCubesInItsBand) {
  const auto out = popup::layoutLoading({15, 25}, {5, 5}, 6);
  EXPECT_EQ(out.size, Vec2(200, 25 + 20 + 18));
  EXPECT_EQ(out.message, Vec2(92.5, 63 - 6 - 25));
  EXPECT_EQ(out.cubes, (std::array<Vec2, 3>{Vec2(81.5, 13.5), Vec2(97.5, 13.5), Vec2(113.5, 13.5)}));
  EXPECT_EQ(popup::layoutLoading({300, 25}, {5, 5}, 6).size.x, 312);
}

// Each wrap width is a share of the screen width, and the first two are also capped: 0.7 * 400 =
// 280, but 0.7 * 1280 = 896 is cut to 500.
TEST(DialogLayout, ScreenDependentSizes) {
  EXPECT_EQ(popup::alertWrapWidth(1280), 500);
  EXPECT_EQ(popup::alertWrapWidth(400), 280);
  EXPECT_EQ(popup::inputWrapWidth(1280), 300);
  EXPECT_EQ(popup::inputWrapWidth(300), 240);
  EXPECT_EQ(popup::loadingWrapWidth(1000), 700);
  EXPECT_EQ(popup::maxSize({1280, 720}, 12), Vec2(1256, 620));
  EXPECT_EQ(popup::centred({1280, 720}, {200, 100}), Vec2(540, 310));
}

TEST(DialogLayout, RoleColours) {
  EXPECT_FALSE(popup::colorsOf(popup::Role::Neutral).background);
  EXPECT_EQ(popup::colorsOf(popup::Role::Negative).background, RgbaColor(227, 52, 55, 255));
  EXPECT_EQ(popup::colorsOf(popup::Role::Negative).text, RgbaColor(255, 255, 255, 255));
  EXPECT_EQ(popup::colorsOf(popup::Role::Positive).background, RgbaColor(161, 217, 0, 255));
  EXPECT_EQ(popup::colorsOf(popup::Role::Positive).text, RgbaColor(45, 57, 17, 255));
}

}  // namespace
}  // namespace oblar
