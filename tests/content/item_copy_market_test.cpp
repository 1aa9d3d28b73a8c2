// The copy-market panel: the upper block, pages of listed copies, resizes and edge sizes.
#include <gtest/gtest.h>

#include "content/item_copy_market.hpp"
#include "tests/content/content_fixture.hpp"

namespace oblar::testing {
namespace {

using namespace copy_market;

// Each test gets a panel with no size and no item. `pages` logs every (page, page count) pair the
// panel reports, so a test can check that a change was announced as well as stored.
struct CopyMarketTest : ::testing::Test, ContentFixture {
  ItemCopyMarketPtr market = world.require<ItemCopyMarketModule>(access()).create();
  std::vector<std::pair<int, int>> pages;

  CopyMarketTest() {
    market->onPaginationChange = [this](int page, int n) { pages.emplace_back(page, n); };
    storeItem("nova.lantern");
  }
  double blockHeight() const { return market->primaryBlock->height(); }
  // A panel height with room for `blocks` listing blocks (and a little more).
  double heightFor(int blocks) const {
    // The half block at the end keeps the result off a rounding edge: for 2 blocks, about 2.5
    // block heights remain below the titles, which rounds down to 2.
    const double p = theme.padding;
    const double upper = market->primaryTitle->Height() + 3 * p + blockHeight();
    return upper + market->secondaryTitle->Height() + 2 * p + blocks * blockHeight() + 0.5 * blockHeight();
  }
  void open(const std::string& item = R"({"item":{"id":"i1","repo":"nova","name":"lantern","currentSupply":12,)"
                                       R"("maxSupply":100,"listingPrice":25}})") {
    // setItem has to come first, as it sends the request that is answered next. A failed ASSERT
    // leaves only this helper, so the calling test would still go on.
    market->setItem("nova", "lantern", "i1");
    ASSERT_TRUE(answer("/items/i1", 200, item));
  }
  // As a modal does: the size, then parentDidResize.
  void resize(double w, double h) {
    auto n = market->node();
    n->setSize(Vec2(w, h));
    if (n->parentDidResize) n->parentDidResize(*n);
  }
  std::vector<bool> shown() const {
    std::vector<bool> out;
    for (const auto& b : market->blocks()) out.push_back(b->frame->isVisible());
    return out;
  }
};

TEST(CopyMarketRules, BlocksPagesAndTexts) {
  // Whole blocks that fit, capped by the number of listings: 100 / 40 gives 2 of 3 listings, while
  // a single listing gives 1. Too little or negative room gives 0.
  EXPECT_EQ(blocksPerPage(3, 100, 40), 2);
  EXPECT_EQ(blocksPerPage(1, 100, 40), 1);
  EXPECT_EQ(blocksPerPage(0, 100, 40), 0);
  EXPECT_EQ(blocksPerPage(3, 30, 40), 0);
  EXPECT_EQ(blocksPerPage(3, -5, 40), 0);
  // Pages round up, so 3 listings at 2 a page need a second, half-filled page.
  EXPECT_EQ(pageCount(3, 2), 2);
  EXPECT_EQ(pageCount(4, 2), 2);
  EXPECT_EQ(pageCount(0, 2), 0) << "no listings: no division by zero";
  EXPECT_EQ(pageCount(3, 0), 0) << "no room";
  EXPECT_EQ(supplyText(12, 100), "12/100");
  EXPECT_EQ(supplyText(std::nullopt, 100), "?/100");
  EXPECT_EQ(numberText(std::nullopt), "?");
  EXPECT_EQ(numberText(2.5), "2.5");
}

TEST_F(CopyMarketTest, NothingBeforeAnItem) {
  resize(400, heightFor(2));
  EXPECT_TRUE(market->blocks().empty());
  market->setPage(1);
  EXPECT_TRUE(pages.empty());
}

TEST_F(CopyMarketTest, TheUpperBlockShowsTheItemsListing) {
  resize(400, heightFor(3));
  open();
  const auto& b = *market->primaryBlock;
  EXPECT_EQ(b.name->Text(), "lantern");
  EXPECT_EQ(b.supply->Text(), "12/100");
  EXPECT_EQ(b.label->Text(), "Created by");
  EXPECT_EQ(b.person->Text(), "@nova");
  EXPECT_EQ(b.buyBtn->Text(), "25 💰");
  ASSERT_TRUE(items.release("nova.lantern"));
  world.step(0);
  EXPECT_TRUE(b.cachedShape) << "the preview arrived";
  // The answer in open() lists no copies, yet the panel holds three listings; the page counts in
  // the tests below rest on that number.
  EXPECT_EQ(market->listings().size(), 3u);
  EXPECT_EQ(market->nbResultsPerPage(), 3);
  market->blocks()[0]->buyBtn->release();
  EXPECT_EQ(world.console().last(), "Buy");
}

TEST_F(CopyMarketTest, NotForSaleYetAndAbsentFields) {
  resize(400, heightFor(3));
  // A supply of zero and a missing one must stay apart: zeros print as "0/0", absent fields as
  // "?/?".
  open(R"({"item":{"id":"i1","repo":"nova","name":"lantern","currentSupply":0,"maxSupply":0,"listingPrice":5}})");
  EXPECT_EQ(world.console().last(), "Error: This item is not for sale yet.");
  EXPECT_EQ(market->primaryBlock->supply->Text(), "0/0");
  EXPECT_FALSE(market->primaryBlock->empty);
  open(R"({"item":{"id":"i1","repo":"nova","name":"lantern"}})");
  EXPECT_EQ(market->primaryBlock->supply->Text(), "?/?");
  EXPECT_EQ(market->primaryBlock->buyBtn->Text(), "? 💰");
  market->setItem("nova", "lantern", "i1");
  ASSERT_TRUE(answer("/items/i1", 404, ""));
  EXPECT_EQ(world.console().last(), "could not get item info");
}

TEST_F(CopyMarketTest, ThreeCopiesOnTwoBlocksAndAResizeOnPageTwo) {
  resize(400, heightFor(2));
  open();
  EXPECT_EQ(market->nbResultsPerPage(), 2);
  EXPECT_EQ(market->nbPages(), 2);
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.back(), std::make_pair(1, 2));
  EXPECT_EQ(shown(), (std::vector<bool>{true, true}));
  const auto first = market->blocks()[0];
  EXPECT_EQ(first->supply->Text(), "✨#" + numberText(market->listings()[0].copyId));
  EXPECT_EQ(first->label->Text(), "Owned by");
  EXPECT_EQ(first->person->Text(), "@" + market->listings()[0].owner.name);
  EXPECT_GT(first->frame->pos().y, market->blocks()[1]->frame->pos().y) << "stacked downwards";

  market->setPage(2);
  EXPECT_EQ(pages.back(), std::make_pair(2, 2));
  // The spare block is hidden rather than removed, so blocks() still has two entries on the
  // half-filled page.
  EXPECT_EQ(shown(), (std::vector<bool>{true, false}));
  EXPECT_EQ(market->blocks()[0]->person->Text(), "@" + market->listings()[2].owner.name);

  // Only the width changes here, so two blocks still fit; the return to page 1 comes from the
  // layout itself.
  resize(420, heightFor(2));
  EXPECT_EQ(market->page(), 1) << "a layout goes back to page 1";
  EXPECT_EQ(pages.back(), std::make_pair(1, 2));
  EXPECT_EQ(market->blocks()[0]->person->Text(), "@" + market->listings()[0].owner.name);
}

TEST_F(CopyMarketTest, ATinyPanelHasNoBlocksAndNoPages) {
  resize(300, 40);
  open();
  EXPECT_TRUE(market->blocks().empty());
  EXPECT_EQ(market->nbPages(), 0);
  ASSERT_FALSE(pages.empty());
  // The callback fires even without room, so a pager outside the panel can learn that there are 0
  // pages.
  EXPECT_EQ(pages.back(), std::make_pair(1, 0));
}

TEST_F(CopyMarketTest, ALatePreviewForARemovedBlockIsDropped) {
  resize(400, heightFor(2));
  open();
  // A weak pointer, so that the test itself does not keep the old block alive.
  std::weak_ptr<CopyListingBlock> old = market->blocks()[0];
  resize(400, heightFor(1));  // the blocks are rebuilt
  EXPECT_TRUE(old.expired() || old.lock()->removed());
  int released = 0;
  while (items.release("nova.lantern")) ++released;
  world.step(0);
  world.step(0);
  // Guards the test: had no load been waiting, the late-preview case would not have been
  // exercised.
  EXPECT_GT(released, 0);
  EXPECT_TRUE(market->blocks()[0]->cachedShape);
}

}  // namespace
}  // namespace oblar::testing
