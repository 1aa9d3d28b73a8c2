/*
 * Checks button geometry, look and colours at two levels. The first tests call layoutButton and
 * buttonLook directly with tables of expected values; the fixture tests then create real buttons
 * and check that sizes, child objects, handlers and theme colours agree with them. Unless a size
 * is fixed, it is the 40 x 20 label plus, on each side, 3 for a border and 4 for padding where
 * those are on. An underline adds 2 to the height, and y grows upwards.
 */
#include <gtest/gtest.h>

#include "tests/support/ui_fixture.hpp"
#include "ui/uikit_metrics.hpp"
#include "ui/uitheme.hpp"

namespace oblar::uikit {
namespace {

// A 40 x 20 label with the given configuration and fixed size.
ButtonLayoutInput label40x20(bool borders, bool underline, bool padding,
                             std::optional<double> fixedWidth = {}, std::optional<double> fixedHeight = {}) {
  return {borders, underline, padding, fixedWidth, fixedHeight, 40, 20};
}

// With borders and padding the width is 40 + 2 * (3 + 4) = 54 and the label starts at 7. With
// borders a fixed size centres the label on that axis: width 100 gives x = (100 - 40) / 2 = 30,
// height 50 gives y = (50 - 20) / 2 = 15. Without borders the label stays at the padding, x = 4,
// and an underline lifts it by 2, from y = 4 to 6.
TEST(UIKitButtonLayout, SizesAndLabelPlacement) {
  struct Case {
    const char* name;
    ButtonLayoutInput in;
    double width, height;
    Vec2 label;
  } cases[] = {
      {"default", label40x20(true, false, true), 54, 34, {7, 7}},
      {"underline, no borders", label40x20(false, true, true), 48, 30, {4, 6}},
      {"underline with borders is 2 taller", label40x20(true, true, true), 54, 36, {7, 7}},
      {"no padding", label40x20(true, false, false), 46, 26, {3, 3}},
      {"bare", label40x20(false, false, false), 40, 20, {0, 0}},
      {"fixed width centres", label40x20(true, false, true, 100), 100, 34, {30, 7}},
      {"fixed height centres", label40x20(true, false, true, {}, 50), 54, 50, {7, 15}},
      {"borderless fixed width stays left", label40x20(false, false, true, 100), 100, 28, {4, 4}},
  };
  for (const auto& c : cases) {
    const auto l = layoutButton(c.in);
    EXPECT_EQ(l.width, c.width) << c.name;
    EXPECT_EQ(l.height, c.height) << c.name;
    EXPECT_EQ(l.label, c.label) << c.name;
  }
}

// The top and bottom borders span the full 54, and the side borders fill the 34 - 2 * 3 = 28
// between them, so no corner is covered twice. The underline box is filled in even though this
// input asks for no underline. The shadow is inset by 3 on both sides and hangs below the bottom
// edge.
TEST(UIKitButtonLayout, BordersUnderlineAndShadow) {
  const auto l = layoutButton(label40x20(true, false, true));
  EXPECT_EQ(l.top, (Box{0, 31, 54, 3}));
  EXPECT_EQ(l.right, (Box{51, 3, 3, 28}));
  EXPECT_EQ(l.bottom, (Box{0, 0, 54, 3}));
  EXPECT_EQ(l.left, (Box{0, 3, 3, 28}));
  EXPECT_EQ(l.underline, (Box{0, 0, 54, 1}));
  EXPECT_EQ(l.shadow, (Box{3, -3, 48, 3}));
}

// Pressed wins over selected, and selected wins over disabled, so selected and disabled together
// give Selected.
TEST(UIKitButtonLook, StateTable) {
  struct Case {
    bool pressed, selected, disabled;
    ButtonLook look;
  } cases[] = {
      {false, false, false, ButtonLook::Normal}, {true, false, false, ButtonLook::Pressed},
      {true, true, false, ButtonLook::Pressed},  {false, true, false, ButtonLook::Selected},
      {false, true, true, ButtonLook::Selected}, {false, false, true, ButtonLook::Disabled},
      {true, false, true, ButtonLook::Pressed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(buttonLook(c.pressed, c.selected, c.disabled), c.look) << c.pressed << c.selected << c.disabled;
  }
}

using testing::UIFixture;

struct UIKitButtonTest : ::testing::Test {
  UIFixture fx;
  // Initialised from fx, so it must stay declared after it. It refers to the theme that was
  // current when the fixture was built.
  const Theme& theme = *fx.world.require<UITheme>().current;
};

// A five-letter label measures 40 x 20 in the fixture.
TEST_F(UIKitButtonTest, SizesFollowTheLabelUnlessFixed) {
  auto b = fx.ui.createButton("abcde");
  EXPECT_EQ(b->size(), Vec2(54, 34));
  EXPECT_EQ(b->content()->pos().x, 7);
  EXPECT_EQ(b->Depth(), 1);
  b->setWidth(100);
  EXPECT_EQ(b->Width(), 100);
  EXPECT_EQ(b->content()->pos().x, 30);
  // An absent width lifts the fixed one, and the button goes back to 40 + 14 = 54.
  b->setWidth(std::nullopt);
  EXPECT_EQ(b->Width(), 54);

  ButtonConfig flat;
  flat.borders = false;
  flat.underline = true;
  auto u = fx.ui.createButton("abcde", flat);
  EXPECT_EQ(u->size(), Vec2(48, 30));
  EXPECT_EQ(u->content()->pos(), Vec3(4, 6, u->content()->pos().z));
  EXPECT_NE(u->underline(), nullptr);
  EXPECT_EQ(u->borders()[0], nullptr);

  ButtonConfig both;
  both.underline = true;
  auto v = fx.ui.createButton("abcde", both);
  // With borders the underline still adds its 2, 34 + 2 = 36, but no underline object is made.
  EXPECT_EQ(v->Height(), 36);
  EXPECT_EQ(v->underline(), nullptr);
}

TEST_F(UIKitButtonTest, TextWritesResizeAndTellTheOwner) {
  auto b = fx.ui.createButton("abcde");
  int calls = 0;
  b->contentDidResize = [&](UINode&) { ++calls; };
  b->setText("abcdefghno");
  EXPECT_EQ(b->Text(), "abcdefghno");
  // Ten letters of 8 measure 80, and 80 + 14 = 94.
  EXPECT_EQ(b->Width(), 94);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(b->Color());
}

TEST_F(UIKitButtonTest, StateColoursThroughPresses) {
  auto b = fx.ui.createButton("abcde");
  auto bg = [&] { return b->background()->color(); };
  std::string log;
  b->setOnPress([&] { log += "press "; });
  b->setOnRelease([&](UINode&) { log += "release "; });
  b->setOnCancel([&] { log += "cancel "; });
  b->select();
  EXPECT_EQ(bg(), theme.buttonColorSelected);
  fx.down(10, 10);
  EXPECT_EQ(b->state(), uikit::State::Pressed);
  EXPECT_EQ(bg(), theme.buttonColorPressed);
  EXPECT_EQ(b->content()->Color(), theme.buttonTextColorPressed);
  fx.up(10, 10);
  EXPECT_EQ(bg(), theme.buttonColorSelected);
  fx.down(10, 10);
  fx.up(500, 400);  // off the button
  EXPECT_EQ(b->state(), uikit::State::Idle);
  EXPECT_EQ(log, "press release press cancel ");

  b->disable();
  EXPECT_EQ(bg(), theme.buttonColorSelected);  // selected wins over disabled
  b->unselect();
  EXPECT_EQ(bg(), theme.buttonColorDisabled);
  // The border shades are derived from the background now showing, lighter for border 0 and darker
  // for border 3, so they change with the state.
  EXPECT_EQ(b->borders()[0]->color(), theme.buttonColorDisabled.withBrightnessDiff(0.18));
  EXPECT_EQ(b->borders()[3]->color(), theme.buttonColorDisabled.withBrightnessDiff(-0.15));
  // A disabled button still takes the press but changes nothing and runs no handler.
  EXPECT_TRUE(fx.tap(10, 10));
  EXPECT_EQ(bg(), theme.buttonColorDisabled);
  EXPECT_EQ(log, "press release press cancel ");
  b->enable();
  EXPECT_EQ(bg(), theme.buttonColor);
  EXPECT_EQ(b->content()->Color(), theme.buttonTextColor);
}

TEST_F(UIKitButtonTest, ColourSettersKeepWhatIsAbsent) {
  auto b = fx.ui.createButton("abcde");
  b->setColor(RgbaColor(100, 0, 0), std::nullopt);
  EXPECT_EQ(b->background()->color(), RgbaColor(100, 0, 0));
  EXPECT_EQ(b->colors().text, theme.buttonTextColor);
  EXPECT_EQ(theme.buttonColor, RgbaColor(63, 63, 63, 255));  // shades are made on copies
  // The third argument stores the colours without redrawing the button, which is why the label
  // below still shows the theme's colour.
  b->setColorPressed(std::nullopt, RgbaColor(1, 2, 3), true);
  EXPECT_EQ(b->colorsPressed().background, theme.buttonColorPressed);
  EXPECT_EQ(b->colorsPressed().text, RgbaColor(1, 2, 3));
  b->setColor(std::nullopt, RgbaColor(9, 9, 9), true);
  EXPECT_EQ(b->content()->Color(), theme.buttonTextColor);  // not refreshed
}

}  // namespace
}  // namespace oblar::uikit
