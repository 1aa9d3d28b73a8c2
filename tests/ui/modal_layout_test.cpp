/*
 * Checks the window geometry as a plain calculation from a LayoutInput to a result, with no nodes
 * or world. Each test starts from a bare input, changes the fields it is about and compares sizes
 * and positions worked out by hand. The window size is settled first from the maximum, the bars
 * and an optional ideal content size; bar elements and tabs are then placed inside it. The tab row
 * is also tested on its own, over label widths that fit and ones that don't.
 */
#include "ui/modal_layout.hpp"

#include <gtest/gtest.h>

#include "ui/uitheme.hpp"

namespace oblar::modal {
namespace {

// Distinct values, so that a metric used in the wrong place shows.
constexpr LayoutMetrics kMetrics{
    .padding = 6, .border = 2, .topBarPadding = 3, .bottomBarPadding = 4, .tabSpace = 5};
constexpr Vec2 kClose{30, 30};

// The close button has a size but is not shown. Its 30 points still count towards the minimum
// width, though not towards the top bar's height.
LayoutInput bare(double maxWidth = 400, double maxHeight = 300) {
  LayoutInput in;
  in.metrics = kMetrics;
  in.maxWidth = maxWidth;
  in.maxHeight = maxHeight;
  in.closeButton = kClose;
  in.closeButtonShown = false;
  return in;
}

// Builds an ideal-size callback with a fixed answer that can also record each size it is offered.
// The vector is not owned and must outlive the callback.
auto answering(std::optional<Vec2> answer, std::vector<Vec2>* offered = nullptr) {
  return [answer, offered](Vec2 size) {
    if (offered) offered->push_back(size);
    return answer;
  };
}

TEST(ModalLayout, MetricsComeFromTheTheme) {
  const auto m = LayoutMetrics::of(Theme{});
  EXPECT_EQ(m.padding, 6);
  EXPECT_EQ(m.border, 0);
  EXPECT_EQ(m.topBarPadding, 3);
  EXPECT_EQ(m.bottomBarPadding, 3);
  EXPECT_EQ(m.tabSpace, 3);
}

// `border` is the outer window size and `content` the area left inside it. The bar heights default
// to zero, for cases without bars.
struct SizeCase {
  const char* name;
  LayoutInput in;
  Vec2 border, content, contentPos;
  double topH = 0, bottomH = 0;
};

TEST(ModalLayout, SizesTheWindow) {
  auto withClose = bare();
  // The top bar is then 30 + 2 * 3 = 36 high, which the content loses: 284 - 36 = 248.
  withClose.closeButtonShown = true;
  auto tabs = withClose;
  // A tab band is 14 + 2 * 6 = 26 high and adds to the top bar: 36 + 26 = 62.
  tabs.tabs = {{{40, 14}, {10, 14}}, {{50, 14}, {10, 14}}};
  auto hiddenWide = bare(10, 10);
  // The least width is 100 + 24 = 124, which beats the maximum of 10. The height falls to the
  // frame alone, 2 * 2 + 2 * 6 = 16, leaving the content no height.
  hiddenWide.closeButton = {100, 30};
  auto tiny = bare(1, 1);
  tiny.metrics.border = 25;  // the frame 2b + 2p = 62 beats totalTop = 30 + 24
  auto wideBottom = bare(100);
  // The bottom groups need 200 + 150 + 24 = 374, so the window outgrows its maximum width of 100.
  // The bar takes 20 + 2 * 4 = 28 of the height.
  wideBottom.bottomLeft = {{200, 10}};
  wideBottom.bottomRight = {{150, 20}};
  auto shrink = bare();
  shrink.idealReducedContentSize = answering(Vec2{100, 50});
  auto grow = bare();
  // An ideal size is not held to the maximum: the window becomes 500 + 16 by 400 + 16.
  grow.idealReducedContentSize = answering(Vec2{500, 400});
  auto same = bare();
  same.idealReducedContentSize = answering(Vec2{384, 284});
  auto none = bare();
  none.idealReducedContentSize = answering(std::nullopt);
  auto belowTop = bare();
  // The minimum applies to the content width here, not the window width: 20 is raised to 30 + 24 =
  // 54, and the frame of 16 comes on top, giving 70.
  belowTop.idealReducedContentSize = answering(Vec2{20, 50});
  auto belowBottom = wideBottom;
  belowBottom.idealReducedContentSize = answering(Vec2{20, 50});

  // Bare: border 400x300, background 396x296, content 384x284 at (p, b + p).
  const SizeCase cases[] = {
      {"bare content", bare(), {400, 300}, {384, 284}, {6, 8}},
      {"close button shown", withClose, {400, 300}, {384, 248}, {6, 8}, 36},
      {"tabs add their label band", tabs, {400, 300}, {384, 222}, {6, 8}, 62},
      {"hidden close button still widens", hiddenWide, {124, 16}, {108, 0}, {6, 8}},
      {"never below the frame", tiny, {62, 62}, {0, 0}, {6, 31}},
      {"bottom bar widens beyond the maximum", wideBottom, {374, 300}, {358, 256}, {6, 36}, 0, 28},
      {"ideal size shrinks", shrink, {116, 66}, {100, 50}, {6, 8}},
      {"ideal size grows", grow, {516, 416}, {500, 400}, {6, 8}},
      {"ideal size equal to the offer", same, {400, 300}, {384, 284}, {6, 8}},
      {"ideal size unanswered", none, {400, 300}, {384, 284}, {6, 8}},
      {"ideal width raised to totalTop", belowTop, {70, 66}, {54, 50}, {6, 8}},
      {"ideal width raised to totalBottom", belowBottom, {390, 94}, {374, 50}, {6, 36}, 0, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = layoutWindow(c.in);
    EXPECT_EQ(out.border, c.border);
    const double b = c.in.metrics.border;
    // These relations hold for every case, so they are derived from the expected border instead of
    // being listed in the table.
    EXPECT_EQ(out.background, c.border - Vec2(2 * b, 2 * b));
    EXPECT_EQ(out.shadow, Vec2(c.border.x - 12, 6));
    EXPECT_EQ(out.content, c.content);
    EXPECT_EQ(out.contentPos, c.contentPos);
    EXPECT_EQ(out.topBarHeight, c.topH);
    EXPECT_EQ(out.bottomBarHeight, c.bottomH);
    EXPECT_EQ(out.topBarWidth, out.background.x);
    EXPECT_EQ(out.topBarY, out.background.y - c.topH);
  }
}

TEST(ModalLayout, AsksTheIdealSizeWithTheContentSizeAboutToBeApplied) {
  auto in = bare();
  in.closeButtonShown = true;
  std::vector<Vec2> offered;
  in.idealReducedContentSize = answering(std::nullopt, &offered);
  layoutWindow(in);
  // The single entry also shows that the callback is asked just once per layout, after the top
  // bar's 36 points have been taken off.
  EXPECT_EQ(offered, (std::vector<Vec2>{{384, 248}}));
}

TEST(ModalLayout, BottomBarOrder) {
  // The tallest element sets the bar height, 30 + 2 * 4 = 38, and the others are centred in it:
  // (38 - 20) / 2 = 9. Left elements run from x = 4 with gaps of 6. The centre group is 40 + 6 +
  // 20 = 66 wide and starts at (296 - 66) / 2 = 115. Right elements run inwards from the edge: 296
  // - 4 - 60 = 232, then 232 - 6 - 20 = 206.
  auto in = bare(300);
  in.bottomLeft = {{50, 20}, {30, 10}};
  in.bottomCenter = {{40, 10}, {20, 10}};
  in.bottomRight = {{60, 20}, {20, 30}};  // the first is the rightmost
  const auto out = layoutWindow(in);
  EXPECT_EQ(out.bottomBarHeight, 38);
  EXPECT_EQ(out.bottomBarWidth, 296);
  EXPECT_EQ(out.bottomLeft, (std::vector<Vec2>{{4, 9}, {60, 14}}));
  EXPECT_EQ(out.bottomCenter, (std::vector<Vec2>{{115, 14}, {161, 14}}));
  EXPECT_EQ(out.bottomRight, (std::vector<Vec2>{{232, 9}, {206, 4}}));
  EXPECT_EQ(out.contentPos.y, 2 + 6 + 38);
  EXPECT_FALSE(layoutWindow(bare()).bottomBarWidth);
}

TEST(ModalLayout, TopGroupsCentreOnTheCloseButtonUnlessTaller) {
  auto in = bare(300);
  in.closeButtonShown = true;
  // The second element is taller than the close button, so it hangs from the top padding; the
  // shorter ones share the button's middle line at 38.
  in.topLeft = {{20, 10}, {40, 50}};
  in.topCenter = {{60, 20}};
  const auto out = layoutWindow(in);
  // topH = 50 + 2 tp; the close button sits tp from the top-right corner.
  EXPECT_EQ(out.topBarHeight, 56);
  EXPECT_EQ(out.closeButtonPos, Vec2(296 - 30 - 3, 56 - 30 - 3));
  const double middle = 23 + 15;
  EXPECT_EQ(out.topLeft, (std::vector<Vec2>{{3, middle - 5}, {29, 56 - 50 - 3}}));
  EXPECT_EQ(out.topCenter, (std::vector<Vec2>{{(296 - 60) / 2.0, middle - 10}}));

  // Without the button there is no line to centre on, so each element is placed 3 below the top
  // edge, whatever its height.
  in.closeButtonShown = false;
  const auto bare = layoutWindow(in);
  EXPECT_EQ(bare.topBarHeight, 56);
  EXPECT_EQ(bare.topLeft, (std::vector<Vec2>{{3, 56 - 10 - 3}, {29, 3}}));
  EXPECT_EQ(bare.topCenter, (std::vector<Vec2>{{118, 56 - 20 - 3}}));
}

TEST(ModalLayout, TheTabRowSpansTheWindowWidth) {
  auto in = bare(300);
  in.tabs = {{{40, 14}, {10, 12}}, {{50, 14}, {10, 12}}};
  in.selectedTab = 1;
  // The row divides the full 300, not the 296 inside the border: (300 - 5) / 2 = 147.5 per tab.
  const auto out = layoutWindow(in);
  ASSERT_EQ(out.tabs.size(), 2u);
  EXPECT_EQ(out.tabs[1].pos, Vec2(152.5, 0));
  EXPECT_EQ(out.tabs[1].size, Vec2(147.5, 26));
  EXPECT_TRUE(out.tabs[1].selected);
}

struct TabCase {
  const char* name;
  double width;
  std::vector<double> labels;
  std::size_t selected;
  std::vector<double> widths;
  std::vector<bool> showsLabel;
};

// While each label plus 12 fits an equal share, the tabs are equal and show their labels.
// Otherwise the selected tab gets the widest label's width, even if its own is shorter, and the
// others split the rest and show their short text: (300 - 212 - 2 * 5) / 2 = 39. That share stops
// at zero, and a selected tab may exceed the row.
TEST(ModalLayout, TabRowFitting) {
  const TabCase cases[] = {
      {"labels fit: equal shares",
       300,
       {40, 50, 60},
       0,
       {290 / 3.0, 290 / 3.0, 290 / 3.0},
       {true, true, true}},
      {"a label exactly at the share fits", 110, {40.5, 40.5}, 1, {52.5, 52.5}, {true, true}},
      {"one too wide: selected takes the widest", 300, {40, 200, 60}, 0, {212, 39, 39}, {true, false, false}},
      {"selected elsewhere", 300, {40, 200, 60}, 2, {39, 39, 212}, {false, false, true}},
      {"no room left for the others", 100, {40, 200, 60}, 1, {0, 212, 0}, {false, true, false}},
      {"a single tab too wide", 50, {100}, 0, {112}, {true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TabMeasure> tabs;
    for (double w : c.labels) tabs.push_back({{w, 14}, {8, 10}});
    const auto row = layoutTabRow(c.width, tabs, c.selected, 6, 5);
    ASSERT_EQ(row.size(), c.labels.size());
    double x = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_DOUBLE_EQ(row[i].size.x, c.widths[i]);
      EXPECT_EQ(row[i].showsLabel, c.showsLabel[i]);
      EXPECT_EQ(row[i].selected, i == c.selected);
      const Vec2 text = row[i].showsLabel ? tabs[i].label : tabs[i].shortText;
      EXPECT_EQ(row[i].size.y, text.y + 12);
      EXPECT_DOUBLE_EQ(row[i].textPos.x, (row[i].size.x - text.x) / 2);
      EXPECT_EQ(row[i].textPos.y, 6);
      EXPECT_DOUBLE_EQ(row[i].pos.x, x);
      EXPECT_EQ(row[i].pos.y, 0);
      // The gap follows a tab of zero width too, so the positions still advance by 5.
      x += row[i].size.x + 5;
    }
  }
  EXPECT_TRUE(layoutTabRow(300, {}, 0, 6, 5).empty());
}

}  // namespace
}  // namespace oblar::modal
