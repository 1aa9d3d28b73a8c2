/*
 * Checks the item grid from its pure rules up to whole grids fed by HTTP answers and item loads. A
 * config picks the query, the answer becomes entries, and the current page's entries fill a fixed
 * set of reused cells, one after the other on timers. Size decides how many cells there are, so a
 * relayout also moves the page. Tests control time with run() and frame(), and finish requests and
 * loads by hand, which lets them produce late, failed and out-of-order results. Grids made by the
 * fixture depend on its text metric, as the search bar's height enters the layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/item_grid.hpp"
#include "platform/render_png.hpp"
#include "platform/scene_object.hpp"
#include "tests/content/content_fixture.hpp"

namespace oblar::testing {
namespace {

using namespace item_grid;

// --- Rules -------------------------------------------------------------------------------

TEST(ItemGridRules, LayoutTable) {
  // Cells are square with whole sizes. First row: three gaps of 6 leave 600 - 18 = 582 for 4
  // columns, so 145 each and a width of 4 * 145 + 18 = 598. The height is 2 * 145 + 6 for the
  // cells plus 6 + 30 for the bar, 332; without a bar it is 296.
  struct Case {
    double w, h;
    std::optional<double> bar;
    int columns, rows;
    double cell, gridW, gridH;
  };
  const Case cases[] = {
      {600, 400, 30, 4, 2, 145, 598, 332},
      // 7 columns of 137 leave one row: two rows of smaller cells, beyond 7 columns.
      {1000, 200, 30, 11, 2, 79, 929, 200},
      {200, 400, 30, 2, 3, 97, 200, 339},
      {600, 500, 30, 4, 3, 145, 598, 483},
      {600, 400, std::nullopt, 4, 2, 145, 598, 296},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    auto l = layoutGrid(c.w, c.h, 6, c.bar);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->columns, c.columns);
    EXPECT_EQ(l->rows, c.rows);
    EXPECT_EQ(l->cellSize, c.cell);
    EXPECT_EQ(l->width, c.gridW);
    EXPECT_EQ(l->height, c.gridH);
  }
  // Either side below 50 gives no layout. NaN has to be refused as well, although it compares
  // false with any limit.
  EXPECT_FALSE(layoutGrid(49, 400, 6, 30));
  EXPECT_FALSE(layoutGrid(400, 49.5, 6, 30));
  EXPECT_FALSE(layoutGrid(400, 50, 6, 60)) << "no room for a cell below the search row";
  EXPECT_FALSE(layoutGrid(NAN, 400, 6, 30));
}

TEST(ItemGridRules, PagingAndCellPlaces) {
  // Page counts round up, and no entries or no cells give 0 pages instead of a division by zero.
  EXPECT_EQ(pageCount(17, 8), 3);
  EXPECT_EQ(pageCount(16, 8), 2);
  EXPECT_EQ(pageCount(0, 8), 0);
  EXPECT_EQ(pageCount(5, 0), 0);
  // Entry numbers and pages both start at 1: with 12 cells a page, entry 17 falls on page 2.
  EXPECT_EQ(pageOf(17, 12), 2);
  EXPECT_EQ(pageOf(1, 8), 1);
  EXPECT_EQ(pageOf(9, 8), 2);
  // One step is a cell plus a gap, 145 + 6 = 151. Cell 4 is three steps to the right, at 453; cell
  // 5 starts the lower row, at y 0.
  GridLayout l{4, 2, 145, 598, 332};
  EXPECT_EQ(cellPosition(1, l, 6), Vec2(0, 151));  // row 1 is the top row
  EXPECT_EQ(cellPosition(4, l, 6), Vec2(453, 151));
  EXPECT_EQ(cellPosition(5, l, 6), Vec2(0, 0));
}

TEST(ItemGridRules, NamesCountsAndLabels) {
  // Each underscore becomes a space, even doubled or leading ones, and each word gets a capital.
  // The accented name makes sure that multi-byte letters come through whole.
  const std::pair<const char*, const char*> names[] = {
      {"my_cool_hat", "My Cool Hat"}, {"hat_2", "Hat 2"}, {"a__b", "A  B"}, {"_x", " X"},
      {"", ""},                       {"Été_a", "Été A"}, {"zz", "Zz"},
  };
  for (auto [in, out] : names) EXPECT_EQ(prettifyName(in), out) << in;

  struct Count {
    std::optional<double> in, out;
  };
  // Counts round down. Negative, infinite and NaN values become absent, while 0 stays a real
  // count.
  const Count counts[] = {{3.7, 3}, {0, 0}, {-1, std::nullopt}, {INFINITY, std::nullopt},
                          {NAN, std::nullopt}, {std::nullopt, std::nullopt}};
  for (const auto& c : counts) EXPECT_EQ(count(c.in), c.out);

  EXPECT_EQ(itemLikesText(3.9), "❤️ 3");
  EXPECT_EQ(itemLikesText(0), "");
  EXPECT_EQ(itemLikesText(-4), "");
  auto wide = [](const std::string&) { return true; };
  auto narrow = [](const std::string&) { return false; };
  EXPECT_EQ(worldLikesText(2, 40, wide), "❤️ 2 👁 40");
  EXPECT_EQ(worldLikesText(2, std::nullopt, wide), "❤️ 2 👁 0");
  EXPECT_EQ(worldLikesText(2, 40, narrow), "❤️ 2");
  EXPECT_EQ(worldLikesText(0, 40, wide), "") << "views alone show no line";
  EXPECT_EQ(searchText("red hat"), "red+hat");
}

// --- The grid ----------------------------------------------------------------------------

std::string itemJson(int i, double likes = 0) {
  return "{\"id\":\"i" + std::to_string(i) + "\",\"repo\":\"ada\",\"name\":\"item_" + std::to_string(i) +
         "\",\"likes\":" + std::to_string(likes) + ",\"created\":\"2024-01-01T00:00:00Z\"}";
}
std::string itemsAnswer(int n, int from = 1) {
  std::string s = "{\"results\":[";
  for (int i = from; i < from + n; ++i) s += (i > from ? "," : "") + itemJson(i);
  return s + "]}";
}
std::vector<GridEntryPtr> itemEntries(int n) {
  std::vector<GridEntryPtr> out;
  // Numbered from 1, so "item_17" is also the 17th entry in the paging tests.
  for (int i = 1; i <= n; ++i) {
    ItemRecord r;
    r.id = "i" + std::to_string(i);
    r.repo = "ada";
    r.name = "item_" + std::to_string(i);
    out.push_back(std::make_shared<GridEntry>(GridEntry{"item", r, std::nullopt, std::nullopt}));
  }
  return out;
}
ByteData smallPng() {
  // A small but real PNG, so the thumbnail test goes through actual decoding.
  RgbaImage img(2, 2);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) img.set(x, y, RgbaColor(10, 200, 10));
  return encodePng(img);
}

// The fixed metric with lines of 0.875 em: a 16-point text input is 30 points high.
struct ShortLines : TextMetric {
  FixedTextMetric fixed;
  // Widths stay those of the fixed metric; only the line height changes, to 16 * 0.875 = 14 for a
  // 16-point text.
  double advance(char32_t c, double size) const override { return fixed.advance(c, size); }
  double lineHeight(double size) const override { return size * 0.875; }
};

struct ItemGridTest : ::testing::Test, ContentFixture {
  // Set before any test creates a grid, so the search bar is measured at 30 points and the sizes
  // match those in the layout table.
  ItemGridTest() { world.text().metric = std::make_shared<ShortLines>(); }
  ItemGridModule& module = world.require<ItemGridModule>();
  std::vector<std::pair<int, int>> paginations;

  ItemGridPtr make(ItemGridConfig config = {}, Vec2 size = {600, 400}) {
    auto grid = module.create(config);
    // Attached after creation, so the log starts with the layout made here. The refresh lays out
    // at once instead of leaving it to a later frame.
    grid->onPaginationChange = [this](int page, int n) { paginations.emplace_back(page, n); };
    grid->node()->setWidth(size.x);
    grid->node()->setHeight(size.y);
    grid->refresh();
    return grid;
  }
  int visibleCells(const ItemGrid& g) {
    int n = 0;
    // Cells without an entry are hidden, not removed, so cells().size() would not tell how full a
    // page is.
    for (const auto& c : g.cells()) n += c->frame->isVisible() ? 1 : 0;
    return n;
  }
  std::string lastPath() { return path(http->lastSent()); }
};

TEST_F(ItemGridTest, LaysOutWithTheSearchRowAndPagesLocally) {
  auto grid = make();
  ASSERT_TRUE(grid->searchBar());
  EXPECT_EQ(grid->searchBar()->Height(), 30);
  // The node shrinks from 600 x 400 to what the cells need. The bar then sits at the top, 332 - 30
  // = 302, and the button at the right, 598 - 30 = 568.
  EXPECT_EQ(grid->node()->size(), Vec2(598, 332));
  EXPECT_EQ(grid->cellSize(), 145);
  ASSERT_EQ(grid->cells().size(), 8u);
  EXPECT_EQ(grid->cells()[0]->frame->pos().x, 0);
  EXPECT_EQ(grid->cells()[0]->frame->pos().y, 151);
  EXPECT_EQ(grid->searchBar()->pos().y, 302);
  EXPECT_EQ(grid->searchButton()->pos().x, 568);

  grid->setGridEntries(itemEntries(17));
  EXPECT_EQ(grid->nbPages(), 3);
  EXPECT_EQ(paginations.back(), std::make_pair(1, 3));
  // Page 3 of 17 entries starts at (3 - 1) * 8 + 1 = 17 and holds just that one. Page numbers out
  // of range are clamped, 0 to the first and 99 to the last page.
  grid->setPage(3);
  EXPECT_EQ(grid->page(), 3);
  EXPECT_EQ(visibleCells(*grid), 1);
  grid->setPage(0);
  EXPECT_EQ(grid->page(), 1);
  EXPECT_EQ(visibleCells(*grid), 8);
  grid->setPage(99);
  EXPECT_EQ(grid->page(), 3);
  EXPECT_EQ(grid->firstPageCell(), 17);

  // A layout of 12 cells keeps entry 17 on screen: page 2 (entries 13 to 24).
  grid->node()->setHeight(500);
  grid->refresh();
  // The fitted width of 598 still gives 4 columns of 145, now in 3 rows. Keeping page number 3
  // would show entries from 25 on, of which there are none.
  EXPECT_EQ(grid->nbCells(), 12);
  EXPECT_EQ(grid->page(), 2);
  EXPECT_EQ(visibleCells(*grid), 5);
  EXPECT_EQ(paginations.back(), std::make_pair(2, 2));

  // An empty list is announced as page 1 of 0, and no cell from the former entries may stay
  // visible.
  grid->setGridEntries({});
  EXPECT_EQ(visibleCells(*grid), 0);
  EXPECT_EQ(paginations.back(), std::make_pair(1, 0));
  EXPECT_EQ(grid->page(), 1);
}

TEST_F(ItemGridTest, SmallGridsBuildNoCell) {
  auto grid = make({}, {49, 400});
  EXPECT_TRUE(grid->cells().empty());
  EXPECT_FALSE(grid->cellSize());
  auto low = make({.searchBar = false}, {1000, 200});
  // Two rows in 200 give cells of (200 - 6) / 2 = 97, and nine of them fit into 1000. The bar and
  // its gap take 36, which leaves 79 a cell and room for 11.
  EXPECT_EQ(low->columns(), 9);
  EXPECT_EQ(low->cellSize(), 97);
  auto barred = make({}, {1000, 200});
  EXPECT_EQ(barred->columns(), 11);
  EXPECT_EQ(barred->cellSize(), 79);
  EXPECT_EQ(barred->node()->size(), Vec2(929, 200));
}

TEST_F(ItemGridTest, QueriesByType) {
  struct Case {
    ItemGridConfig config;
    const char* path;
  };
  std::vector<Case> cases = {
      {{.categories = std::vector<std::string>{"null"}}, "/itemdrafts?"},
      {{.type = "worlds", .repo = "ada"}, "/worlddrafts?"},
      {{.type = "worlds", .worldsFilter = "featured"}, "/worlds?category=featured"},
      {{.type = "worlds"}, "/worlds?category=recent"},
  };
  for (auto& c : cases) {
    const std::size_t before = http->sent().size();
    make(c.config);
    // Creating a grid must send exactly one request; the laying out done by make() must not send
    // another.
    ASSERT_EQ(http->sent().size(), before + 1) << c.path;
    // rfind at position 0 tests the start of the path only, so the order of the other parameters
    // stays open.
    EXPECT_EQ(lastPath().rfind(c.path, 0), 0u) << lastPath();
  }
  // The Gallery's first fetch.
  const std::string gallery = path(http->sent()[0]);
  for (const char* pair : {"minBlock=5", "category=null", "page=1", "perpage=250"}) {
    EXPECT_NE(gallery.find(pair), std::string::npos) << gallery;
  }
  EXPECT_EQ(gallery.find("search"), std::string::npos);
  EXPECT_NE(path(http->sent()[1]).find("repo=ada"), std::string::npos);

  const std::size_t before = http->sent().size();
  make({.type = "boxes"});
  EXPECT_EQ(http->sent().size(), before) << "another type fetches nothing";
}

TEST_F(ItemGridTest, SearchWaitsForTheLastKeyAndSurvivesARelayout) {
  auto grid = make({.categories = std::vector<std::string>{"hair"}});
  const std::size_t before = http->sent().size();
  // The wait is 0.3 s from the last key. The second text comes at 0.2 s, so at 0.4 s nothing has
  // been sent yet; at 0.55 s, 0.35 s after that key, exactly one request has gone out.
  grid->searchBar()->setText("red");
  run(0.2);
  grid->searchBar()->setText("red hat");  // restarts the wait
  EXPECT_EQ(grid->searchButton()->Text(), "X");
  run(0.2);
  // Rebuilding the layout must neither drop the waiting search nor start it early.
  grid->node()->setWidth(700);  // a relayout within the wait keeps the search timer
  grid->refresh();
  EXPECT_EQ(http->sent().size(), before);
  run(0.15);
  ASSERT_EQ(http->sent().size(), before + 1);
  EXPECT_EQ(grid->search(), "red+hat");
  // The query carries it through the client's encoding; the service reads "+" as a space.
  EXPECT_NE(lastPath().find("search=red%2Bhat"), std::string::npos) << lastPath();
  EXPECT_NE(lastPath().find("category=hair"), std::string::npos) << lastPath();

  // "X" empties the bar; 0.3 s later the unfiltered list is asked for.
  grid->searchButton()->release();
  EXPECT_EQ(grid->searchBar()->Text(), "");
  EXPECT_EQ(grid->searchButton()->Text(), "🔎");
  // Emptying the bar goes through the same wait as typing, so the request is not sent at the tap.
  run(0.35);
  ASSERT_EQ(http->sent().size(), before + 2);
  EXPECT_EQ(lastPath().find("search"), std::string::npos) << lastPath();
}

TEST_F(ItemGridTest, SearchTextIsEncodedAndCategoryDroppedWhenAsked) {
  auto grid = make({.type = "worlds", .worldsFilter = "featured", .ignoreCategoryOnSearch = true});
  grid->searchBar()->setText("a&b=c #1");
  run(0.35);
  // The category falls back to "recent" while a search is on. The space turns into "+" before
  // encoding and so arrives as %2B; the escaped "&", "=" and "#" cannot split the query.
  EXPECT_EQ(lastPath(), "/worlds?category=recent&search=a%26b%3Dc%2B%231");
}

TEST_F(ItemGridTest, OnlyTheLatestFetchApplies) {
  auto grid = make();
  grid->getItems();  // two fetches in flight
  ASSERT_EQ(http->pendingCount(), 2u);
  // Index 1 is the newer fetch, answered first. The older answer brings 9 entries and would
  // replace the 3 if it were applied on arrival.
  http->respond(1, 200, itemsAnswer(3));
  EXPECT_EQ(grid->entries().size(), 3u);
  http->respond(0, 200, itemsAnswer(9));  // the older answer, last
  EXPECT_EQ(grid->entries().size(), 3u);
}

TEST_F(ItemGridTest, FailedFetchPrintsAndStaysEmpty) {
  auto grid = make();
  http->respond(0, 500, "");
  EXPECT_TRUE(grid->entries().empty());
  ASSERT_FALSE(lines().empty());
  // The failure is printed to the console and not thrown, and the grid stays usable with no
  // entries.
  EXPECT_EQ(lines().back(), "Error: http status not 200");
}

TEST_F(ItemGridTest, FillsCellsOneAfterTheOtherAndOpensLoadedOnes) {
  storeItem("ada.item_1");
  auto grid = make();
  http->respond(0, 200,
                "{\"results\":[" + itemJson(1, 4) + "," + itemJson(2) + ",{\"id\":\"i3\",\"repo\":\"ada\",\"name\":"
                "\"item_3\",\"likes\":-2}]}");
  std::vector<std::string> opened;
  grid->onOpen = [&](ItemGrid&, const GridCellPtr& c) { opened.push_back(c->id.value_or("")); };
  frame();  // the first cell's timer (0 s)
  // The loads are spread over time: one after the first frame, and all three only 0.05 s later.
  EXPECT_EQ(items.pending.size(), 1u);
  run(0.05);
  ASSERT_EQ(items.pending.size(), 3u);
  EXPECT_TRUE(grid->cells()[0]->loadingCube->isVisible());

  // A release only ends the load; the frame after it is what lets the cells show the results.
  items.release("ada.item_1");  // stored
  items.release("ada.item_2");  // missing: a dark cell
  frame();
  const auto& first = grid->cells()[0];
  ASSERT_TRUE(first->item);
  EXPECT_TRUE(first->loaded);
  EXPECT_EQ(first->tName->Text(), "Item 1");
  EXPECT_EQ(first->nbLikes->Text(), "❤️ 4");
  EXPECT_EQ(first->itemFullName, "ada.item_1");
  EXPECT_FALSE(first->loadingCube->isVisible());
  EXPECT_EQ(first->item->Width(), 145);

  const auto& dark = grid->cells()[1];
  EXPECT_FALSE(dark->item);
  EXPECT_FALSE(dark->loaded);
  EXPECT_EQ(dark->tName->Text(), "");
  EXPECT_FALSE(dark->loadingCube->isVisible());

  // The dark cell is tapped first, so an open it should not have caused would show up in `opened`
  // ahead of "i1".
  dark->frame->press();
  dark->frame->release();
  first->frame->press();
  EXPECT_EQ(first->frame->Color(), theme.gridCellColorPressed);
  first->frame->release();
  EXPECT_EQ(first->frame->Color(), theme.gridCellColor);
  EXPECT_EQ(opened, std::vector<std::string>{"i1"});

  storeItem("ada.item_3");
  items.release("ada.item_3");
  frame();
  EXPECT_EQ(grid->cells()[2]->likes, std::nullopt) << "a negative count is absent";
  EXPECT_EQ(grid->cells()[2]->nbLikes->Text(), "");
  EXPECT_TRUE(lines().empty() || lines().back().find("Error") == std::string::npos);
}

TEST_F(ItemGridTest, DamagedItemFileLeavesADarkCell) {
  auto grid = make();
  grid->setGridEntries(itemEntries(1));
  frame();
  // The load itself succeeds here but its bytes form no item; the cell must end up like one whose
  // item is missing.
  items.releaseWith("ada.item_1", ByteData{'O', 'B', 'V', 'X', 0, 1});
  frame();
  EXPECT_FALSE(grid->cells()[0]->item);
  EXPECT_FALSE(grid->cells()[0]->loaded);
}

TEST_F(ItemGridTest, SpinsPreviewsAndCirclesLoadingSquares) {
  storeItem("ada.item_1");
  auto grid = make();
  grid->setGridEntries(itemEntries(2));
  frame();
  // One frame for each cell, so that both loads have started before the first is released.
  frame();
  items.release("ada.item_1");
  run(0.5);
  const auto& spun = grid->cells()[0]->item;
  ASSERT_TRUE(spun);
  const double y = spun->pivot()->localRotation().y;
  run(0.5);
  // One radian a second about y, with a steady tilt of -0.1 about x.
  EXPECT_NEAR(spun->pivot()->localRotation().y - y, 0.5, 1e-6);
  EXPECT_NEAR(spun->pivot()->localRotation().x, -0.1, 1e-9);

  // The second cell still loads: its square circles the middle, radius 20.
  const auto& square = grid->cells()[1]->loadingCube;
  ASSERT_TRUE(square->isVisible());
  const Vec3 p = square->pos();
  // The position is the square's corner: adding 5 gives its centre, and taking off half of 145
  // makes that relative to the middle of the cell.
  const double cx = p.x + 5 - 145 / 2.0;
  const double cy = p.y + 5 - 145 / 2.0;
  EXPECT_NEAR(std::hypot(cx, cy), 20, 1e-6);
}

TEST_F(ItemGridTest, WorldCellsShowIconLikesAndThumbnails) {
  auto grid = make({.type = "worlds"});
  http->respond(0, 200,
                R"({"worlds":[{"id":"w1","title":"Sky","likes":3,"views":40},)"
                R"({"id":"w2","title":"Ground","likes":0,"views":99},{"id":"w3","title":"Bad","likes":1}]})");
  grid->onOpen = [](ItemGrid&, const GridCellPtr&) {};
  run(0.1);
  const auto& sky = grid->cells()[0];
  EXPECT_TRUE(sky->loaded) << "a world cell opens before its thumbnail";
  ASSERT_TRUE(sky->item) << "the world icon";
  EXPECT_EQ(sky->tName->Text(), "Sky");
  EXPECT_EQ(sky->nbLikes->Text(), "❤️ 3 👁 40");
  EXPECT_EQ(grid->cells()[1]->nbLikes->Text(), "");
  EXPECT_FALSE(sky->loadingCube);

  // Three outcomes side by side: a real image, an error status, and a success whose body cannot be
  // decoded. Only the first may replace the icon.
  const ByteData png = smallPng();
  ASSERT_TRUE(answer("/world-thumbnail/w1", 200, std::string(png.begin(), png.end())));
  ASSERT_TRUE(answer("/world-thumbnail/w2", 400, ""));
  ASSERT_TRUE(answer("/world-thumbnail/w3", 200, "not an image"));
  EXPECT_FALSE(sky->item);
  EXPECT_TRUE(sky->thumbnail);
  EXPECT_EQ(sky->frame->Color(), RgbaColor::white());
  // The entry keeps the thumbnail as well as the cell, because cells are refilled with other
  // entries when the page changes.
  EXPECT_TRUE(grid->entries()[0]->thumbnail);
  EXPECT_TRUE(grid->cells()[1]->item) << "no thumbnail: the icon stays";
  EXPECT_TRUE(grid->cells()[2]->item) << "undecodable bytes: the icon stays";
  EXPECT_FALSE(grid->cells()[2]->thumbnail);
  EXPECT_EQ(grid->cells()[2]->frame->Color(), theme.gridCellColor);

  sky->frame->press();
  EXPECT_EQ(sky->frame->Color(), RgbaColor::white()) << "a thumbnail cell keeps its colour";

  // A refill shows the kept thumbnail's cell without icon and asks again.
  grid->setPage(1);
  run(0.1);
  EXPECT_FALSE(grid->cells()[0]->item);
  // The kept picture decides what is shown at first, but the refill still sends a new request for
  // it.
  EXPECT_GE(pendingIndex("/world-thumbnail/w1"), 0);
}

TEST_F(ItemGridTest, LikesLineTooWideShowsLikesAlone) {
  auto grid = make({.type = "worlds"}, {200, 400});
  // Both numbers are long, so the full line cannot fit a cell of 97; the likes alone are shown
  // even if they are wide themselves. The views also go beyond 32 bits.
  http->respond(0, 200, R"({"worlds":[{"id":"w1","title":"Sky","likes":123456,"views":9876543210}]})");
  run(0.1);
  EXPECT_EQ(grid->cells()[0]->nbLikes->Text(), "❤️ 123456");
}

TEST_F(ItemGridTest, LateAnswersAfterRemovalChangeNothing) {
  storeItem("ada.item_1");
  auto grid = make();
  grid->getItems();
  http->respond(0, 200, itemsAnswer(1));
  frame();
  grid->node()->remove();
  EXPECT_TRUE(grid->removed());
  EXPECT_EQ(http->pendingCount(), 0u) << "removal cancels the kept requests";
  items.release("ada.item_1");
  run(0.5);
  // A removed grid ignores calls.
  const std::size_t sent = http->sent().size();
  // Each of these calls could send a request or rebuild cells on a living grid; the unchanged
  // count shows that a removed one does neither visibly.
  grid->getItems();
  grid->setCategories(std::vector<std::string>{"hair"});
  grid->setWorldsFilter("featured");
  grid->setPage(2);
  grid->refresh();
  EXPECT_EQ(http->sent().size(), sent);
  EXPECT_TRUE(grid->cells().front()->removed());
}

TEST_F(ItemGridTest, DelayedFirstFetchAndCancellations) {
  auto grid = make({.fetchDelay = 0.22});
  EXPECT_TRUE(http->sent().empty());
  // Just past the delay of 0.22 s, so the single request is the delayed first fetch.
  run(0.25);
  ASSERT_EQ(http->sent().size(), 1u);
  grid->setWorldsFilter("featured");  // cancels the pending fetch
  EXPECT_EQ(http->pendingCount(), 1u);

  auto gone = make({.fetchDelay = 0.22});
  gone->node()->remove();
  const std::size_t sent = http->sent().size();
  // Runs beyond the delay, so a timer still tied to the removed grid would have sent its request
  // by now.
  run(0.3);
  EXPECT_EQ(http->sent().size(), sent) << "the delayed fetch checks that the grid exists";
}

TEST_F(ItemGridTest, RefusedArguments) {
  try {
    module.create({.repo = ""});
    // Reached only if nothing was thrown, so accepting the empty repo fails the test. The exact
    // message is compared because it is what a script's author gets to read.
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "item_grid:create(config): config.repo must be a non-empty string, or nil");
  }
  auto grid = make();
  try {
    grid->setWorldsFilter(std::nullopt);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "item_grid:setWorldsFilter(filter): filter should be a string");
  }
}

TEST_F(ItemGridTest, GridLivesAsLongAsItsNode) {
  std::weak_ptr<ItemGrid> weak;
  {
    auto grid = make();
    weak = grid;
  }
  EXPECT_FALSE(weak.expired());
  // The pointer from lock() lasts until the end of this statement, so the grid can be gone by the
  // next check; keeping it in a variable would hold the grid alive.
  weak.lock()->node()->remove();
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace oblar::testing
