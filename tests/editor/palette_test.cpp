/*
 * Drives the colour palette through its buttons, its callbacks and direct calls, then checks the
 * layout arithmetic on its own. Colours and grid squares share one numbering that starts at 1, and
 * index 0 means that nothing is selected. Adding, deleting, merging and replacing colours must
 * keep palette entries, squares, selection and ring in step, so the tests usually check several of
 * these after one action. The layout function takes plain numbers and needs no world.
 */
#include "editor/palette.hpp"

#include <gtest/gtest.h>

#include "tests/support/ui_fixture.hpp"

namespace oblar {
namespace {

// The callbacks are attached after create(), so selections and added record what a test causes,
// not the initial selection. An empty optional in selections would stand for no colour.
struct PaletteTest : ::testing::Test, testing::UIFixture {
  std::shared_ptr<PaletteNode> p = world.require<Palette>().create(ui);
  std::vector<std::optional<RgbaColor>> selections;
  std::vector<RgbaColor> added;

  PaletteTest() {
    p->didChangeSelection = [this](PaletteNode&, std::optional<RgbaColor> c) { selections.push_back(c); };
    p->didAdd = [this](PaletteNode&, const RgbaColor& c) { added.push_back(c); };
  }
};

TEST_F(PaletteTest, StartsWithTheFortyDefaultsLastSelected) {
  EXPECT_EQ(p->colorCount(), 40);
  // Six columns need seven rows for 40 colours: six full rows hold 36 and the last holds 4.
  EXPECT_EQ(p->colorsShape->size(), Vec3(6, 7, 1));
  EXPECT_EQ(p->_selectedIndex, 40);
  EXPECT_EQ(p->getCurrentColor(), RgbaColor(237, 215, 255));
  EXPECT_EQ(p->colorAt(8), RgbaColor::white());
  // Square i lies at x = (i - 1) % 6 and y = -1 - (i - 1) / 6, so 40 gives x = 3 and y = -7.
  EXPECT_TRUE(p->selectionFrame->isVisible());
  // Square 40 is the fourth of the seventh row.
  EXPECT_EQ(p->colorsShape->block({3, -7, 0})->color, RgbaColor(237, 215, 255));
  ASSERT_TRUE(p->node());
  EXPECT_EQ(p->node()->Width(), p->background->Width());
  EXPECT_EQ(p->editBtn->Text(), "✏️");
}

TEST_F(PaletteTest, AddButtonTakesTheNextFreeGrey) {
  p->addBtn->release();
  p->addBtn->release();
  // White is already among the defaults, so the first free grey is 254; that one is then taken and
  // the second press gets 253.
  EXPECT_EQ(added, (std::vector<RgbaColor>{{254, 254, 254}, {253, 253, 253}}));
  EXPECT_EQ(p->colorCount(), 42);
  EXPECT_EQ(p->_selectedIndex, 42);
  EXPECT_EQ(selections.back(), RgbaColor(253, 253, 253));
}

TEST_F(PaletteTest, DeleteReselects) {
  struct Case {
    int selected, expectedSelection;
    RgbaColor expectedColor;
  };
  // Deleting the last colour wraps the selection to 1. Deleting number 5 keeps index 5, which now
  // holds the former sixth colour.
  for (const Case c : {Case{40, 1, {86, 51, 23}}, Case{5, 5, {84, 84, 84}}}) {
    // The previous round left 39 colours, so each round empties the palette and merges the
    // defaults from a newly created one.
    p->setColors(ShapePalette(std::initializer_list<RgbaColor>{}));
    p->mergeColors(*world.require<Palette>().create(ui)->colorsShape);
    ASSERT_EQ(p->colorCount(), 40);
    p->_selectIndex(c.selected);
    p->deleteBtn->release();
    EXPECT_EQ(p->colorCount(), 39);
    EXPECT_EQ(p->_selectedIndex, c.expectedSelection);
    // Removing an entry shifts the later ones down, so the blocks behind them must be renumbered
    // as well.
    EXPECT_EQ(p->getCurrentColor(), c.expectedColor);
    // Squares still match palette entries.
    for (int i = 1; i <= 39; ++i) EXPECT_EQ(p->colorsShape->paletteIndexAt(palette::squareBlock(i)), i);
  }
  p->setColors(ShapePalette{RgbaColor::red()});
  // The last remaining colour cannot be deleted.
  p->deleteBtn->release();
  EXPECT_EQ(p->colorCount(), 1);
  EXPECT_EQ(p->getCurrentColor(), RgbaColor::red());
}

TEST_F(PaletteTest, EmptySourcesLeaveNoSelection) {
  const ShapePalette empty;
  // Merging nothing keeps the 40 colours but still drops the selection to 0.
  p->mergeColors(empty);
  EXPECT_EQ(p->colorCount(), 40);
  EXPECT_EQ(p->_selectedIndex, 0);
  EXPECT_FALSE(p->getCurrentColor());
  EXPECT_FALSE(p->selectionFrame->isVisible());

  p->setColors(empty);
  EXPECT_EQ(p->colorCount(), 0);
  EXPECT_FALSE(p->getCurrentColor());
  EXPECT_EQ(p->colors->Width(), 0);
  const double p6 = p->padding;
  // Without a grid the height is the button row plus three paddings.
  EXPECT_EQ(p->node()->Height(), 3 * p6 + p->deleteBtn->Height());
  // Editing with nothing selected still asks, with index 0 and no colour.
  int index = -1;
  std::optional<RgbaColor> color = RgbaColor::red();
  p->requiresEdit = [&](PaletteNode&, int i, std::optional<RgbaColor> c) {
    index = i;
    color = c;
  };
  p->editBtn->release();
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(color);
  p->setSelectedColor(RgbaColor::blue());  // nothing to recolour
  EXPECT_EQ(p->colorCount(), 0);
}

TEST_F(PaletteTest, SetColorsKeepsOneSquareAColourAndAtMost255) {
  p->setColors(ShapePalette{RgbaColor::red(), RgbaColor::blue(), RgbaColor::red()});
  EXPECT_EQ(p->colorCount(), 2);
  EXPECT_EQ(p->_selectedIndex, 1);
  ShapePalette many;
  // The second channel goes up when the first wraps at 256, so all 300 colours differ and none is
  // dropped as a duplicate.
  for (int i = 0; i < 300; ++i) many.add(RgbaColor(i % 256, i / 256, 7));
  p->setColors(many);
  EXPECT_EQ(p->colorCount(), palette::kMaxColors);
  EXPECT_EQ(lines().back(), "⚠️ palette is full");
  const auto before = p->colorCount();
  // A full palette refuses the new colour and does not call didAdd.
  p->addBtn->release();
  EXPECT_EQ(p->colorCount(), before);
  EXPECT_TRUE(added.empty());
}

TEST_F(PaletteTest, CloseColourSteps) {
  struct Case {
    RgbaColor present, expected;
  };
  // A taken colour moves by one on all three channels at once. The direction depends on the
  // colour: 200 grey goes down, 100 grey goes up, and white has to go down to stay in range.
  const Case cases[] = {
      {{200, 200, 200}, {199, 199, 199}},
      {{100, 100, 100}, {101, 101, 101}},
      {{200, 200, 0}, {201, 201, 1}},
      {{255, 255, 255}, {254, 254, 254}},
  };
  for (const auto& c : cases) {
    p->setColors(ShapePalette{c.present});
    RgbaColor color = c.present;
    // The argument is also a result: it comes back as the colour that was really added.
    EXPECT_TRUE(p->addColorOrCloseOneIfFound(color));
    EXPECT_EQ(color, c.expected);
    EXPECT_EQ(p->getCurrentColor(), c.expected);
  }
  // Fifty taken steps give up.
  ShapePalette greys;
  // Greys 200 down to 150 are 51 entries: the colour asked for and the fifty steps below it, so
  // the last try at 150 is taken too.
  for (int k = 0; k <= 50; ++k) greys.add(RgbaColor(200 - k, 200 - k, 200 - k));
  p->setColors(greys);
  RgbaColor color(200, 200, 200);
  EXPECT_FALSE(p->addColorOrCloseOneIfFound(color));
  EXPECT_EQ(p->colorCount(), 51);
}

TEST_F(PaletteTest, PressingASquareSelectsIt) {
  // Black is default number 5, so it is selected and nothing is added; the next colour is missing
  // and becomes number 41.
  p->selectOrAddColorIfMissing(RgbaColor(0, 0, 0));
  EXPECT_EQ(p->_selectedIndex, 5);
  EXPECT_TRUE(p->selectOrAddColorIfMissing(RgbaColor(1, 2, 3)));
  EXPECT_EQ(p->_selectedIndex, 41);
  PointerHit hit;
  hit.block = p->colorsShape->block(palette::squareBlock(9));
  p->colors->press(hit);
  EXPECT_EQ(p->_selectedIndex, 9);
  EXPECT_EQ(selections.back(), RgbaColor(0, 47, 142));
  // The ring sits over the selected square.
  const Vec3 grid = p->colors->pos();
  const double s = p->_squareSize;
  // Square 9 is the third in the second row, so its left edge is 2 squares in and its bottom edge
  // 2 squares below the grid's top.
  EXPECT_NEAR(p->selectionFrame->pos().x, grid.x + 2 * s, 1e-9);
  EXPECT_NEAR(p->selectionFrame->pos().y, grid.y + p->colors->Height() - 2 * s, 1e-9);
  EXPECT_NEAR(p->selectionFrame->Width(), s, 1e-9);
  p->setSelectedColor(RgbaColor(9, 9, 9));
  EXPECT_EQ(p->colorAt(9), RgbaColor(9, 9, 9));
}

TEST(PaletteLayout, SquareSideTable) {
  struct Case {
    int n;
    double square, width, height, nodeWidth, nodeHeight;
  };
  // Spacing 6, buttons 30 high and 90 wide together, 200 high at most, squares of 40 at most.
  const Case cases[] = {
      {40, 152.0 / 7, 6 * 152.0 / 7, 152, 6 * 152.0 / 7 + 12, 200},  // too high: fitted to the height
      {0, 0, 0, 0, 114, 48},                                         // buttons alone
      {2, 40, 80, 40, 114, 88},                                      // widened to the buttons, then capped
      {6, 30, 180, 30, 192, 78},
  };
  for (const auto& c : cases) {
    // For 40 colours, 200 - 3 * 6 - 30 leaves 152 for seven rows. For 2 colours the buttons set
    // the node's width, 90 + 4 * 6 = 114, while the squares stop at 40.
    const auto l = palette::layoutGrid({c.n, 6, 30, 90, 200, 40, 500});
    EXPECT_NEAR(l.square, c.square, 1e-9) << c.n;
    EXPECT_NEAR(l.width, c.width, 1e-9) << c.n;
    EXPECT_NEAR(l.height, c.height, 1e-9) << c.n;
    EXPECT_NEAR(l.nodeWidth, c.nodeWidth, 1e-9) << c.n;
    EXPECT_NEAR(l.nodeHeight, c.nodeHeight, 1e-9) << c.n;
  }
  // The screen's share caps the width.
  EXPECT_NEAR(palette::layoutGrid({6, 6, 30, 90, 200, 40, 120}).square, 20, 1e-9);
}

}  // namespace
}  // namespace oblar
