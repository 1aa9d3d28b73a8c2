#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/colorpicker_code.hpp"
#include "ui/colorpicker_layout.hpp"
#include "ui/colorpicker_state.hpp"

namespace oblar {
namespace {

using colorpicker::Rect;
using colorpicker::Sizing;
using colorpicker::SizingInput;

// A close button of 30 x 30 and a measure of 80 x 30, with the theme's padding.
SizingInput defaults() {
  SizingInput in;
  in.closeButton = {30, 30};
  in.measure = {80, 30};
  return in;
}

struct SizingRow {
  const char* name;
  double maxWidth;
  double maxHeight;
  double width, height, side;
};

TEST(ColorPickerSizing, LimitsGiveThePanelSize) {
  const SizingRow rows[] = {
      {"default limits", 500, 300, 336, 300, 264},
      {"narrow", 200, 300, 200, 164, 128},
      {"below the minimum width", 100, 300, 152, 116, 80},
      {"below the minimum height", 500, 50, 152, 116, 80},
      {"short", 500, 150, 186, 150, 114},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SizingInput in = defaults();
    in.maxWidth = row.maxWidth;
    in.maxHeight = row.maxHeight;
    const Sizing s = colorpicker::computeSizing(in);
    EXPECT_EQ(s.width, row.width);
    EXPECT_EQ(s.height, row.height);
    EXPECT_EQ(s.side, row.side);
    EXPECT_EQ(s.grid, (Rect{0, s.height - s.side, s.side, s.side}));
  }
}

TEST(ColorPickerSizing, DefaultLayoutPlacesEveryPart) {
  const Sizing s = colorpicker::computeSizing(defaults());
  EXPECT_EQ(s.grid, (Rect{0, 36, 264, 264}));
  EXPECT_EQ(s.hueColumn, (Rect{270, 36, 30, 264}));
  EXPECT_EQ(s.opacityColumn, (Rect{306, 36, 30, 264}));
  EXPECT_EQ(s.opacitySteps, (Rect{6, 6, 18, 252}));
  EXPECT_EQ(s.closeButton, (Rect{306, 0, 30, 30}));
  EXPECT_EQ(s.preview, (Rect{6, 6, 300, 30}));
}

TEST(ColorPickerSizing, ExtraPaddingSurroundsEveryPart) {
  SizingInput in = defaults();
  in.extraPadding = true;
  const Sizing s = colorpicker::computeSizing(in);
  // H = 300, A = 300 - 30 - 6 - 12, W = A + 30 + 6 + 12 + 36.
  EXPECT_EQ(s.side, 252);
  EXPECT_EQ(s.width, 336);
  EXPECT_EQ(s.grid, (Rect{6, 42, 252, 252}));
  EXPECT_EQ(s.hueColumn, (Rect{264, 42, 30, 252}));
  EXPECT_EQ(s.opacityColumn, (Rect{300, 42, 30, 252}));
  EXPECT_EQ(s.closeButton, (Rect{300, 6, 30, 30}));
  EXPECT_EQ(s.preview, (Rect{6, 6, 288, 30}));
}

TEST(ColorPickerSizing, WithoutOpacityTheColumnsTakeLessWidth) {
  SizingInput in = defaults();
  in.transparency = false;
  const Sizing s = colorpicker::computeSizing(in);
  EXPECT_EQ(s.width, 300);
  EXPECT_EQ(s.side, 264);
  in.maxWidth = 50;  // minimum 80 + 30 + 6
  EXPECT_EQ(colorpicker::computeSizing(in).width, 116);
}

TEST(ColorPickerSizing, BottomBarSharing) {
  struct Row {
    const char* name;
    bool preview, code, extra;
    Rect close, field;
  };
  const Row rows[] = {
      {"preview and code", true, true, false, {306, 0, 30, 30}, {6, 6, 300, 30}},
      {"code without preview", false, true, false, {306, 0, 30, 30}, {6, 6, 300, 30}},
      {"code without preview, extra padding", false, true, true, {300, 6, 30, 30}, {6, 6, 288, 30}},
      {"neither", false, false, false, {0, 0, 336, 30}, {6, 6, 0, 30}},
      {"neither, extra padding", false, false, true, {6, 6, 324, 30}, {6, 6, 0, 30}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SizingInput in = defaults();
    in.colorPreview = row.preview;
    in.colorCode = row.code;
    in.extraPadding = row.extra;
    const Sizing s = colorpicker::computeSizing(in);
    EXPECT_EQ(s.closeButton, row.close);
    EXPECT_EQ(s.preview, row.field);
  }
}

TEST(ColorPickerSizing, NegativeSizesClampToZero) {
  SizingInput in = defaults();
  in.closeButton = {8, 30};  // narrower than the steps' two paddings
  const Sizing s = colorpicker::computeSizing(in);
  EXPECT_EQ(s.opacitySteps.width, 0);
  EXPECT_GT(s.opacitySteps.height, 0);
}

TEST(ColorPickerCursors, StandWhereTheColourIs) {
  const Sizing s = colorpicker::computeSizing(defaults());
  const Vec2 cursor{15, 15};
  // The layout's ring sits on the top-right cell's middle; the refresh's on the exact point.
  const double cell = 264.0 / 11;
  EXPECT_EQ(colorpicker::ringCellPos(s, 1, 1, cursor), Vec2(10.5 * cell - 7.5, 36 + 10.5 * cell - 7.5));
  EXPECT_EQ(colorpicker::ringCellPos(s, 0, 0, cursor), Vec2(0.5 * cell - 7.5, 36 + 0.5 * cell - 7.5));
  EXPECT_EQ(colorpicker::ringExactPos(s, 1, 0.5, cursor), Vec2(264 - 7.5, 36 + 132 - 7.5));
  EXPECT_EQ(colorpicker::hueCursorPos(s, 0, cursor), Vec2(270, 36 - 7.5));
  EXPECT_EQ(colorpicker::hueCursorPos(s, 180, cursor), Vec2(270, 36 + 132 - 7.5));
  EXPECT_EQ(colorpicker::opacityCursorPos(s, 255, cursor), Vec2(306, 36 + 44 * 5.5 - 7.5));
  EXPECT_EQ(colorpicker::opacityCursorPos(s, 42, cursor), Vec2(306, 36 + 44 * 0.5 - 7.5));
}

TEST(ColorPickerPicks, ClampToTheirRanges) {
  using colorpicker::pickHue;
  using colorpicker::pickSaturationValue;
  EXPECT_EQ(pickSaturationValue(-20, 66, 264), std::make_pair(0.0, 0.25));
  EXPECT_EQ(pickSaturationValue(300, 500, 264), std::make_pair(1.0, 1.0));
  EXPECT_EQ(pickSaturationValue(132, -1, 264), std::make_pair(0.5, 0.0));
  EXPECT_EQ(pickHue(400, 264), 360);
  EXPECT_EQ(pickHue(-5, 264), 0);
  EXPECT_EQ(pickHue(66, 264), 90);
}

TEST(ColorPickerPicks, OpacityStepsAndTheirCursorIndex) {
  const int alphas[] = {42, 85, 127, 170, 212, 255};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(colorpicker::stepAlpha(i), alphas[i - 1]);
    EXPECT_EQ(colorpicker::opacityStepIndex(alphas[i - 1]), i - 1);
  }
  EXPECT_EQ(colorpicker::opacityStepIndex(0), 0);
}

TEST(ColorPickerShapes, GridEntriesAndHueBlocks) {
  EXPECT_EQ(colorpicker::gridCellOfEntry(1), std::make_pair(0, 0));
  EXPECT_EQ(colorpicker::gridCellOfEntry(11), std::make_pair(0, 10));
  EXPECT_EQ(colorpicker::gridCellOfEntry(12), std::make_pair(1, 0));
  EXPECT_EQ(colorpicker::gridCellOfEntry(121), std::make_pair(10, 10));
  EXPECT_EQ(colorpicker::hueOfColumnBlock(0), 0);
  EXPECT_EQ(colorpicker::hueOfColumnBlock(63), 360);
}

TEST(ColorCode, ReadsThreeNumbersOrHexadecimal) {
  struct Row {
    const char* text;
    std::optional<RgbaColor> color;
  };
  const RgbaColor orange(255, 170, 0);
  const Row rows[] = {
      {"(12, 34, 56)", RgbaColor(12, 34, 56)},
      {"12,34,56", RgbaColor(12, 34, 56)},
      {"  12 ,, 34   56 ", RgbaColor(12, 34, 56)},
      {"[0,0,255]", RgbaColor(0, 0, 255)},
      {"12.9,3,4", RgbaColor(12, 3, 4)},
      {"255,255,255", RgbaColor(255, 255, 255)},
      {"FFAA00", orange},
      {"ffaa00", orange},
      {"#FFAA00", orange},
      {"#ffaa00", orange},
      {"[FFAA00]", orange},
      {"FFAA00123", orange},
      {"FFAA0", orange},
      {"123456", RgbaColor(0x12, 0x34, 0x56)},
      {"300,1,2", std::nullopt},
      {"-1,0,0", std::nullopt},
      {"12,34", std::nullopt},
      {"12,34,three", std::nullopt},
      {"1,2,3,4", std::nullopt},
      {"FFAA", std::nullopt},
      {"#FF", std::nullopt},
      {"GGAA00", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(colorpicker::parseColorCode(row.text), row.color);
  }
}

TEST(ColorCode, WritesComponentsWithoutSpaces) {
  EXPECT_EQ(colorpicker::colorCodeText(RgbaColor(12, 34, 56)), "(12,34,56)");
  EXPECT_EQ(colorpicker::colorCodeText(RgbaColor(255, 0, 0, 10)), "(255,0,0)");
}

TEST(ColorCode, BlendsOverWhiteAndGrey) {
  const RgbaColor red(255, 0, 0);
  EXPECT_EQ(colorpicker::blendOver(red, 255, 255), red);
  EXPECT_EQ(colorpicker::blendOver(red, 42, 255), RgbaColor(255, 213, 213));
  EXPECT_EQ(colorpicker::blendOver(red, 42, 128), RgbaColor(148, 106, 106));
  EXPECT_EQ(colorpicker::blendOver(red, 0, 128), RgbaColor(128, 128, 128));
}

}  // namespace
}  // namespace oblar

namespace oblar {
namespace {

using colorpicker::ColorState;

TEST(ColorPickerState, StartsRedAndOpaqueAndKeepsOpacityApart) {
  ColorState c;
  EXPECT_EQ(c.getColor(), RgbaColor(255, 0, 0, 255));
  c.setColor(RgbaColor(12, 34, 56, 10));
  EXPECT_EQ(c.getColor(), RgbaColor(12, 34, 56, 255));
  c.pickAlpha(colorpicker::stepAlpha(1));
  EXPECT_EQ(c.getColor(), RgbaColor(12, 34, 56, 42));
  c.setColor(RgbaColor(0, 255, 0, 255));
  EXPECT_EQ(c.getColor(), RgbaColor(0, 255, 0, 42));
}

TEST(ColorPickerState, PicksKeepTheOtherComponents) {
  ColorState c;
  c.setColor(RgbaColor::fromHsv(200, 0.8, 0.6));
  c.pickSaturationValue(0.5, 1);
  EXPECT_NEAR(c.currentColor.hue(), 200, 1);
  EXPECT_NEAR(c.currentColor.saturation(), 0.5, 0.01);
  EXPECT_NEAR(c.currentColor.value(), 1, 0.01);
  c.pickHue(90);
  EXPECT_NEAR(c.currentColor.hue(), 90, 1);
  EXPECT_NEAR(c.currentColor.saturation(), 0.5, 0.01);
  // Hue 360 is red again.
  c.pickHue(colorpicker::pickHue(1000, 264));
  EXPECT_EQ(c.currentColor, RgbaColor(255, 128, 128));
}

TEST(ColorPickerState, GridIsRecolouredOnlyWhenTheHueChanges) {
  ColorState c;
  EXPECT_TRUE(c.takeRecolour());
  EXPECT_EQ(c.previousColor, (colorpicker::Hsv{0, 1, 1}));
  c.pickSaturationValue(0.5, 0.5);
  EXPECT_FALSE(c.takeRecolour());
  c.pickHue(120);
  EXPECT_TRUE(c.takeRecolour());
  EXPECT_FALSE(c.takeRecolour());
}

}  // namespace
}  // namespace oblar
