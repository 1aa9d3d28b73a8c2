/*
 * Checks the server list at two levels: plain functions that turn a record into text and a height
 * into pages, and a live list fed with canned HTTP answers. In the fixture tests create() sends
 * the request, layout() gives the frame a height, answer() delivers JSON and frame() runs before
 * the rows are read. release() plays a button press, and joins end up in the platform's launch
 * service, where the tests read them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "content/server_list.hpp"
#include "platform/world_services.hpp"
#include "tests/content/content_fixture.hpp"

namespace oblar::testing {
namespace {

using namespace server_list;

// A mark counts when no letter touches it, whatever its case: "bus" and "users" give no US mark,
// while "sg2" still gives SG. US wins over SG wherever it stands, so "sg-us" is US although sg
// comes first.
TEST(ServerListRules, RegionMarks) {
  const std::pair<const char*, const char*> cases[] = {
      {"us-1:10.0.0.1:4242", kUS},   {"sg-1.example.org", kSG},  {"eu-1", kOther},
      {"australia-1", kOther},       {"us-sg", kUS},             {"sg-us", kUS},
      {"US-east", kUS},              {"users.example.org", kOther}, {"", kOther},
      {"127.0.0.1:21001", kOther},   {"x.sg", kSG},              {"bus-sg2", kSG},
  };
  for (auto [address, mark] : cases) EXPECT_EQ(regionMark(address), mark) << address;
}

// A missing count or flag means no text at all, but a missing address costs just the mark and
// leaves the trailing space. Counts are cut, not rounded (3.9 becomes 3), and negative or
// non-finite ones become 0.
TEST(ServerListRules, RowTexts) {
  struct Case {
    ServerRecord server;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {{"us-1:a", 3, 16, false}, "3/16 🇺"},
      {{"eu-1:a", 3.9, 16.2, true}, "3/16 🇪 - DEV 🏗"},
      {{"sg-1:a", -2, NAN, false}, "0/0 🇸"},
      {{"sg-1:a", INFINITY, 8, false}, "0/8 🇸"},
      {{std::nullopt, 1, 2, false}, "1/2 "},
      {{"us-1:a", std::nullopt, 16, false}, std::nullopt},
      {{"us-1:a", 1, std::nullopt, false}, std::nullopt},
      {{"us-1:a", 1, 16, std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rowText(c.server), c.text) << c.text.value_or("(none)");
}

TEST(ServerListRules, FittingAndPaging) {
  // c = 40, p = 6: n (c + p) - p <= h.
  EXPECT_EQ(maxLines(40, 40, 6), 1);
  // Two rows need 2 * (40 + 6) - 6 = 86, so 85 still holds one.
  EXPECT_EQ(maxLines(85, 40, 6), 1);
  EXPECT_EQ(maxLines(86, 40, 6), 2);
  EXPECT_EQ(maxLines(39, 40, 6), 0);
  EXPECT_EQ(maxLines(-100, 40, 6), 0);
  EXPECT_EQ(maxLines(NAN, 40, 6), 0);
  // At the exact height for n rows, (h + p) / (c + p) can come out a hair under n in floating
  // point; a bare floor would then lose a row.
  for (int n = 1; n <= 12; ++n) {
    const double c = 30.5, p = 6.1;
    EXPECT_EQ(maxLines(n * (c + p) - p, c, p), n) << "the ideal height of " << n << " rows";
  }
  // Arguments are the wanted row, the rows per page and the server count, with rows counted from
  // 1. Pages of five start at rows 1, 6 and 11; a row that starts no page or lies past the count
  // falls back to 1.
  EXPECT_EQ(firstRow(6, 5, 6), 6);
  EXPECT_EQ(firstRow(7, 5, 6), 1) << "not the start of a page";
  EXPECT_EQ(firstRow(11, 5, 6), 1) << "past the last server";
  EXPECT_EQ(firstRow(3, 1, 6), 3) << "one row a page: every row starts a page";
  EXPECT_EQ(pageCount(5, 5), 1);
  EXPECT_EQ(pageCount(6, 5), 2);
  EXPECT_EQ(pageCount(0, 5), 1);
}

struct ServerListTest : ::testing::Test, ContentFixture {
  ServerListModule& module = world.require<ServerListModule>(access());

  ServerListPtr create(const std::string& worldID = "w1") {
    return module.create({.title = "Sky", .worldID = worldID});
  }
  // Row i (from 0) has i players and an address ending in i + 1, so a row's text tells which
  // server it shows.
  static std::string serversJson(int n, bool dev = false) {
    std::string s = R"({"servers":[)";
    for (int i = 0; i < n; ++i) {
      if (i) s += ",";
      s += R"({"address":"us-1:10.0.0.)" + std::to_string(i + 1) + R"(:4242","players":)" + std::to_string(i) +
           R"(,"max-players":16)" + (dev ? R"(,"dev-mode":true)" : "") + "}";
    }
    return s + "]}";
  }
  // Lays the list out at a height for `rows` rows.
  void layout(ServerList& list, int rows) {
    const auto [c, n] = list.getCellHeightAndMaxLines(0);
    (void)n;
    const double p = theme.padding;
    auto f = list.frame();
    f->setWidth(400);
    // The rows need rows * (c + p) - p; the extra 1 keeps rounding from losing the last row and is
    // too little to fit another.
    f->setHeight(rows * (c + p) - p + 1);
    f->parentDidResize(*f);
  }
  std::vector<std::string> rowTexts(const ServerList& list) {
    std::vector<std::string> out;
    for (const auto& r : list.rows()) out.push_back(r.text->Text());
    return out;
  }
  std::vector<LaunchRequest> launches() { return platform.launchService().requests(); }
};

TEST_F(ServerListTest, AsksForTheWorldsServersAndShowsThePageThatFits) {
  auto list = create();
  EXPECT_EQ(path(http->lastSent()), "/servers?worldID=w1&tag=");
  EXPECT_TRUE(list->loadingSquare()->isVisible());
  EXPECT_EQ(list->titleText()->Text(), "Sky's servers");
  EXPECT_EQ(list->refreshButton()->Text(), "🔁 Refresh");
  layout(*list, 5);
  ASSERT_TRUE(answer("/servers", 200, serversJson(5)));
  frame();
  EXPECT_FALSE(list->loadingSquare()->isVisible());
  EXPECT_EQ(list->rows().size(), 5u);
  EXPECT_EQ(list->displayedCells(), 5);
  EXPECT_EQ(list->pager()->label()->Text(), "1/1");
  EXPECT_EQ(rowTexts(*list)[3], "3/16 🇺");
  // Rows stand from the top, c apart plus the padding.
  const double c = list->rows()[0].frame->Height();
  const double top = list->frame()->Height();
  // pos() is the lower left corner and y grows upwards, hence the first row stands its own height
  // below the top.
  EXPECT_DOUBLE_EQ(list->rows()[0].frame->pos().y, top - c);
  EXPECT_DOUBLE_EQ(list->rows()[1].frame->pos().y, top - 2 * c - theme.padding);
  EXPECT_FALSE(list->noServerText()->isVisible());
}

TEST_F(ServerListTest, PagesOfRowsAndAResizeBackToPageOne) {
  auto list = create();
  layout(*list, 5);
  answer("/servers", 200, serversJson(6));
  frame();
  EXPECT_EQ(list->pager()->label()->Text(), "1/2");
  list->pager()->nextArrow()->release();
  EXPECT_EQ(list->pager()->label()->Text(), "2/2");
  ASSERT_EQ(list->rows().size(), 1u);
  EXPECT_EQ(rowTexts(*list)[0], "5/16 🇺");
  layout(*list, 4);
  EXPECT_EQ(list->pager()->label()->Text(), "1/2") << "every layout starts again from the first page";
  EXPECT_EQ(list->rows().size(), 4u);

  // One row a page: a page a server.
  layout(*list, 1);
  EXPECT_EQ(list->pager()->label()->Text(), "1/6");
  for (int k = 2; k <= 6; ++k) {
    list->pager()->nextArrow()->release();
    EXPECT_EQ(list->pager()->label()->Text(), std::to_string(k) + "/6");
    ASSERT_EQ(list->rows().size(), 1u);
    EXPECT_EQ(rowTexts(*list)[0], std::to_string(k - 1) + "/16 🇺");
  }
}

TEST_F(ServerListTest, RowMarksAndSkippedRecords) {
  auto list = create();
  layout(*list, 5);
  answer("/servers", 200,
         R"({"servers":[{"address":"sg-1:a:1","players":2,"max-players":8,"dev-mode":true},)"
         R"({"address":"eu-1:a:2"},{"players":1},{"address":"us-1:a:3","players":1,"max-players":4}]})");
  frame();
  // The web client fills omitted counts and flags, so every record with an address gets a row.
  EXPECT_EQ(rowTexts(*list), (std::vector<std::string>{"2/8 🇸 - DEV 🏗", "0/0 🇪", "1/0 ", "1/4 🇺"}));
  EXPECT_TRUE(list->rows()[0].join);
  EXPECT_FALSE(list->rows()[2].join) << "no address: nothing to join";
}

TEST_F(ServerListTest, JoinAndCreateOneAskThePlatform) {
  auto list = create("sky-1");
  layout(*list, 5);
  answer("/servers", 200, serversJson(2));
  frame();
  list->rows()[1].join->release();
  ASSERT_EQ(launches().size(), 1u);
  auto join = std::get<JoinWorldRequest>(launches()[0]);
  EXPECT_EQ(join.worldID, "sky-1");
  EXPECT_EQ(join.serverAddress, "us-1:10.0.0.2:4242");

  list->refreshButton()->release();
  answer("/servers", 200, R"({"servers":[]})");
  frame();
  EXPECT_TRUE(list->rows().empty());
  EXPECT_TRUE(list->noServerText()->isVisible());
  ASSERT_TRUE(list->createOneButton()->isVisible());
  EXPECT_EQ(list->createOneButton()->Text(), "Create one");
  list->createOneButton()->release();
  ASSERT_EQ(launches().size(), 2u);
  join = std::get<JoinWorldRequest>(launches()[1]);
  EXPECT_EQ(join.worldID, "sky-1");
  EXPECT_FALSE(join.serverAddress) << "a new server";
}

// The two refusals come at different moments: an address with a space gets a row without a join
// button when the answer is shown, while the bad world ID is refused when join is pressed.
TEST_F(ServerListTest, RefusedJoinsArePrintedAndRefusedAddressesGetNoJoin) {
  auto list = create("bad id");
  layout(*list, 5);
  answer("/servers", 200, R"({"servers":[{"address":"us-1:a b","players":1,"max-players":2},)"
                          R"({"address":"us-1:a:1","players":1,"max-players":2}]})");
  frame();
  ASSERT_EQ(list->rows().size(), 2u);
  EXPECT_FALSE(list->rows()[0].join);
  list->rows()[1].join->release();
  EXPECT_TRUE(launches().empty());
  EXPECT_EQ(world.console().last(), "❌ WorldServices:joinWorld - invalid world ID: bad id");
}

TEST_F(ServerListTest, RefreshCancelsThePendingAnswerAndFailuresShowNothing) {
  auto list = create();
  layout(*list, 5);
  list->refreshButton()->release();
  EXPECT_EQ(http->pendingCount(), 1u) << "the first request was cancelled";
  // A failure must not look like an empty list: neither the text nor the create button may appear,
  // since servers may well be running.
  answer("/servers", 500, "");
  frame();
  EXPECT_FALSE(list->loadingSquare()->isVisible());
  EXPECT_TRUE(list->rows().empty());
  EXPECT_FALSE(list->noServerText()->isVisible());
  EXPECT_FALSE(list->createOneButton()->isVisible());
}

TEST_F(ServerListTest, LoadingSquareCirclesAndLateAnswersAreDropped) {
  auto list = create();
  layout(*list, 5);
  frame();
  const Vec3 a = list->loadingSquare()->pos();
  run(0.2);
  const Vec3 b = list->loadingSquare()->pos();
  // Centre of the circle as seen by the square's lower left corner, so half the side is taken off
  // the middle of the 400 wide frame.
  const double cx = 200 - kLoadingSide / 2;
  const double cy = list->frame()->Height() / 2 - kLoadingSide / 2;
  EXPECT_NEAR(std::hypot(b.x - cx, b.y - cy), kLoadingRadius, 1e-6);
  EXPECT_NE(a, b);
  EXPECT_LT(b.y, cy) << "clockwise: down first from the right";

  // The test still holds the list after its frame is gone, so empty rows mean the answer was
  // dropped, not that the object died.
  list->frame()->remove();
  answer("/servers", 200, serversJson(3));
  frame();
  EXPECT_TRUE(list->rows().empty());
}

TEST_F(ServerListTest, IdealSizeIsCappedAndNeverNegative) {
  auto list = create();
  const auto [c, n] = list->getCellHeightAndMaxLines(0);
  EXPECT_EQ(n, 0);
  const double p = theme.padding;
  auto size = list->idealReducedContentSize(*list->node, 800, 900);
  ASSERT_TRUE(size);
  // Both sides are capped at 500, and the height then shrinks to whole rows so that no part of a
  // row is left over.
  const int rows = static_cast<int>(std::floor((500 + p) / (c + p)));
  EXPECT_EQ(*size, Vec2(500, rows * (c + p) - p));
  size = list->idealReducedContentSize(*list->node, 300, 10);
  // No row fits in 10, and the formula for zero rows would give -p; the height must stop at 0.
  EXPECT_EQ(*size, Vec2(300, 0));
}

}  // namespace
}  // namespace oblar::testing
