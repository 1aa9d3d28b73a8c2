// The Creations, Worlds and server list screens against the local web service in-process,
// through the real clients and the HTTP item source.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bundle/bundle.hpp"
#include "content/creations.hpp"
#include "content/server_list.hpp"
#include "content/worlds.hpp"
#include "platform/http_item_source.hpp"
#include "platform/players.hpp"
#include "platform/screen.hpp"
#include "tests/support/clients_fixture.hpp"
#include "ui/modal.hpp"
#include "ui/uikit.hpp"

namespace oblar::devserver::testing {
namespace {

// Shows a screen in a modal and waits with pump() until a condition holds, because answers from
// the service arrive over several steps and not at a fixed time.
class ScreensServiceTest : public ClientsFixture {
 protected:
  // The screen size is set before the UI kit loads. The local player arrives last, as it needs the
  // account id that join() returns.
  void SetUp() override {
    ClientsFixture::SetUp();
    serveItems();
    f_.world.screen().setSize(1000, 600);
    f_.world.require<UIKit>();
    account_ = join("sam");
    f_.world.require<Players>().arrive({1, "sam", account_.id, true});
  }
  // The modal closes before the base class tears down the world and service that its contents use.
  void TearDown() override {
    if (modal_) modal_->close();
    ClientsFixture::TearDown();
  }
  void show(const ModalContentPtr& content) {
    modal_ = f_.world.require<ModalModule>().create(
        content, [] { return 900.0; }, [] { return 560.0; }, [](Modal& m, bool) { m.node()->setPos(50, 20); });
  }
  ModalContentPtr top() { return modal_->contentStack().back(); }
  // Gathers item names and world titles into one set, so order and duplicates don't matter.
  // Entries of either kind can be checked with it.
  static std::set<std::string> names(const ItemGrid& grid) {
    std::set<std::string> out;
    for (const auto& e : grid.entries()) {
      if (e->item) out.insert(e->item->name.value_or(""));
      if (e->world) out.insert(e->world->title.value_or(""));
    }
    return out;
  }
  // Types the name into the form on top and presses Create; waits for the form to go.
  void create(const std::string& name) {
    auto form = std::static_pointer_cast<CreationForm>(top());
    // The cast above checks nothing at run time, so the icon confirms that the content on top
    // really is a form.
    ASSERT_EQ(top()->icon, creations::kFormIcon);
    form->input()->setText(name);
    form->createButton()->release();
    // Two outcomes end the wait: on success another content takes the form's place, and on a
    // refusal the form stays but is no longer creating.
    ASSERT_TRUE(pump([&] { return top().get() != form.get() || !form->creating(); }));
  }

  Account account_;
  std::shared_ptr<Modal> modal_;
};

// Goes through creation, the return to the list, a refused duplicate name and then a world, all on
// one screen, so each step starts from the state the last one left.
TEST_F(ScreensServiceTest, CreationsListsANewItemAndWorldAfterTheBackStep) {
  auto screen = f_.world.require<Creations>(f_.access()).createModalContent();
  show(screen);
  ASSERT_TRUE(pump([&] { return !screen->grid()->cells().empty(); }));

  screen->newButton()->release();
  create("Desk Lamp");
  EXPECT_EQ(top()->title, "Item") << "the form gave way to the item's details";
  modal_->pop();
  // The typed "Desk Lamp" is stored as "desk_lamp", and the list holds it only after the download
  // that the pop starts.
  ASSERT_TRUE(pump([&] { return names(*screen->grid()).count("desk_lamp") == 1; })) << "downloaded again";
  // A layout may build the cells again meanwhile: read the shown one each time.
  auto shown = [&] { return screen->grid()->cells().at(0); };
  // Waits for the name as well as the loaded flag, as cell 0 could still be one from before the
  // download.
  ASSERT_TRUE(pump([&] { return shown()->loaded && shown()->name == "desk_lamp"; }));
  ASSERT_TRUE(shown()->item && shown()->item->shape());
  EXPECT_EQ(shown()->item->shape()->blockCount(), 1u) << "a new item is the one-block template";

  screen->newButton()->release();
  // The same name again is refused, so create() returns with the form still on top, its button
  // enabled for another try.
  create("Desk Lamp");
  auto form = std::static_pointer_cast<CreationForm>(top());
  EXPECT_EQ(form->message()->Text(), "❌ You already have an item with that name!");
  EXPECT_FALSE(form->createButton()->disabled());
  modal_->pop();

  // The tab's action switches the list to worlds and also changes what the New button makes.
  screen->tabs[2].action(*screen->node);
  EXPECT_EQ(screen->newButton()->Text(), "✨ New 🌎");
  screen->newButton()->release();
  create("My World 1");
  EXPECT_EQ(top()->title, "My World 1");
  modal_->pop();
  ASSERT_TRUE(pump([&] { return names(*screen->grid()).count("My World 1") == 1; }));
}

TEST_F(ScreensServiceTest, BrowsersShowSeededFeaturedWorldsAndServerMarks) {
  auto screen = f_.world.require<Worlds>(f_.access()).createModalContent();
  show(screen);
  ASSERT_TRUE(pump([&] { return !screen->grid()->entries().empty(); }));
  // Only the featured worlds are expected, as the screen opens on its first tab.
  EXPECT_EQ(names(*screen->grid()), (std::set<std::string>{"Sky Islands", "Lava Run", "Cozy Village"}));

  auto list = f_.world.require<ServerListModule>(f_.access()).create({.title = "Sky Islands", .worldID = kSeedSkyIslands});
  screen->push(list);
  ASSERT_TRUE(pump([&] { return !list->rows().empty(); }));
  std::vector<std::string> rows;
  for (const auto& r : list->rows()) rows.push_back(r.text->Text());
  // Compared as a list, so the order of the rows counts too. Each row gives players out of
  // capacity, then its region mark, and a development server has an extra mark.
  EXPECT_EQ(rows, (std::vector<std::string>{"5/16 🇺", "2/16 🇪 - DEV 🏗", "0/16 🇸"}));
  for (const auto& r : list->rows()) EXPECT_TRUE(r.join);
  // All three rows fit on one page, so the pager reads 1/1.
  EXPECT_EQ(list->pager()->label()->Text(), "1/1");
}

}  // namespace
}  // namespace oblar::devserver::testing
