// The content screens against the local web service in-process, through the real clients and
// the HTTP item source.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "bundle/bundle.hpp"
#include "content/item_grid.hpp"
#include "platform/http_item_source.hpp"
#include "platform/item_store.hpp"
#include "tests/support/clients_fixture.hpp"
#include "ui/uikit.hpp"

namespace oblar::devserver::testing {
namespace {

// Serves the items and loads the UI kit before joining as "sam", so a test starts with a signed-in
// user and item files that can be fetched.
class ContentServiceTest : public ClientsFixture {
 protected:
  void SetUp() override {
    ClientsFixture::SetUp();
    serveItems();
    f_.world.require<UIKit>();
    join("sam");
  }
};

// The category "null" selects items without a category, so seeded wearables must not appear among
// the names.
TEST_F(ContentServiceTest, GalleryListsSeededPlainItemsWithPreviews) {
  auto grid = f_.world.require<ItemGridModule>().create({.categories = std::vector<std::string>{"null"}});
  // No modal lays this grid out, so the test gives it a size itself before the refresh.
  grid->node()->setWidth(800);
  grid->node()->setHeight(500);
  grid->refresh();
  ASSERT_TRUE(pump([&] { return !grid->entries().empty(); }));
  std::set<std::string> names;
  for (const auto& e : grid->entries()) names.insert(e->item->repo.value_or("") + "." + e->item->name.value_or(""));
  EXPECT_EQ(names, (std::set<std::string>{"nova.lantern", "brick.stone_axe", "ada.teapot", "pixel.pixel_sword"}));
  // Reads the cells afresh on each pump, since a layout may replace them, and checks the first
  // four, one for each expected name.
  auto loaded = [&] {
    return std::all_of(grid->cells().begin(), grid->cells().begin() + 4, [](const GridCellPtr& c) { return c->loaded; });
  };
  ASSERT_TRUE(pump(loaded)) << "every preview arrives";
  for (int i = 0; i < 4; ++i) {
    const auto& c = grid->cells()[i];
    EXPECT_TRUE(c->item && c->item->shape()) << *c->itemFullName;
    EXPECT_FALSE(c->tName->Text().empty());
  }
}

}  // namespace
}  // namespace oblar::devserver::testing
