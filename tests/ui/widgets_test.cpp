/*
 * Covers three small widgets: a crosshair built from a text pattern, a box outline made of twelve
 * scaled one-block edges, and a text bubble attached to a scene object. The crosshair tests begin
 * with the pattern reader and go on to the node it feeds. The bubble tests step the world's clock
 * to see when a timeout empties the text and what cancels it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ui_fixture.hpp"
#include "tests/support/world_fixture.hpp"
#include "ui/box_outline.hpp"
#include "ui/crosshair.hpp"
#include "ui/textbubble.hpp"

namespace oblar {
namespace {

// The pattern as rows of '1', '2' and ' ', from the cells read.
std::vector<std::string> render(const std::vector<crosshair::Cell>& cells) {
  // Grows rows and columns only as far as a cell needs, filling gaps with spaces. A row therefore
  // ends at its last cell, which is why the expected rows have no trailing spaces.
  std::vector<std::string> rows;
  for (const auto& c : cells) {
    if (static_cast<int>(rows.size()) <= c.row) rows.resize(c.row + 1);
    auto& row = rows[c.row];
    if (static_cast<int>(row.size()) <= c.column) row.resize(c.column + 1, ' ');
    row[c.column] = c.kind == crosshair::kWhite ? '1' : '2';
  }
  return rows;
}

TEST(CrosshairPattern, DefaultIsAnOutlinedPlus) {
  const std::vector<std::string> expected{
      "    2222",     "    2112",     "    2112", "    2112", "222222222222", "21112  21112",
      "21112  21112", "222222222222", "    2112", "    2112", "    2112",     "    2222",
  };
  // Twelve rows by twelve columns, with a hole of two by two in the middle.
  EXPECT_EQ(render(crosshair::readPattern(crosshair::kDefaultPattern)), expected);
}

TEST(CrosshairPattern, OnlyOnesAndTwosMakeBlocks) {
  using crosshair::Cell;
  using crosshair::kDark;
  using crosshair::kWhite;
  EXPECT_EQ(crosshair::readPattern("12"), (std::vector<Cell>{{0, 0, kWhite}, {1, 0, kDark}}));
  // Other characters make no block but still take up a column: 'x' pushes the 1 to column 1, and
  // the space and 'a' push the 2 to column 2 of the next row.
  EXPECT_EQ(crosshair::readPattern("x1\n a2"), (std::vector<Cell>{{1, 0, kWhite}, {2, 1, kDark}}));
  // "é" is two bytes but takes one column, so columns count characters.
  EXPECT_EQ(crosshair::readPattern("\u00e91"), (std::vector<Cell>{{1, 0, kWhite}}));
  EXPECT_TRUE(crosshair::readPattern("abc 0 3").empty());
  EXPECT_EQ(crosshair::cellColor(kWhite), RgbaColor(255, 255, 255, 255));
  EXPECT_EQ(crosshair::cellColor(kDark), RgbaColor(0, 0, 0, 102));
}

struct CrosshairTest : ::testing::Test {
  testing::UIFixture fx;
  Crosshair& crosshair = fx.world.require<Crosshair>();
};

TEST_F(CrosshairTest, HideBeforeShowBuildsNothing) {
  crosshair.hide();
  // hide() must cope with there being no node yet, and must not create one.
  EXPECT_FALSE(crosshair.node());
}

TEST_F(CrosshairTest, TheDefaultIsTwelvePointsInTheMiddleOfTheScreen) {
  crosshair.show();
  const auto node = crosshair.node();
  ASSERT_TRUE(node);
  EXPECT_EQ(node->instance(), &fx.ui);
  EXPECT_EQ(node->shape()->blockCount(), crosshair::readPattern(crosshair::kDefaultPattern).size());
  // One point per block. Centred on a screen of 1000 x 500, the lower corner lies at (1000 - 12) /
  // 2 = 494 and (500 - 12) / 2 = 244.
  EXPECT_EQ(node->size(), Vec2(12, 12));
  EXPECT_EQ(node->pos().x, 494);
  EXPECT_EQ(node->pos().y, 244);

  // The node follows the new size without another show(): (800 - 12) / 2 = 394 and (600 - 12) / 2
  // = 294.
  fx.world.screen().setSize(800, 600);
  EXPECT_EQ(node->pos().x, 394);
  EXPECT_EQ(node->pos().y, 294);

  // hide() keeps the node and show() makes the same one visible again, as the pointer taken
  // earlier proves.
  crosshair.hide();
  EXPECT_FALSE(node->isVisible());
  crosshair.show();
  EXPECT_TRUE(node->isVisible());
  EXPECT_TRUE(node->hasParent());
}

TEST_F(CrosshairTest, TheFirstPatternStays) {
  crosshair.show("12");
  const auto node = crosshair.node();
  const auto& shape = *node->shape();
  ASSERT_EQ(shape.blockCount(), 2u);
  EXPECT_EQ(shape.block({0, 0, 0})->color, RgbaColor(255, 255, 255, 255));
  EXPECT_EQ(shape.block({1, 0, 0})->color, RgbaColor(0, 0, 0, 102));
  EXPECT_EQ(node->size(), Vec2(2, 1));
  // The node already exists, so the new pattern is ignored: still two blocks, not six.
  crosshair.show("111\n111");
  EXPECT_EQ(crosshair.node(), node);
  EXPECT_EQ(node->shape()->blockCount(), 2u);
}

struct BoxOutlineTest : ::testing::Test {
  testing::WorldFixture fx;
  BoxOutline& outlines = fx.world.require<BoxOutline>();
};

TEST_F(BoxOutlineTest, TwelveWhiteEdgesSpanTheBoxAndOneThickness) {
  const auto box = outlines.create({4, 2, 3}, 1);
  // Each row is a position and a scale: four edges at the bottom, four at the top, then the
  // uprights. The last upright is 3 high, the height of 2 plus one thickness, because no other
  // edge fills the top corner at (4, 2, 3).
  const box_outline::EdgePlacement expected[] = {
      {{0, 0, 0}, {4, 1, 1}}, {{0, 0, 3}, {4, 1, 1}}, {{0, 0, 0}, {1, 1, 3}}, {{4, 0, 0}, {1, 1, 3}},
      {{0, 2, 0}, {4, 1, 1}}, {{0, 2, 3}, {4, 1, 1}}, {{0, 2, 0}, {1, 1, 3}}, {{4, 2, 0}, {1, 1, 3}},
      {{0, 0, 0}, {1, 2, 1}}, {{0, 0, 3}, {1, 2, 1}}, {{4, 0, 0}, {1, 2, 1}}, {{4, 0, 3}, {1, 3, 1}},
  };
  ASSERT_EQ(box->childCount(), 12u);
  for (int k = 1; k <= 12; ++k) {
    SCOPED_TRACE(k);
    const auto edge = box->edge(k);
    ASSERT_TRUE(edge);
    // Edges are numbered from 1 and children from 0.
    EXPECT_EQ(edge, box->child(k - 1));
    EXPECT_EQ(edge->blockCount(), 1u);
    EXPECT_EQ(edge->palette().color(1), RgbaColor(255, 255, 255, 255));
    EXPECT_EQ((box_outline::EdgePlacement{edge->localPosition(), edge->localScale()}), expected[k - 1]);
  }
  // Edges start at the corners and add their thickness outwards, so 4 x 2 x 3 spans 5 x 3 x 4.
  EXPECT_EQ(box->worldBoundingBox(true), AxisBox({0, 0, 0}, {5, 3, 4}));
  // No colour was given, so color() is empty although the edges are white.
  EXPECT_FALSE(box->color());
}

TEST_F(BoxOutlineTest, ResizeKeepsWhatIsNotGivenAndNeverRepaints) {
  const auto box = outlines.create({4, 2, 3}, 1, RgbaColor(10, 20, 30));
  // An empty optional leaves the size as it was; only the thickness changes, and the span becomes
  // 4.5 x 2.5 x 3.5.
  box->resize(std::nullopt, 0.5);
  EXPECT_EQ(box->size(), Vec3(4, 2, 3));
  EXPECT_EQ(box->thickness(), 0.5);
  EXPECT_EQ(box->worldBoundingBox(true), AxisBox({0, 0, 0}, {4.5, 2.5, 3.5}));

  box->resize(Vec3(1, 1, 1), std::nullopt, RgbaColor(200, 0, 0));
  EXPECT_EQ(box->color(), RgbaColor(200, 0, 0));
  // The new colour is stored on the outline, but the edges keep the one they were created with.
  EXPECT_EQ(box->edge(1)->palette().color(1), RgbaColor(10, 20, 30));
  // The last upright again gets height plus thickness: 1 + 0.5.
  EXPECT_EQ(box->edge(12)->localScale(), Vec3(0.5, 1.5, 0.5));
}

TEST_F(BoxOutlineTest, ACopyIsAnOutlineWithItsEdges) {
  const auto box = outlines.create({2, 2, 2}, 1);
  const auto copy = std::dynamic_pointer_cast<BoxOutlineObject>(box->copy(true));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->size(), Vec3(2, 2, 2));
  ASSERT_TRUE(copy->edge(12));
  // The copy must own its edges. If they were shared, resizing the copy would also move those of
  // the first box.
  EXPECT_NE(copy->edge(12), box->edge(12));
  copy->resize(Vec3(6, 6, 6));
  EXPECT_EQ(copy->worldBoundingBox(true), AxisBox({0, 0, 0}, {7, 7, 7}));
  EXPECT_EQ(box->worldBoundingBox(true), AxisBox({0, 0, 0}, {3, 3, 3}));
}

struct TextBubbleTest : ::testing::Test {
  testing::WorldFixture fx;
  TextBubble& bubbles = fx.world.require<TextBubble>();
  SceneObjectPtr object = SceneObject::create("npc");
  std::shared_ptr<TextLabel> bubble() const { return TextBubble::bubbleOf(*object); }
};

TEST_F(TextBubbleTest, FirstSetMakesAScreenLabelAndEverySetRestyles) {
  bubbles.set(object, "hello", std::nullopt, Vec3(0, 10, 0), RgbaColor(1, 2, 3), RgbaColor(4, 5, 6), true);
  const auto label = bubble();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->parent(), object);
  EXPECT_EQ(label->kind(), TextKind::Screen);
  EXPECT_TRUE(label->isUnlit());
  EXPECT_EQ(label->fontSize(), fx.world.text().fontSizes.normal);
  EXPECT_EQ(label->maxWidth(), 400);
  EXPECT_EQ(label->text(), "hello");
  EXPECT_EQ(label->localPosition(), Vec3(0, 10, 0));
  EXPECT_EQ(label->color(), RgbaColor(1, 2, 3));
  EXPECT_EQ(label->backgroundColor(), RgbaColor(4, 5, 6));
  EXPECT_TRUE(label->hasTail());

  // Arguments left out go back to their defaults instead of keeping the earlier values, while the
  // label itself is reused.
  bubbles.set(object);
  EXPECT_EQ(bubble(), label);
  EXPECT_EQ(object->childCount(), 1u);
  EXPECT_EQ(label->text(), "");
  EXPECT_EQ(label->localPosition(), Vec3::zero());
  EXPECT_EQ(label->color(), RgbaColor::black());
  EXPECT_EQ(label->backgroundColor(), RgbaColor::white());
  EXPECT_FALSE(label->hasTail());
}

TEST_F(TextBubbleTest, ADurationEmptiesTheTextAndKeepsTheLabel) {
  bubbles.set(object, "bye", 2);
  // Just before the timeout of 2 seconds; the next step goes past it to 2.1.
  fx.world.step(1.9);
  EXPECT_EQ(bubble()->text(), "bye");
  fx.world.step(0.2);
  ASSERT_TRUE(bubble());
  EXPECT_EQ(bubble()->text(), "");
  EXPECT_EQ(bubble()->parent(), object);
  EXPECT_EQ(fx.world.timers().pending(), 0u);
}

TEST_F(TextBubbleTest, ALaterSetReplacesThePendingTimeout) {
  bubbles.set(object, "first", 2);
  fx.world.step(1);
  // Without a duration the text stays for good, and the timeout of "first" must be gone or it
  // would empty this one.
  bubbles.set(object, "second");
  fx.world.step(5);
  EXPECT_EQ(bubble()->text(), "second");

  bubbles.set(object, "third", 2);
  fx.world.step(1);
  bubbles.set(object, "fourth", 3);
  // 2.5 seconds is past the point where the timeout of "third" was due, yet short of the 3 given
  // to "fourth".
  fx.world.step(2.5);
  EXPECT_EQ(bubble()->text(), "fourth");
  fx.world.step(1);
  EXPECT_EQ(bubble()->text(), "");

  // Zero and negative durations start no timer, so they act like no duration.
  for (double d : {0.0, -1.0}) bubbles.set(object, "stays", d);
  EXPECT_EQ(fx.world.timers().pending(), 0u);
}

TEST_F(TextBubbleTest, ClearRemovesTheBubbleAndItsTimeout) {
  bubbles.set(object, "soon gone", 2);
  const auto label = bubble();
  bubbles.clear(object);
  EXPECT_FALSE(bubble());
  EXPECT_EQ(object->childCount(), 0u);
  fx.world.step(3);
  // The label is still held here, so a timeout left running would have emptied its text.
  EXPECT_EQ(label->text(), "soon gone");

  bubbles.set(object, "again");
  ASSERT_TRUE(bubble());
  // The old label is still alive, so a different pointer really means a new one.
  EXPECT_NE(bubble(), label);
}

TEST_F(TextBubbleTest, AbsentObjectsAndObjectsWithoutBubbleAreIgnored) {
  bubbles.set(nullptr, "nobody");
  bubbles.clear(nullptr);
  bubbles.clear(object);
  // The object was not null in the last call, yet clearing it must not create a label.
  EXPECT_EQ(object->childCount(), 0u);
}

TEST_F(TextBubbleTest, AnObjectThatGoesTakesItsTimeoutAlong) {
  bubbles.set(object, "short lived", 1);
  object.reset();
  // Goes past the 1-second timeout after the object was released; no timer may be left waiting.
  fx.world.step(2);
  EXPECT_EQ(fx.world.timers().pending(), 0u);
}

}  // namespace
}  // namespace oblar
