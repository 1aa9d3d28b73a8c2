#include <gtest/gtest.h>

#include "ui/uikit_metrics.hpp"

namespace oblar::uikit {
namespace {

// A 40 x 20 label with the given configuration and fixed size.
ButtonLayoutInput label40x20(bool borders, bool underline, bool padding, std::optional<double> fixedWidth = {},
                             std::optional<double> fixedHeight = {}) {
  return {borders, underline, padding, fixedWidth, fixedHeight, 40, 20};
}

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

TEST(UIKitButtonLayout, BordersUnderlineAndShadow) {
  const auto l = layoutButton(label40x20(true, false, true));
  EXPECT_EQ(l.top, (Box{0, 31, 54, 3}));
  EXPECT_EQ(l.right, (Box{51, 3, 3, 28}));
  EXPECT_EQ(l.bottom, (Box{0, 0, 54, 3}));
  EXPECT_EQ(l.left, (Box{0, 3, 3, 28}));
  EXPECT_EQ(l.underline, (Box{0, 0, 54, 1}));
  EXPECT_EQ(l.shadow, (Box{3, -3, 48, 3}));
}

TEST(UIKitButtonLook, StateTable) {
  struct Case {
    bool pressed, selected, disabled;
    ButtonLook look;
  } cases[] = {
      {false, false, false, ButtonLook::Normal},   {true, false, false, ButtonLook::Pressed},
      {true, true, false, ButtonLook::Pressed},    {false, true, false, ButtonLook::Selected},
      {false, true, true, ButtonLook::Selected},   {false, false, true, ButtonLook::Disabled},
      {true, false, true, ButtonLook::Pressed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(buttonLook(c.pressed, c.selected, c.disabled), c.look)
        << c.pressed << c.selected << c.disabled;
  }
}

}  // namespace
}  // namespace oblar::uikit
