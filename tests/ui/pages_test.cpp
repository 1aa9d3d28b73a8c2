#include "ui/pages.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/horizontal_list.hpp"

namespace oblar {
namespace {

using pages::PagerState;

struct PagerRow {
  const char* name;
  int nbPages;
  int page;
  std::string label;
  bool previousEnabled;
  bool nextEnabled;
};

TEST(PagerState, ArrowsAndLabelFollowPageAndCount) {
  const PagerRow rows[] = {
      {"new pager", 1, 1, "1/1", false, false},
      {"first of five", 5, 1, "1/5", false, true},
      {"middle of five", 5, 2, "2/5", true, true},
      {"last page", 5, 5, "5/5", true, false},
      {"page beyond the count", 3, 7, "7/3", true, false},
      {"count below 1", 0, 1, "1/1", false, false},
      {"negative count and page 0", -3, 0, "1/1", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PagerState s;
    s.setNbPages(row.nbPages);
    s.setPage(row.page);
    EXPECT_EQ(s.label(), row.label);
    EXPECT_EQ(s.previousEnabled(), row.previousEnabled);
    EXPECT_EQ(s.nextEnabled(), row.nextEnabled);
  }
}

TEST(PagerState, ArrowMovesReportOnlyUnclampedPages) {
  PagerState s;
  EXPECT_EQ(s.label(), "1/1");
  s.setNbPages(5);
  EXPECT_EQ(s.next(), 2);
  EXPECT_EQ(s.label(), "2/5");
  EXPECT_EQ(s.previous(), 1);
  EXPECT_EQ(s.previous(), std::nullopt);
  EXPECT_EQ(s.page, 1);

  s.setPage(5);
  EXPECT_EQ(s.next(), std::nullopt);
  EXPECT_EQ(s.page, 5);

  s.setNbPages(3);
  s.setPage(7);
  EXPECT_EQ(s.previous(), 6);
  EXPECT_EQ(s.next(), std::nullopt);
  EXPECT_EQ(s.page, 3);
}

TEST(PagerState, SetNbPagesKeepsThePage) {
  PagerState s;
  s.setNbPages(10);
  s.setPage(8);
  s.setNbPages(2);
  EXPECT_EQ(s.page, 8);
  EXPECT_EQ(s.label(), "8/2");
}

TEST(PagerLayout, PartsStandPaddingApartCentredOnTheHeight) {
  const auto l = pages::layoutPager({30, 30}, {40, 20}, {30, 30}, 30, 6);
  EXPECT_EQ(l.previous, Vec2(0, 0));
  EXPECT_EQ(l.label, Vec2(36, 5));
  EXPECT_EQ(l.next, Vec2(82, 0));
}

TEST(HorizontalListLayout, ButtonsStandAGapApart) {
  const std::vector<double> widths{40, 50, 30};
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
  EXPECT_FALSE(resolveEntry(noAction, Config{}));

  Entry plain;
  plain.onRelease = action;
  auto bare = resolveEntry(plain, Config{});
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->text, "");
  EXPECT_FALSE(bare->color);
  EXPECT_TRUE(bare->tab.isNil());

  // A text colour alone leaves the theme's colours.
  Entry textColorOnly = plain;
  textColorOnly.textColor = RgbaColor(1, 2, 3);
  EXPECT_FALSE(resolveEntry(textColorOnly, Config{})->color);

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
  EXPECT_EQ(fromConfig->textColor, RgbaColor::white());
  EXPECT_EQ(fromConfig->tab, Value(1));
  EXPECT_EQ(fromConfig->tabParent, Value("parent"));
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

}  // namespace
}  // namespace oblar
