/*
 * Checks a colour picker from its arithmetic up to the assembled widget. Plain tests cover the
 * sizing, the cursor positions, the conversion of points to colours, the text codes and the colour
 * state, none of which needs a world. The fixture tests then send pointer and key events to a
 * whole picker and compare its nodes, palettes and callbacks with the same formulas. Two
 * distinctions run through them: opacity is kept apart from the colour, and a colour that is set
 * or typed does not count as a pick.
 */
#include "ui/colorpicker.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/inputcodes.hpp"
#include "tests/support/ui_fixture.hpp"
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

// The grid is square, so the tighter limit decides its side. Around it the width needs 72 (two
// columns of 30 and two gaps of 6) and the height 36 (the bar and one gap). A maximum width of 200
// thus leaves a side of 128 and a height of 164. The side does not go below the measure's width of
// 80, even if the panel then exceeds a limit: 80 + 72 = 152 wide and 80 + 36 = 116 high.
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
    // The grid touches the top of the panel, as y grows upwards and the bar lies below it.
    EXPECT_EQ(s.grid, (Rect{0, s.height - s.side, s.side, s.side}));
  }
}

TEST(ColorPickerSizing, DefaultLayoutPlacesEveryPart) {
  const Sizing s = colorpicker::computeSizing(defaults());
  EXPECT_EQ(s.grid, (Rect{0, 36, 264, 264}));
  // Each column follows the part to its left after a gap of 6: 264 + 6 = 270, then 270 + 30 + 6 =
  // 306.
  EXPECT_EQ(s.hueColumn, (Rect{270, 36, 30, 264}));
  EXPECT_EQ(s.opacityColumn, (Rect{306, 36, 30, 264}));
  // Relative to the opacity column, not the panel: inset by 6 on each side, so 30 - 12 = 18 and
  // 264 - 12 = 252.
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
  // The field also keeps a gap of 6 before the close button here: 300 - 6 - 6 = 288. Without extra
  // padding it runs right up to the button.
  EXPECT_EQ(s.preview, (Rect{6, 6, 288, 30}));
}

TEST(ColorPickerSizing, WithoutOpacityTheColumnsTakeLessWidth) {
  SizingInput in = defaults();
  in.transparency = false;
  const Sizing s = colorpicker::computeSizing(in);
  // One column and its gap go, so the width is 336 - 36 while the height still sets the side.
  EXPECT_EQ(s.width, 300);
  EXPECT_EQ(s.side, 264);
  in.maxWidth = 50;  // minimum 80 + 30 + 6
  EXPECT_EQ(colorpicker::computeSizing(in).width, 116);
}

// The preview and the code share one rectangle, so either of them alone reserves the same space.
// With neither, the close button takes the whole bar, less 6 at each end when there is extra
// padding, and the field's width falls to 0.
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
  // The opacity column is as wide as the close button, so the steps would get 8 - 12 = -4.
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
  // A cursor is placed by its lower left corner, so half its size, 7.5, is taken off the wanted
  // centre. Saturation and value of 1 fall in the eleventh cell, whose middle is at 10.5 * 24 =
  // 252.
  EXPECT_EQ(colorpicker::ringCellPos(s, 1, 1, cursor), Vec2(10.5 * cell - 7.5, 36 + 10.5 * cell - 7.5));
  EXPECT_EQ(colorpicker::ringCellPos(s, 0, 0, cursor), Vec2(0.5 * cell - 7.5, 36 + 0.5 * cell - 7.5));
  EXPECT_EQ(colorpicker::ringExactPos(s, 1, 0.5, cursor), Vec2(264 - 7.5, 36 + 132 - 7.5));
  // The column cursors are centred on the colour vertically only; their x is the column's own left
  // edge.
  EXPECT_EQ(colorpicker::hueCursorPos(s, 0, cursor), Vec2(270, 36 - 7.5));
  EXPECT_EQ(colorpicker::hueCursorPos(s, 180, cursor), Vec2(270, 36 + 132 - 7.5));
  // Six steps share 264, 44 each. Alpha 255 belongs to the sixth, with its middle at 5.5 * 44 =
  // 242.
  EXPECT_EQ(colorpicker::opacityCursorPos(s, 255, cursor), Vec2(306, 36 + 44 * 5.5 - 7.5));
  EXPECT_EQ(colorpicker::opacityCursorPos(s, 42, cursor), Vec2(306, 36 + 44 * 0.5 - 7.5));
}

TEST(ColorPickerPicks, ClampToTheirRanges) {
  using colorpicker::pickHue;
  using colorpicker::pickSaturationValue;
  // Positions are divided by the side after clamping: 66 / 264 = 0.25, while -20 counts as 0.
  EXPECT_EQ(pickSaturationValue(-20, 66, 264), std::make_pair(0.0, 0.25));
  EXPECT_EQ(pickSaturationValue(300, 500, 264), std::make_pair(1.0, 1.0));
  EXPECT_EQ(pickSaturationValue(132, -1, 264), std::make_pair(0.5, 0.0));
  EXPECT_EQ(pickHue(400, 264), 360);
  EXPECT_EQ(pickHue(-5, 264), 0);
  // A quarter of the column is a quarter of the circle: 66 / 264 * 360 = 90.
  EXPECT_EQ(pickHue(66, 264), 90);
}

TEST(ColorPickerPicks, OpacityStepsAndTheirCursorIndex) {
  // Each is 255 * i / 6 with the fraction dropped, so the first is 42 and not 42.5. Mapping back
  // to an index has to allow for that loss, or a cursor would land one step too low.
  const int alphas[] = {42, 85, 127, 170, 212, 255};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(colorpicker::stepAlpha(i), alphas[i - 1]);
    EXPECT_EQ(colorpicker::opacityStepIndex(alphas[i - 1]), i - 1);
  }
  // No step yields alpha 0, yet it must still give a valid index.
  EXPECT_EQ(colorpicker::opacityStepIndex(0), 0);
}

TEST(ColorPickerShapes, GridEntriesAndHueBlocks) {
  // Entries count from 1 and cells from 0, with the second index running fastest over 11 values:
  // entry 12 starts the next group.
  EXPECT_EQ(colorpicker::gridCellOfEntry(1), std::make_pair(0, 0));
  EXPECT_EQ(colorpicker::gridCellOfEntry(11), std::make_pair(0, 10));
  EXPECT_EQ(colorpicker::gridCellOfEntry(12), std::make_pair(1, 0));
  EXPECT_EQ(colorpicker::gridCellOfEntry(121), std::make_pair(10, 10));
  EXPECT_EQ(colorpicker::hueOfColumnBlock(0), 0);
  // The 64 blocks include both ends of the range, so the last one is 360 and not one step short of
  // it.
  EXPECT_EQ(colorpicker::hueOfColumnBlock(63), 360);
}

TEST(ColorCode, ReadsThreeNumbersOrHexadecimal) {
  struct Row {
    const char* text;
    std::optional<RgbaColor> color;
  };
  const RgbaColor orange(255, 170, 0);
  // Commas, spaces and brackets only separate, in any number, and fractions are cut off.
  // Hexadecimal needs at least five digits: a lone fifth digit is read as the blue component by
  // itself, and digits after the sixth are ignored. A component above 255 or below 0 rejects the
  // code instead of being clamped, and so does a wrong count of numbers.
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
  // The alpha is left out of the text, in keeping with its separate handling.
  EXPECT_EQ(colorpicker::colorCodeText(RgbaColor(255, 0, 0, 10)), "(255,0,0)");
}

TEST(ColorCode, BlendsOverWhiteAndGrey) {
  const RgbaColor red(255, 0, 0);
  EXPECT_EQ(colorpicker::blendOver(red, 255, 255), red);
  EXPECT_EQ(colorpicker::blendOver(red, 42, 255), RgbaColor(255, 213, 213));
  // Each channel is mixed by alpha / 255 and truncated: red is (255 * 42 + 128 * 213) / 255 =
  // 148.9, which gives 148, and the others are 128 * 213 / 255 = 106.9, which gives 106.
  EXPECT_EQ(colorpicker::blendOver(red, 42, 128), RgbaColor(148, 106, 106));
  EXPECT_EQ(colorpicker::blendOver(red, 0, 128), RgbaColor(128, 128, 128));
}

using colorpicker::ColorState;

TEST(ColorPickerState, StartsRedAndOpaqueAndKeepsOpacityApart) {
  ColorState c;
  EXPECT_EQ(c.getColor(), RgbaColor(255, 0, 0, 255));
  c.setColor(RgbaColor(12, 34, 56, 10));
  // The 10 passed in is dropped; the state keeps the alpha of 255 it had.
  EXPECT_EQ(c.getColor(), RgbaColor(12, 34, 56, 255));
  c.pickAlpha(colorpicker::stepAlpha(1));
  EXPECT_EQ(c.getColor(), RgbaColor(12, 34, 56, 42));
  c.setColor(RgbaColor(0, 255, 0, 255));
  // The chosen 42 outlasts a new colour, even one that carries an alpha of its own.
  EXPECT_EQ(c.getColor(), RgbaColor(0, 255, 0, 42));
}

TEST(ColorPickerState, PicksKeepTheOtherComponents) {
  ColorState c;
  c.setColor(RgbaColor::fromHsv(200, 0.8, 0.6));
  c.pickSaturationValue(0.5, 1);
  // Tolerances are needed because the colour is stored in 8-bit channels, so a hue or saturation
  // read back is slightly off.
  EXPECT_NEAR(c.currentColor.hue(), 200, 1);
  EXPECT_NEAR(c.currentColor.saturation(), 0.5, 0.01);
  EXPECT_NEAR(c.currentColor.value(), 1, 0.01);
  c.pickHue(90);
  EXPECT_NEAR(c.currentColor.hue(), 90, 1);
  EXPECT_NEAR(c.currentColor.saturation(), 0.5, 0.01);
  // Hue 360 is red again.
  c.pickHue(colorpicker::pickHue(1000, 264));
  // At saturation 0.5 and value 1 the weaker channels are 127.5, which rounds to 128.
  EXPECT_EQ(c.currentColor, RgbaColor(255, 128, 128));
}

TEST(ColorPickerState, GridIsRecolouredOnlyWhenTheHueChanges) {
  ColorState c;
  // The first call asks for a recolour because no earlier colour is on record. Each call also
  // records the present one, so a repeated call gives false.
  EXPECT_TRUE(c.takeRecolour());
  EXPECT_EQ(c.previousColor, (colorpicker::Hsv{0, 1, 1}));
  c.pickSaturationValue(0.5, 0.5);
  EXPECT_FALSE(c.takeRecolour());
  c.pickHue(120);
  EXPECT_TRUE(c.takeRecolour());
  EXPECT_FALSE(c.takeRecolour());
}

// Near grey or black the 8-bit channels no longer hold the hue: at value 0.05 the largest is about
// 13 of 255, and a pure grey has none. The state must therefore remember the picked hue itself.
// Otherwise a drag through a dark corner would turn the grid to another hue.
TEST(ColorPickerState, GridPicksKeepTheHueThroughGreyAndBlack) {
  ColorState c;
  c.pickHue(267);
  for (const auto& [s, v] : {std::pair{0.05, 0.05}, {0.0, 0.7}, {0.6, 0.0}, {1.0, 1.0}}) {
    c.pickSaturationValue(s, v);
    EXPECT_EQ(c.hsv().hue, 267);
  }
  EXPECT_NEAR(c.currentColor.hue(), 267, 1);
  EXPECT_TRUE(c.takeRecolour());
  c.pickSaturationValue(0.03, 0.04);
  c.pickSaturationValue(0.9, 0.8);
  // Neither pick changed the remembered hue, so no repaint is due, although the hue computed from
  // such dark channels would differ.
  EXPECT_FALSE(c.takeRecolour());
  // A grey keeps the hue for the next pick.
  c.pickSaturationValue(0, 0.5);
  c.pickHue(100);
  // A hue picked while the colour is grey changes no channel, but shows once saturation returns.
  c.pickSaturationValue(1, 1);
  EXPECT_NEAR(c.currentColor.hue(), 100, 1);
}

using testing::UIFixture;

// In the fixture the close button "❌" is 30 x 34 and the "#FFFFFF" measure 70 x 34, so the
// default picker is 332 x 300 with a grid of 260.
struct ColorPickerTest : ::testing::Test {
  UIFixture fx;
  // Declared after fx because its initialiser uses it; members are built in order of declaration.
  ColorPicker& module = fx.world.require<ColorPicker>();
  std::vector<RgbaColor> picks;
  int closed = 0;

  std::shared_ptr<ColorPickerInstance> make(ColorPickerConfig config = {}) {
    auto picker = module.create(std::move(config));
    picker->didPickColor = [this](ColorPickerInstance& p, const RgbaColor& c) {
      // The colour passed to the callback must match the picker's state at that moment, so the
      // state has to be updated before the callback runs.
      EXPECT_EQ(c, p.getColor());
      picks.push_back(c);
    };
    picker->didClose = [this](ColorPickerInstance&) { ++closed; };
    return picker;
  }
  static Vec2 at(const UINode& node) { return {node.pos().x, node.pos().y}; }
  // A screen point inside a part of a picker standing at the root's origin.
  static Vec2 inside(const UINode& part, double fx, double fy) {
    // Node positions are relative to their parents, so they are summed up the chain. The arguments
    // fx and fy are fractions of the part's size and hide the fixture's name: the middle of the
    // default grid is (130, 40 + 130).
    Vec2 p = at(part);
    for (auto parent = part.parent(); parent; parent = parent->parent()) p += at(*parent);
    return {p.x + part.Width() * fx, p.y + part.Height() * fy};
  }
  void typeText(const std::string& text) {
    // One key event for each character, with key code 0, so none of them acts as Return.
    for (char c : text) fx.type(std::string(1, c));
  }
};

TEST_F(ColorPickerTest, TheLayoutPlacesEveryPart) {
  auto p = make();
  const auto node = p->node();
  // The close button is 34 high here, so the side is 300 - 34 - 6 = 260 and the width 260 + 72 =
  // 332.
  EXPECT_EQ(node->size(), Vec2(332, 300));
  EXPECT_EQ(p->background()->size(), Vec2(332, 300));
  EXPECT_EQ(p->background()->Color(), RgbaColor(50, 50, 50, 200));
  EXPECT_EQ(at(*p->grid()), Vec2(0, 40));
  EXPECT_EQ(p->grid()->size(), Vec2(260, 260));
  EXPECT_EQ(at(*p->hueColumn()), Vec2(266, 40));
  EXPECT_EQ(p->hueColumn()->size(), Vec2(30, 260));
  EXPECT_EQ(at(*p->opacityColumn()), Vec2(302, 40));
  EXPECT_EQ(p->opacityColumn()->size(), Vec2(30, 260));
  EXPECT_EQ(at(*p->opacitySteps()), Vec2(6, 6));
  EXPECT_EQ(p->opacitySteps()->size(), Vec2(18, 248));
  EXPECT_EQ(at(*p->closeBtn()), Vec2(302, 0));
  EXPECT_EQ(at(*p->preview()), Vec2(6, 6));
  // The preview ends where the close button starts, 302 - 6 = 296, and takes the button's height.
  EXPECT_EQ(p->preview()->size(), Vec2(296, 34));
  EXPECT_EQ(at(*p->colorCode()), Vec2(6, 6));
  EXPECT_EQ(p->colorCode()->Width(), 296);
  EXPECT_EQ(p->closeBtn()->Text(), "\u274C");
  EXPECT_EQ(p->ring()->size(), Vec2(15, 15));
}

TEST_F(ColorPickerTest, ANewPickerIsRedWithTheGridAtHue160) {
  auto p = make();
  EXPECT_EQ(p->getColor(), RgbaColor(255, 0, 0, 255));
  // The state is red from the start, but the text, the swatch and the grid keep the colours they
  // were built with until a colour is set or picked. The missing previous colour is what makes
  // that first change repaint the grid.
  EXPECT_EQ(p->colorCode()->Text(), "(255,255,255)");
  EXPECT_FALSE(p->previousColor());
  const auto& grid = p->grid()->shape()->palette();
  EXPECT_EQ(grid.size(), 121u);
  // The last entry is full saturation and value, the first has value 0 and is therefore black.
  EXPECT_EQ(grid.color(121), RgbaColor::fromHsv(160, 1, 1));
  EXPECT_EQ(grid.color(1), RgbaColor::black());
  // Entry 1 shows the colour over white and entry 2 over grey, which is how transparency becomes
  // visible.
  EXPECT_EQ(p->finalShape()->palette().color(1), RgbaColor::white());
  EXPECT_EQ(p->finalShape()->palette().color(2), RgbaColor::grey());
  // Ring on the top-right cell, hue cursor at the bottom, opacity cursor on the top step.
  const double cell = 260.0 / 11;
  EXPECT_EQ(at(*p->ring()), Vec2(10.5 * cell - 7.5, 40 + 10.5 * cell - 7.5));
  EXPECT_EQ(at(*p->hueCursor()), Vec2(266, 40 - 7.5));
  EXPECT_EQ(at(*p->opacityCursor()), Vec2(302, 40 + 260.0 / 6 * 5.5 - 7.5));
}

TEST_F(ColorPickerTest, SetColorKeepsTheOpacityAndRecoloursWithoutAPick) {
  auto p = make();
  p->setColor(RgbaColor(12, 34, 56, 10));
  EXPECT_EQ(p->getColor(), RgbaColor(12, 34, 56, 255));
  EXPECT_EQ(p->colorCode()->Text(), "(12,34,56)");
  // (12, 34, 56) has hue 210, and the grid is repainted at that hue with its own saturations and
  // values.
  const double hue = RgbaColor(12, 34, 56).hue();
  EXPECT_EQ(p->grid()->shape()->palette().color(121), RgbaColor::fromHsv(hue, 1, 1));
  EXPECT_EQ(p->previousColor()->hue, hue);
  EXPECT_EQ(p->finalShape()->palette().color(1), RgbaColor(12, 34, 56));
  // No colour means no change, not a reset.
  p->setColor(std::nullopt);
  EXPECT_EQ(p->getColor(), RgbaColor(12, 34, 56, 255));
  EXPECT_TRUE(picks.empty());
}

TEST_F(ColorPickerTest, GridAndHuePicksClampOutsideTheirParts) {
  auto p = make();
  const Vec2 g = inside(*p->grid(), 0.5, 0.5);
  ASSERT_TRUE(fx.down(g.x, g.y));
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_NEAR(p->currentColor().saturation(), 0.5, 0.01);
  // The drag began on the grid, so it goes on there outside its bounds. The x of -40 clamps to
  // saturation 0.
  fx.drag(-40, g.y);
  fx.up(-40, g.y);
  // One pick for the press and one for the drag; the release adds none.
  EXPECT_EQ(picks.size(), 2u);
  EXPECT_EQ(p->currentColor().saturation(), 0);
  const std::string grey = std::to_string(p->currentColor().r);
  EXPECT_EQ(p->colorCode()->Text(), "(" + grey + "," + grey + "," + grey + ")");

  // Gives the colour saturation again, since a grey would not show a change of hue. It adds no
  // pick, so the next two make four.
  p->setColor(RgbaColor(0, 0, 255));
  const Vec2 h = inside(*p->hueColumn(), 0.5, 0.25);
  ASSERT_TRUE(fx.down(h.x, h.y));
  EXPECT_NEAR(p->currentColor().hue(), 90, 1);
  // Far above the column, so the hue clamps to 360, which is red like hue 0.
  fx.drag(h.x, 1000);
  fx.up(h.x, 1000);
  EXPECT_EQ(p->getColor(), RgbaColor(255, 0, 0, 255));
  EXPECT_EQ(picks.size(), 4u);
  // Hue 360: the cursor stands at the top of the column.
  EXPECT_EQ(at(*p->hueCursor()), Vec2(266, 40 + 260 - 7.5));
}

TEST_F(ColorPickerTest, TheRingFollowsTheExactPointAfterARefresh) {
  auto p = make();
  p->setColor(RgbaColor::fromHsv(0, 1, 0.5));
  // Read back rather than taken as 0.5, because an 8-bit channel cannot hold exactly half.
  const double v = p->currentColor().value();
  EXPECT_EQ(at(*p->ring()), Vec2(260 - 7.5, 40 + v * 260 - 7.5));
}

TEST_F(ColorPickerTest, PressesPassThroughThePreviewAndTheCursors) {
  auto p = make();
  const Vec2 swatch = inside(*p->preview(), 0.2, 0.5);
  fx.tap(swatch.x, swatch.y);
  // The preview covers the code field, so a tap on it must reach the field beneath.
  EXPECT_TRUE(p->colorCode()->isFocused());
  // A tap away from the picker takes the focus off the field before the cursors are tried.
  fx.tap(900, 450);
  for (const auto& cursor : {p->ring(), p->hueCursor()}) {
    const Vec2 c = inside(*cursor, 0.5, 0.5);
    fx.tap(c.x, c.y);
  }
  // The tap on the ring picked in the grid and the tap on the hue cursor in the column, so the
  // cursors did not swallow them.
  EXPECT_EQ(picks.size(), 2u);
}

TEST_F(ColorPickerTest, TheLowestOpacityStepGives42) {
  auto p = make();
  p->setColor(RgbaColor(255, 0, 0));
  // Half of one sixth up the steps is the middle of the lowest one.
  const Vec2 step = inside(*p->opacitySteps(), 0.5, 0.5 / 6);
  ASSERT_TRUE(fx.down(step.x, step.y));
  // Opacity reacts to the press alone: dragging over higher steps leaves 42 and adds no pick.
  fx.drag(step.x, step.y + 200);
  fx.up(step.x, step.y + 200);
  EXPECT_EQ(p->currentAlpha(), 42);
  EXPECT_EQ(picks, std::vector<RgbaColor>{RgbaColor(255, 0, 0, 42)});
  EXPECT_EQ(at(*p->opacityCursor()), Vec2(302, 40 + 260.0 / 6 * 0.5 - 7.5));
  EXPECT_EQ(p->finalShape()->palette().color(1), RgbaColor(255, 213, 213));
  EXPECT_EQ(p->finalShape()->palette().color(2), RgbaColor(148, 106, 106));
}

TEST_F(ColorPickerTest, AnEnteredCodeSetsTheColourWithoutAPick) {
  auto p = make();
  p->colorCode()->focus();
  // Focusing empties the field and hides the preview, so the typed text starts clean and can be
  // seen.
  EXPECT_EQ(p->colorCode()->Text(), "");
  EXPECT_FALSE(p->preview()->isVisible());
  typeText("(12, 34, 56)");
  fx.down(900, 450);  // a press anywhere takes the focus away
  EXPECT_TRUE(p->preview()->isVisible());
  EXPECT_EQ(p->getColor(), RgbaColor(12, 34, 56, 255));
  EXPECT_EQ(p->colorCode()->Text(), "(12,34,56)");
  EXPECT_TRUE(picks.empty());

  p->colorCode()->focus();
  typeText("300,1,2");
  fx.down(900, 450);
  EXPECT_EQ(p->getColor(), RgbaColor(12, 34, 56, 255));
  // When the focus goes, an unreadable code is replaced by the text of the colour still in force.
  EXPECT_EQ(p->colorCode()->Text(), "(12,34,56)");
}

TEST_F(ColorPickerTest, ReturnEntersAValidCodeAndKeepsTheFocus) {
  auto p = make();
  p->colorCode()->focus();
  typeText("#ffaa00");
  EXPECT_TRUE(fx.key("\r", InputCodes::RETURN));
  EXPECT_EQ(p->getColor(), RgbaColor(255, 170, 0, 255));
  EXPECT_EQ(p->colorCode()->Text(), "(255,170,0)");
  EXPECT_TRUE(p->colorCode()->isFocused());
  typeText("x");
  fx.key("\r", InputCodes::RETURN);
  // Return leaves an unreadable code in the field for correction, whereas losing the focus would
  // discard it.
  EXPECT_EQ(p->colorCode()->Text(), "(255,170,0)x");
  EXPECT_EQ(p->getColor(), RgbaColor(255, 170, 0, 255));
  EXPECT_TRUE(picks.empty());
}

TEST_F(ColorPickerTest, CloseDetachesUnlessTheOwnerHandlesIt) {
  auto p = make();
  const auto node = p->node();
  // Without an onClose handler the button closes the picker itself: the node leaves its parent and
  // didClose runs, yet it can be shown again.
  p->closeBtn()->release();
  EXPECT_FALSE(node->hasParent());
  EXPECT_EQ(closed, 1);
  node->show();
  EXPECT_TRUE(node->hasParent());

  int ownerClose = 0;
  p->onClose = [&] { ++ownerClose; };
  p->closeBtn()->release();
  EXPECT_EQ(ownerClose, 1);
  // The owner's handler replaces the default close entirely, so didClose does not run and the node
  // stays attached.
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(node->hasParent());
}

TEST_F(ColorPickerTest, AClosedPickerHeldOnlyByItsOwnerShowsAgainAndPicks) {
  auto p = make();
  p->close();
  // Closing detaches the node without destroying it, and the parts must still react after it is
  // shown again.
  ASSERT_TRUE(p->node());
  EXPECT_FALSE(p->node()->hasParent());
  p->node()->show();
  EXPECT_TRUE(p->node()->hasParent());
  const Vec2 point = inside(*p->grid(), 0.5, 0.5);
  EXPECT_TRUE(fx.tap(point.x, point.y));
  EXPECT_EQ(picks.size(), 1u);
}

TEST_F(ColorPickerTest, LimitsAreReadAtEveryLayout) {
  auto p = make();
  int asked = 0;
  int refreshed = 0;
  p->didRefresh = [&](ColorPickerInstance&) { ++refreshed; };
  // A limit may be a number or a function. Setting them lays the picker out at once, which asks
  // the function for the first time.
  p->setMaxSize(200.0, [&] {
    ++asked;
    return 250.0;
  });
  EXPECT_EQ(p->node()->Width(), 200);
  // Writing to the config has no effect by itself; the refresh below reads it.
  p->config.maxWidth = 1000.0;
  p->refresh();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(refreshed, 2);
  // Now the height decides: a side of 250 - 40 = 210, plus 72 for the columns, gives 282.
  EXPECT_EQ(p->node()->size(), Vec2(250 - 40 + 72, 250));
}

TEST_F(ColorPickerTest, ConfigurationsShapeTheBottomBarAndColumns) {
  ColorPickerConfig noOpacity;
  noOpacity.transparency = false;
  auto a = make(noOpacity);
  EXPECT_FALSE(a->opacityColumn());
  EXPECT_FALSE(a->opacityCursor());
  EXPECT_EQ(a->node()->Width(), 296);
  // Setting a colour has to work with no opacity column or cursor to update.
  a->setColor(RgbaColor(1, 2, 3));

  ColorPickerConfig codeOnly;
  codeOnly.colorPreview = false;
  auto b = make(codeOnly);
  EXPECT_FALSE(b->preview());
  EXPECT_EQ(at(*b->closeBtn()), Vec2(302, 0));
  EXPECT_EQ(b->closeBtn()->Width(), 30);
  EXPECT_EQ(b->colorCode()->Width(), 296);
  // Gaining and losing the focus normally hides and shows the preview, which does not exist here.
  b->colorCode()->focus();
  fx.down(900, 450);

  ColorPickerConfig bare;
  bare.colorPreview = false;
  bare.colorCode = false;
  bare.extraPadding = true;
  auto c = make(bare);
  EXPECT_FALSE(c->colorCode());
  EXPECT_EQ(at(*c->closeBtn()), Vec2(6, 6));
  EXPECT_EQ(c->closeBtn()->Width(), c->node()->Width() - 12);
  EXPECT_EQ(at(*c->grid()), Vec2(6, c->node()->Height() - c->grid()->Height() - 6));
}

TEST_F(ColorPickerTest, CloseButtonColours) {
  ColorPickerConfig config;
  config.closeBtnColor = RgbaColor(10, 20, 30);
  config.closeBtnIcon = "Done";
  config.previewColorInCloseBtn = true;
  auto p = make(config);
  EXPECT_EQ(p->closeBtn()->Text(), "Done");
  // The configured colour holds until the first change of colour; after that the button's
  // background follows the picker, while its text stays white.
  EXPECT_EQ(p->closeBtn()->colors().background, RgbaColor(10, 20, 30));
  EXPECT_EQ(p->closeBtn()->colors().text, RgbaColor::white());
  p->setColor(RgbaColor(0, 0, 255));
  EXPECT_EQ(p->closeBtn()->colors().background, RgbaColor(0, 0, 255));
  EXPECT_EQ(p->closeBtn()->colors().text, RgbaColor::white());
}

TEST_F(ColorPickerTest, RemovingThePickerWhileItsFieldIsFocused) {
  auto p = make();
  std::weak_ptr<ColorPickerInstance> weak = p;
  p->colorCode()->focus();
  typeText("1,2,3");
  const auto node = p->node();
  // From here the test holds just the node. Removing it must free the instance even though the
  // node pointer is still held, and must also clear the kit's focus without reporting the
  // half-typed code as a pick.
  p.reset();
  node->remove();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(fx.kit.focused());
  EXPECT_TRUE(picks.empty());
}

}  // namespace
}  // namespace oblar
