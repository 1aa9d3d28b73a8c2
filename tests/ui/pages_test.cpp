/*
 * Checks the pager and the horizontal button list, first their plain calculations without a UI,
 * then the nodes built on them. Pager tests set a count and a page, tap an arrow at its place on
 * the screen, and read the label, the arrows and the pages reported to the owner's callback. List
 * tests build a row from entries and an optional configuration, give the frame a parent so that
 * the row is laid out, and read positions, colours, marks and released labels.
 */
#include "ui/pages.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/ui_fixture.hpp"
#include "ui/horizontal_list.hpp"
#include "ui/uitheme.hpp"

namespace oblar {
namespace {

using testing::UIFixture;

// A move returns the new page, or nothing when the limit stopped it. A page set beyond the count
// is kept until the next move: from 9 of 5, next() reports nothing but still brings the page back
// to 5.
TEST(PagerState, ArrowMovesReportOnlyUnclampedPages) {
  pages::PagerState s;
  s.setNbPages(5);
  EXPECT_EQ(s.next(), 2);
  EXPECT_EQ(s.previous(), 1);
  EXPECT_EQ(s.previous(), std::nullopt);
  EXPECT_EQ(s.page, 1);
  s.setPage(5);
  EXPECT_EQ(s.next(), std::nullopt);
  EXPECT_EQ(s.page, 5);
  s.setPage(9);
  EXPECT_EQ(s.next(), std::nullopt);
  EXPECT_EQ(s.page, 5);
}

// In the fixture an arrow button is 30 x 34 and "1/1" is 24 x 20.
struct PagerTest : ::testing::Test {
  UIFixture fx;
  // Built from fx.world, so it has to be declared after fx.
  std::shared_ptr<PagesNode> pager = fx.world.require<Pages>().create();
  std::vector<int> reported;

  PagerTest() {
    // Collects the pages passed to the owner, so a test can tell a turn by arrow from a silent
    // change by setter.
    pager->setPageDidChange([this](int page) { reported.push_back(page); });
  }
  // Taps an arrow where it stands on the screen.
  void tap(const std::shared_ptr<ButtonNode>& arrow) {
    // The pager's node has no parent node, so the sum of these two positions is already the
    // arrow's place on the screen. It is read at each tap because a longer label moves the next
    // arrow.
    const Vec3 p = pager->node()->pos() + arrow->pos();
    fx.tap(p.x + arrow->Width() / 2, p.y + arrow->Height() / 2);
  }
  std::string label() const { return pager->label()->Text(); }
};

TEST_F(PagerTest, ANewPagerReadsOneOfOneWithBlankArrowsKeepingTheirWidth) {
  const auto node = pager->node();
  ASSERT_TRUE(node);
  EXPECT_EQ(node->parent(), nullptr);
  // Both hold together for a node standing directly on the UI root: it counts as attached, but
  // there is no parent node to return.
  EXPECT_TRUE(node->hasParent());
  EXPECT_EQ(node->children().size(), 3u);
  EXPECT_EQ(label(), "1/1");
  for (const auto& arrow : {pager->previousArrow(), pager->nextArrow()}) {
    EXPECT_EQ(arrow->Text(), "");
    EXPECT_TRUE(arrow->disabled());
    // An arrow with nowhere to go loses its text and is disabled but keeps its size, so the row
    // does not jump when a limit is reached.
    EXPECT_EQ(arrow->size(), Vec2(30, 34));
  }
  EXPECT_EQ(pager->label()->label()->color(), fx.world.require<UITheme>().current->textColor);
  EXPECT_EQ(node->size(), Vec2(30 + 6 + 24 + 6 + 30, 34));
  EXPECT_EQ(pager->previousArrow()->pos().x, 0);
  // x is the arrow's 30 plus the gap of 6; y centres the label in the row, (34 - 20) / 2 = 7. The
  // next arrow follows at 36 + 24 + 6 = 66.
  EXPECT_EQ(pager->label()->pos(), Vec3(36, 7, pager->label()->pos().z));
  EXPECT_EQ(pager->nextArrow()->pos().x, 66);
}

TEST_F(PagerTest, StateTable) {
  struct Row {
    const char* name;
    int nbPages, page;
    const char* label;
    bool previousShown, nextShown;
  };
  // Both values have a lower limit of 1, but the page is not held to the count: 7 of 3 reads
  // "7/3", with a way back and none forward.
  const Row rows[] = {
      {"first of five", 5, 1, "1/5", false, true},
      {"middle", 5, 3, "3/5", true, true},
      {"last page", 5, 5, "5/5", true, false},
      {"a page beyond the count", 3, 7, "7/3", true, false},
      {"a count of 0 clamps to 1", 0, 1, "1/1", false, false},
      {"a negative count and page 0 clamp to 1", -3, 0, "1/1", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one pager, so both values are set for each of them and nothing is left from
    // the row before.
    pager->setNbPages(row.nbPages);
    pager->setPage(row.page);
    EXPECT_EQ(label(), row.label);
    EXPECT_EQ(pager->previousArrow()->Text(), row.previousShown ? pages::kPreviousArrow : "");
    EXPECT_EQ(pager->previousArrow()->disabled(), !row.previousShown);
    EXPECT_EQ(pager->nextArrow()->Text(), row.nextShown ? pages::kNextArrow : "");
    EXPECT_EQ(pager->nextArrow()->disabled(), !row.nextShown);
    EXPECT_EQ(pager->nextArrow()->Width(), 30);
  }
  // The setters do not call the owner back; reports come from the arrows.
  EXPECT_TRUE(reported.empty());
}

TEST_F(PagerTest, NextOnOneOfFiveReportsTwoAndEnablesBothArrows) {
  pager->setNbPages(5);
  pager->setPage(1);
  tap(pager->nextArrow());
  EXPECT_EQ(reported, std::vector<int>{2});
  EXPECT_EQ(label(), "2/5");
  EXPECT_FALSE(pager->previousArrow()->disabled());
  EXPECT_FALSE(pager->nextArrow()->disabled());
  tap(pager->previousArrow());
  EXPECT_EQ(reported, (std::vector<int>{2, 1}));
  EXPECT_EQ(label(), "1/5");
}

TEST_F(PagerTest, DisabledArrowsDoNothing) {
  pager->setNbPages(5);
  pager->setPage(5);
  // The next arrow at the last page, then the previous one at the first: neither tap may report or
  // change the page.
  tap(pager->nextArrow());
  pager->setPage(1);
  tap(pager->previousArrow());
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(label(), "1/5");
}

TEST_F(PagerTest, PreviousFromBeyondTheCountReportsThePageBelow) {
  pager->setNbPages(3);
  pager->setPage(7);
  tap(pager->previousArrow());
  // Going back takes one off the page even while it is above the count, 7 to 6 of 3, whereas
  // next() from such a page returns to the count.
  EXPECT_EQ(reported, std::vector<int>{6});
  EXPECT_EQ(label(), "6/3");
}

TEST_F(PagerTest, TheOwnerMayChangeTheCountFromTheCallback) {
  pager->setNbPages(2);
  // Replaces the recording callback. It runs on the turn to page 2 and raises the count from 2 to
  // 20, so the label and the arrow must show the state after the callback, not the one in which
  // page 2 was the last.
  pager->setPageDidChange([this](int page) { pager->setNbPages(page * 10); });
  tap(pager->nextArrow());
  EXPECT_EQ(label(), "2/20");
  EXPECT_FALSE(pager->nextArrow()->disabled());
}

TEST_F(PagerTest, AHostLayoutCallbackIsKeptAndNotToldOfTheArrows) {
  int hostCalls = 0;
  // A callback set by the host on the pager's node. Changing the arrows' texts must not reach it,
  // and the direct call at the end shows that it was not replaced along the way.
  pager->node()->contentDidResize = [&](UINode&) { ++hostCalls; };
  pager->setNbPages(5);
  pager->setPage(2);
  tap(pager->nextArrow());
  EXPECT_EQ(hostCalls, 0);
  ASSERT_TRUE(pager->node()->contentDidResize);
  pager->node()->contentDidResizeWrapper();
  EXPECT_EQ(hostCalls, 1);
}

TEST_F(PagerTest, ADetachedPagerShowsAgainAndTurns) {
  pager->setNbPages(3);
  // Detaching does not destroy the node or its pager; show() puts it back on the root, and the
  // arrows work as before.
  pager->node()->setParent(nullptr);
  ASSERT_TRUE(pager->node());
  pager->node()->show();
  EXPECT_TRUE(pager->node()->hasParent());
  tap(pager->nextArrow());
  EXPECT_EQ(reported, std::vector<int>{2});
  EXPECT_EQ(label(), "2/3");
}

TEST_F(PagerTest, TheNodeKeepsThePagerAliveUntilRemoved) {
  std::weak_ptr<PagesNode> weak = pager;
  // The arrow is held separately so that it can be released after the pager has gone.
  const auto next = pager->nextArrow();
  const auto node = pager->node();
  pager->setNbPages(3);
  // Drops the fixture's pointer. The node now keeps the pager alive, and the arrow still turns 1
  // to 2.
  pager.reset();
  ASSERT_FALSE(weak.expired());
  next->release();
  EXPECT_EQ(weak.lock()->page(), 2);
  node->remove();
  EXPECT_TRUE(weak.expired());
  // The arrow outlives its pager here, so its handler has to cope with finding none.
  next->release();
}

TEST(HorizontalListLayout, ButtonsStandAGapApart) {
  const std::vector<double> widths{40, 50, 30};
  // A button starts where the one before it ends plus the gap: 40 + 6 = 46, then 46 + 50 + 6 =
  // 102. The width has no gap after the last button, 102 + 30 = 132, and an empty row gives 0
  // rather than a negative width.
  EXPECT_EQ(horizontal_list::rowPositions(widths, 6), (std::vector<double>{0, 46, 102}));
  EXPECT_EQ(horizontal_list::rowWidth(widths, 6), 132);
  EXPECT_EQ(horizontal_list::rowWidth({}, 6), 0);
  EXPECT_EQ(horizontal_list::rowWidth({25}, 6), 25);
}

TEST(HorizontalListEntries, DefaultsComeFromTheConfiguration) {
  using horizontal_list::Config;
  using horizontal_list::Entry;
  using horizontal_list::resolveEntry;
  auto action = [](ButtonNode&) {};

  Entry noAction;
  noAction.text = "no action";
  // Without an action in the entry or the configuration there is nothing to make a button from, so
  // the result is empty.
  EXPECT_FALSE(resolveEntry(noAction, Config{}));

  Entry plain;
  plain.onRelease = action;
  auto bare = resolveEntry(plain, Config{});
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->text, "");
  EXPECT_FALSE(bare->color);
  EXPECT_TRUE(bare->tab.isNil());

  Config config;
  config.text = "default";
  config.onRelease = action;
  config.color = RgbaColor(10, 20, 30);
  config.tabParent = Value("parent");
  Entry tab;
  tab.tab = Value(1);
  auto fromConfig = resolveEntry(tab, config);
  ASSERT_TRUE(fromConfig);
  EXPECT_EQ(fromConfig->text, "default");
  EXPECT_EQ(fromConfig->color, RgbaColor(10, 20, 30));
  // A text colour given by neither the entry nor the configuration becomes white.
  EXPECT_EQ(fromConfig->textColor, RgbaColor::white());
  EXPECT_EQ(fromConfig->tab, Value(1));
  EXPECT_EQ(fromConfig->tabParent, Value("parent"));
  // The configured tabParent goes to entries that are tabs; this one has no tab, so it gets none.
  EXPECT_TRUE(resolveEntry(Entry{}, config)->tabParent.isNil());

  Entry own;
  own.text = "own";
  own.color = RgbaColor(5, 5, 5);
  own.textColor = RgbaColor(9, 9, 9);
  own.tab = Value(true);
  own.tabParent = Value("mine");
  auto mine = resolveEntry(own, config);
  EXPECT_EQ(mine->text, "own");
  EXPECT_EQ(mine->color, RgbaColor(5, 5, 5));
  EXPECT_EQ(mine->textColor, RgbaColor(9, 9, 9));
  EXPECT_EQ(mine->tabParent, Value("mine"));
}

struct HorizontalListTest : ::testing::Test {
  UIFixture fx;
  HorizontalList& lists = fx.world.require<HorizontalList>();
  const Theme& theme = *fx.world.require<UITheme>().current;
  std::vector<std::string> released;

  horizontal_list::Entry entry(std::optional<std::string> text) {
    horizontal_list::Entry e;
    e.text = std::move(text);
    // The label is read when the button is released, so the record names the button actually hit.
    e.onRelease = [this](ButtonNode& b) { released.push_back(b.Text()); };
    return e;
  }
};

TEST_F(HorizontalListTest, ButtonsStandOnTheBottomEdgeAGapApart) {
  auto [frame, buttons] = lists.create({entry("a"), entry("b"), entry("c")});
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_FALSE(frame->hasParent());
  EXPECT_EQ(frame->Color(), RgbaColor::transparent());
  const double widths[] = {40, 50, 30};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(buttons[i]->parent(), frame);
    // The widths change after creation and before the frame has a parent; the row takes them in
    // when setParent lays it out.
    buttons[i]->setWidth(widths[i]);
  }
  buttons[1]->setHeight(50);
  auto holder = fx.ui.createFrame();
  frame->setParent(UINodePtr(holder));
  EXPECT_EQ(buttons[0]->pos().x, 0);
  EXPECT_EQ(buttons[1]->pos().x, 46);
  EXPECT_EQ(buttons[2]->pos().x, 102);
  for (const auto& b : buttons) EXPECT_EQ(b->pos().y, 0);
  // The width is 40 + 6 + 50 + 6 + 30 and the height that of the tallest button.
  EXPECT_EQ(frame->size(), Vec2(132, 50));

  // The parent's size changes lay the row out again.
  buttons[0]->setWidth(10);
  holder->setWidth(300);
  EXPECT_EQ(buttons[1]->pos().x, 16);
  EXPECT_EQ(frame->Width(), 102);
}

TEST_F(HorizontalListTest, EntriesWithoutActionMakeNoButton) {
  auto noAction = entry("skip");
  noAction.onRelease = nullptr;
  auto [frame, buttons] = lists.create({noAction, noAction});
  EXPECT_TRUE(buttons.empty());
  EXPECT_TRUE(frame->children().empty());
  EXPECT_EQ(frame->size(), Vec2(0, 0));

  horizontal_list::Config config;
  config.onRelease = [this](ButtonNode&) { released.push_back("config"); };
  // The same entry that was skipped before now yields a button, because the configuration supplies
  // the action.
  auto withDefault = lists.create({noAction}, config);
  ASSERT_EQ(withDefault.buttons.size(), 1u);
  withDefault.buttons[0]->release();
  EXPECT_EQ(released, std::vector<std::string>{"config"});
}

TEST_F(HorizontalListTest, AnEmptyLabelMakesASquareButton) {
  horizontal_list::Config config;
  config.padding = 10;
  auto [frame, buttons] = lists.create({entry(std::nullopt), entry("abcde")}, config);
  frame->setParent(UINodePtr(fx.ui.createFrame()));
  EXPECT_EQ(buttons[0]->Text(), "");
  // With no text to give a width, the button takes its height as width. The next one then stands
  // at that width plus the configured padding of 10, which replaces the usual gap of 6.
  EXPECT_EQ(buttons[0]->Width(), buttons[0]->Height());
  EXPECT_EQ(buttons[1]->pos().x, buttons[0]->Width() + 10);
  buttons[1]->release();
  EXPECT_EQ(released, std::vector<std::string>{"abcde"});
}

TEST_F(HorizontalListTest, ColoursApplyOnlyWithABackgroundColour) {
  auto textOnly = entry("t");
  textOnly.textColor = RgbaColor(1, 2, 3);
  auto coloured = entry("c");
  coloured.color = RgbaColor(200, 0, 0);
  auto both = entry("b");
  both.color = RgbaColor(0, 200, 0);
  both.textColor = RgbaColor(1, 2, 3);
  auto [frame, buttons] = lists.create({textOnly, coloured, both});
  // A text colour without a background colour is dropped and the theme's pair stays; a background
  // without a text colour gets white text.
  EXPECT_EQ(buttons[0]->colors().background, theme.buttonColor);
  EXPECT_EQ(buttons[0]->colors().text, theme.buttonTextColor);
  EXPECT_EQ(buttons[1]->colors().background, RgbaColor(200, 0, 0));
  EXPECT_EQ(buttons[1]->colors().text, RgbaColor(255, 255, 255, 255));
  EXPECT_EQ(buttons[2]->colors().text, RgbaColor(1, 2, 3));
}

TEST_F(HorizontalListTest, ButtonsCarryTheirMarksAndTabs) {
  auto tab = entry("tab");
  tab.tab = Value("first");
  horizontal_list::Config config;
  config.tabParent = Value("bar");
  auto [frame, buttons] = lists.create({entry("plain"), tab}, config);
  // Both buttons carry the "t" mark, but the configured tabParent reaches the second alone, as the
  // first has no tab.
  EXPECT_EQ(buttons[0]->object()->extra("t"), Value("button"));
  EXPECT_TRUE(buttons[0]->object()->extra("tab").isNil());
  EXPECT_TRUE(buttons[0]->object()->extra("tabParent").isNil());
  EXPECT_EQ(buttons[1]->object()->extra("tab"), Value("first"));
  EXPECT_EQ(buttons[1]->object()->extra("tabParent"), Value("bar"));
}

}  // namespace
}  // namespace oblar
