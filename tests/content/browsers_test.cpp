/*
 * Drives the Worlds and Gallery screens, and the details and server list they open, through a fake
 * web client, item source and device. A test makes a screen, shows it in a modal, steps the world
 * so that delayed requests go out, answers those requests by path prefix, and then presses cells
 * or buttons. Results are read from the modal's content stack, the paths sent, the links the
 * device was asked to open and the console. Time moves only when a test steps the world, so the
 * length of each run decides which requests have gone out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/gallery.hpp"
#include "content/item_details.hpp"
#include "content/server_list.hpp"
#include "content/world_details.hpp"
#include "content/worlds.hpp"
#include "platform/script.hpp"
#include "tests/content/content_fixture.hpp"
#include "ui/modal.hpp"

namespace oblar::testing {
namespace {

TEST(BrowsersRules, LaunchLinks) {
  EXPECT_EQ(worlds::launchLink("https://app.oblar.app/", "abc"), "https://app.oblar.app/?worldID=abc");
  // Space becomes %20 and & becomes %26; a bare & would end the worldID value and start another
  // parameter.
  EXPECT_EQ(worlds::launchLink("https://app.oblar.app/", "a b&c"), "https://app.oblar.app/?worldID=a%20b%26c");
  // Dots pass through unchanged, while /, # and ? are escaped, so an id can't alter the path,
  // fragment or query of the link.
  EXPECT_EQ(worlds::launchLink("https://x.test", "../#?"), "https://x.test?worldID=..%2F%23%3F");
}

// An address is accepted only in https form with a host and no space; anything else throws
// std::invalid_argument.
TEST(BrowsersRules, WebAppAddressSetting) {
  Platform platform;
  EXPECT_EQ(platform.webAppAddress(), Platform::kDefaultWebAppAddress);
  platform.setWebAppAddress("https://play.example.org/");
  EXPECT_EQ(platform.webAppAddress(), "https://play.example.org/");
  for (const char* bad : {"http://play.example.org/", "javascript:alert(1)", "https://", "https://a b", ""}) {
    EXPECT_THROW(platform.setWebAppAddress(bad), std::invalid_argument) << bad;
  }
  // A refused address leaves the earlier one in place, so the setter has to check before it
  // stores.
  EXPECT_EQ(platform.webAppAddress(), "https://play.example.org/");
}

struct BrowsersTest : ::testing::Test, ContentFixture {
  std::shared_ptr<Modal> modal;

  // Pass `on` to put the modal on a UI kit instance other than the default. The short run gives
  // the layout three frames, and those 0.05 s count towards the delay before a first fetch.
  void show(const ModalContentPtr& content, UIKitInstance* on = nullptr) {
    modal = world.require<ModalModule>().create(
        content, [] { return 900.0; }, [] { return 480.0; }, [](Modal& m, bool) { m.node()->setPos(50, 10); }, on);
    run(0.05);
  }
  ModalContentPtr top() { return modal->contentStack().back(); }
  std::string lastPath() { return path(http->lastSent()); }
  // A cell opens on a press followed by a release. The frames afterwards let the opened content
  // settle before top() is read.
  void tapCell(const ItemGrid& grid, std::size_t k = 0) {
    grid.cells()[k]->frame->press();
    grid.cells()[k]->frame->release();
    run(0.05);
  }
  std::vector<std::string> texts(const ModalContent::Elements& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n->Text());
    return out;
  }
  static constexpr const char* kWorlds =
      R"({"worlds":[{"id":"abc","title":"Sky Islands"},{"id":"a b&c","title":"Odd One"}]})";
};

TEST_F(BrowsersTest, WorldsListsFeaturedThenRecentAndSearchesRecent) {
  auto screen = world.require<Worlds>(access()).createModalContent();
  EXPECT_EQ(screen->title, "Worlds");
  EXPECT_EQ(screen->icon, "🗺");
  ASSERT_EQ(screen->tabs.size(), 2u);
  EXPECT_EQ(screen->tabs[0].label, "🏆 Featured");
  EXPECT_EQ(screen->tabs[1].shortLabel, "✨");
  show(screen);
  EXPECT_TRUE(http->sent().empty()) << "the first fetch waits 0.22 s";
  // Together with the 0.05 s in show() this makes 0.25 s, just past the 0.22 s wait.
  run(0.2);
  EXPECT_EQ(lastPath(), "/worlds?category=featured");

  screen->grid()->searchBar()->setText("sky");
  run(0.35);
  EXPECT_EQ(lastPath(), "/worlds?category=recent&search=sky") << "a search looks among the recent worlds";
  // The path is read without stepping the world, so a tab's action has to send its request
  // immediately, unlike typing in the search bar, which is given 0.35 s.
  screen->tabs[1].action(*screen->node);
  EXPECT_EQ(lastPath(), "/worlds?category=recent&search=sky") << "the New tab keeps the search";
  screen->tabs[0].action(*screen->node);
  screen->grid()->searchBar()->setText("");
  run(0.35);
  EXPECT_EQ(lastPath(), "/worlds?category=featured") << "an emptied search shows the tab's list";

  // A covering content cancels the pending fetch; coming back only lays out.
  screen->tabs[1].action(*screen->node);
  // Counted after the tab's request went out, so the comparison after the pop catches any request
  // that the return itself would send.
  const std::size_t sent = http->sent().size();
  auto other = world.require<ModalModule>().createContent();
  other->node = ui.createFrame();
  screen->push(other);
  EXPECT_EQ(http->pendingCount(), 0u);
  modal->pop();
  EXPECT_EQ(http->sent().size(), sent);
}

// The tap comes while the thumbnail request is still pending, which shows that a world cell opens
// on its list entry alone.
TEST_F(BrowsersTest, AWorldOpensBeforeItsThumbnailWithServersAndLaunch) {
  auto screen = world.require<Worlds>(access()).createModalContent();
  show(screen);
  run(0.25);
  ASSERT_TRUE(answer("/worlds", 200, kWorlds));
  run(0.1);
  ASSERT_GE(http->pendingCount(), 1u);
  EXPECT_GE(pendingIndex("/world-thumbnail/abc"), 0) << "the thumbnail has not come";
  tapCell(*screen->grid());
  ASSERT_NE(top().get(), screen.get());
  auto details = std::static_pointer_cast<WorldDetails>(top());
  EXPECT_EQ(details->title, "Sky Islands");
  EXPECT_EQ(details->mode(), DetailsMode::Explore);
  EXPECT_EQ(texts(details->bottomCenter()), (std::vector<std::string>{"Servers", "Launch"}));
  EXPECT_EQ(details->bottomCenter()[1]->Text(), "Launch");

  // Buttons act on release, without a press first. Index 1 is Launch and index 0 is Servers, as
  // the texts above fix.
  details->bottomCenter()[1]->release();
  ASSERT_EQ(device.openedLinks.size(), 1u);
  EXPECT_EQ(device.openedLinks[0], "https://app.oblar.app/?worldID=abc");

  details->bottomCenter()[0]->release();
  run(0.05);
  ASSERT_NE(top().get(), details.get());
  auto list = std::static_pointer_cast<ServerList>(top());
  EXPECT_EQ(list->worldID(), "abc");
  EXPECT_EQ(list->titleText()->Text(), "Sky Islands's servers");
  EXPECT_GE(pendingIndex("/servers?worldID=abc"), 0);

  // The first pop leaves the server list, the second leaves the details, and the worlds grid is on
  // top again.
  modal->pop();
  modal->pop();
  run(0.1);  // the cells fill again from the entries held
  tapCell(*screen->grid(), 1);
  ASSERT_NE(top().get(), screen.get());
  // The second world's id is "a b&c", so this follows the escaping from the list's JSON through to
  // the opened link.
  top()->bottomCenter()[1]->release();
  EXPECT_EQ(device.openedLinks.back(), "https://app.oblar.app/?worldID=a%20b%26c");
}

TEST_F(BrowsersTest, LaunchFollowsThePlatformSetting) {
  auto screen = world.require<Worlds>(access()).createModalContent();
  device.openedLinks.clear();
  // launch() reads the address at each call, so a change made after the screen was created applies
  // to the next launch.
  screen->launch("abc");
  EXPECT_EQ(device.openedLinks.size(), 1u);
  platform.setWebAppAddress("https://app.test/");
  screen->launch("x");
  EXPECT_EQ(device.openedLinks.back(), "https://app.test/?worldID=x");
}

TEST_F(BrowsersTest, GalleryListsPlainItemsAndOpensExploreDetails) {
  auto screen = world.require<Gallery>().createModalContent();
  EXPECT_EQ(screen->title, "Gallery");
  EXPECT_EQ(screen->icon, "🗺️");
  EXPECT_TRUE(screen->tabs.empty());
  EXPECT_FALSE(screen->willResignActive);
  // Checked before show(): the gallery sends its request while it is being created, without the
  // delay that the worlds screen has.
  EXPECT_EQ(lastPath(), "/itemdrafts?category=null&page=1&perpage=250&minBlock=5") << "at once";
  show(screen);
  // The file is stored before the list is answered, because the answer makes the grid ask for the
  // item, and release() then completes that held load.
  storeItem("ada.teapot");
  answer("/itemdrafts", 200, R"({"results":[{"id":"t1","repo":"ada","name":"teapot"}]})");
  run(0.05);
  items.release("ada.teapot");
  frame();
  tapCell(*screen->grid());
  ASSERT_NE(top().get(), screen.get());
  EXPECT_EQ(top()->title, "Item");
  EXPECT_EQ(top()->icon, "⚔️");
  EXPECT_TRUE(top()->bottomLeft().empty() && top()->bottomRight().empty()) << "no buttons";
}

TEST_F(BrowsersTest, GalleryOnOpenReplacesTheDetails) {
  std::vector<std::string> opened;
  // A given onOpen takes the place of the details content. It throws here so that the test also
  // covers how an error from the callback is handled: it ends as a console line.
  auto screen = world.require<Gallery>().createModalContent(
      {.onOpen = [&](ItemGrid&, const GridCellPtr& cell) {
        opened.push_back(cell->itemFullName.value_or(""));
        throw ScriptError("the owner failed");
      }});
  show(screen);
  storeItem("ada.teapot");
  answer("/itemdrafts", 200, R"({"results":[{"id":"t1","repo":"ada","name":"teapot"}]})");
  run(0.05);
  items.release("ada.teapot");
  frame();
  tapCell(*screen->grid());
  EXPECT_EQ(opened, std::vector<std::string>{"ada.teapot"});
  EXPECT_EQ(top().get(), screen.get()) << "no details";
  EXPECT_EQ(world.console().last(), "❌ the owner failed") << "printed, not passed on to the kit";
}

// The window is created with the system UI instance, and both the modal's node and the grid inside
// it must belong to that instance, not to the shared one.
TEST_F(BrowsersTest, GalleryWindowStandsOnItsContentsInstance) {
  auto& system = kit.systemUI(access());
  auto window = world.require<Gallery>().create([] { return 800.0; }, [] { return 400.0; },
                                                [](Modal& m, bool) { m.node()->setPos(0, 0); }, {.uikit = &system});
  run(0.05);
  ASSERT_EQ(window->contentStack().size(), 1u);
  auto content = std::static_pointer_cast<GalleryScreen>(window->contentStack()[0]);
  EXPECT_EQ(content->grid()->node()->instance(), &system);
  EXPECT_EQ(window->node()->instance(), &system);
}

}  // namespace
}  // namespace oblar::testing
