// The item and world details against the local web service in-process, through the real
// clients: what the screens send is read back from the service.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "bundle/bundle.hpp"
#include "content/item_details.hpp"
#include "content/world_details.hpp"
#include "platform/http_item_source.hpp"
#include "tests/support/clients_fixture.hpp"
#include "ui/uikit.hpp"

namespace oblar::devserver::testing {
namespace {

// The ID under which the service keeps nova.lantern; the cell built in the first test pairs it
// with that repo and name.
constexpr const char* kLantern = "20000000-0000-4000-8000-000000000005";

// One fixture serves both suites: the aliases after it only give the item test and the world test
// suite names of their own, so a change to SetUp reaches both.
class DetailsServiceTest : public ClientsFixture {
 protected:
  void SetUp() override {
    ClientsFixture::SetUp();
    serveItems();
    f_.world.require<UIKit>();
    join("sam");
  }
  // Asks the service directly, apart from any screen. An error is recorded as a non-fatal failure
  // and the record is returned all the same, so callers check the optional before reading it.
  std::optional<ItemRecord> item(const std::string& id) {
    auto [err, record] = ask<ErrCallback<ItemRecord>>([&](auto cb) { api_->getItem(id, cb); });
    EXPECT_FALSE(err) << (err ? err->message : "");
    return record;
  }
};

using ItemDetailsServiceTest = DetailsServiceTest;
using WorldDetailsServiceTest = DetailsServiceTest;

TEST_F(ItemDetailsServiceTest, ALikeReadsBack) {
  const auto before = item(kLantern);
  ASSERT_TRUE(before && before->likes);
  auto cell = std::make_shared<GridCell>();
  cell->type = "item";
  cell->id = kLantern;
  cell->repo = "nova";
  cell->name = "lantern";
  cell->itemFullName = "nova.lantern";
  cell->likes = before->likes;
  auto view = f_.world.require<ItemDetailsModule>().create();
  view->loadCell(cell);
  // Waiting for both values keeps the label check below from running ahead of the answers that
  // fill them.
  ASSERT_TRUE(pump([&] { return view->originalLikes().has_value() && view->authorId().has_value(); }));
  EXPECT_EQ(view->elements().byBtn->Text(), "by @nova");
  ASSERT_TRUE(pump([&] { return view->elements().shape->shape()->blockCount() > 1; }))
      << "the item replaces the placeholder";

  view->elements().likeBtn->release();
  // Nothing is pumped between the release and this check, so the button has to show the raised
  // count at once: with 3 likes before, it reads 4 here.
  EXPECT_EQ(view->elements().likeBtn->Text(),
            "❤️ " + std::to_string(static_cast<int>(*before->likes) + 1));
  // The like and the reads travel on their own connections: read until it landed.
  std::optional<ItemRecord> after;
  for (int i = 0; i < 50 && !(after && after->liked == true); ++i) after = item(kLantern);
  ASSERT_TRUE(after && after->liked == true);
  EXPECT_EQ(after->likes, *before->likes + 1);
}

TEST_F(WorldDetailsServiceTest, ATitleAndALikeReadBack) {
  auto [err, created] = ask<ErrCallback<WorldRecord>>(
      [&](auto cb) { sys_->createWorld(WorldDraftFields{.title = "First Try"}, cb); });
  ASSERT_FALSE(err) << (err ? err->message : "");
  ASSERT_TRUE(created && created->id);
  auto cell = std::make_shared<GridCell>();
  cell->type = "world";
  cell->id = created->id;
  cell->title = created->title;
  cell->created = created->createdTime;
  cell->description = "";
  auto icon = f_.platform.appBundle().loadShape("official.world_icon");
  auto& ui = f_.world.require<UIKit>().sharedUI();
  cell->item = ui.createShape(icon, ShapeNodeConfig{.spherized = true});

  auto screen =
      f_.world.require<WorldDetailsModule>().create({.title = "First Try", .mode = DetailsMode::Create});
  std::optional<WorldRecord> update;
  // Set before loadCell so that no update passes unseen; the wait after the rename ends when this
  // copy is filled.
  screen->onContentUpdate = [&](const WorldRecord& w) { update = w; };
  screen->loadCell(cell);
  ASSERT_TRUE(pump([&] { return screen->elements().author->Text() == " @sam"; }));
  screen->elements().name->focus();
  screen->elements().name->setText("Second Try");
  screen->elements().editNameBtn->release();
  ASSERT_TRUE(pump([&] { return update.has_value(); }));
  EXPECT_EQ(update->title, "Second Try");

  // A separate request reads the title, so the check rests on what the service stored and not on
  // what the screen reported.
  auto [getErr, world] = ask<ErrCallback<WorldRecord>>([&](auto cb) { api_->getWorld(*created->id, cb); });
  ASSERT_FALSE(getErr);
  ASSERT_TRUE(world);
  EXPECT_EQ(world->title, "Second Try");

  // A like from the explore screen.
  auto explore = f_.world.require<WorldDetailsModule>().create();
  explore->loadCell(cell);
  ASSERT_TRUE(pump([&] { return explore->elements().byBtn->Text() == "by @sam"; }));
  explore->elements().likeBtn->release();
  EXPECT_EQ(explore->elements().likeBtn->Text(), "❤️ 1");
  std::optional<WorldRecord> liked;
  for (int i = 0; i < 50 && !(liked && liked->liked == true); ++i) {
    // Takes the record and drops the error, so a failed read just uses up one of the 50 tries.
    liked = std::get<1>(ask<ErrCallback<WorldRecord>>([&](auto cb) { api_->getWorld(*created->id, cb); }));
  }
  ASSERT_TRUE(liked && liked->liked == true);
  EXPECT_EQ(liked->likes, 1);
}

}  // namespace
}  // namespace oblar::devserver::testing
