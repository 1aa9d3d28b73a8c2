/*
 * Drives the shell's top bar and main menu against fake HTTP, device and launch services, and
 * checks what a user would see. A typical test builds a fixture, fetches the menu module, then
 * releases a button, sends an event or answers a pending request, and steps the world so that
 * timers and callbacks can run. Results are read from node text and positions, from recorded
 * device calls and from recorded launch requests. Device and server facts are set before the menu
 * is opened, whereas screen links may be filled while it is already showing.
 */
#include <gtest/gtest.h>

#include "bundle/bundle.hpp"
#include "core/localevent.hpp"
#include "platform/device_bridge.hpp"
#include "platform/world_services.hpp"
#include "play/ui_avatar.hpp"
#include "shell/chat.hpp"
#include "shell/menu.hpp"
#include "shell/settings.hpp"
#include "shell/shell_links.hpp"
#include "tests/support/menu_fixture.hpp"
#include "ui/alert.hpp"

namespace oblar::testing {
namespace {

using Name = LocalEvent::Name;
using popup::Role;

std::string balanceUrl(const MenuFixture& f) { return f.origin + "/users/self/balance"; }

// The line fills in stages: both numbers are unknown while signed out, trophies appear once
// sign-in completes, and coins only when the balance request is answered. A total of 12.9 shows as
// 12, so the fraction is dropped and not rounded up to 13.
TEST(MenuTopBarTest, InfoReadsUnknownThenTrophiesThenTheFlooredBalance) {
  MenuFixture f(false);
  auto& m = f.module();
  EXPECT_EQ(m.topBar().info->Text(), "🏆 … 💰 …");
  f.settle(0.2);
  EXPECT_EQ(m.topBar().info->Text(), "🏆 … 💰 …");  // the filler waits for sign-in
  // The account state is set before the menu is told about it. The name, the trophies and the
  // balance request are then checked with no world step in between, so authComplete must produce
  // them itself.
  f.platform.accounts().setAuthenticated(f.access(), true);
  m.authComplete();
  EXPECT_TRUE(m.topBar().bar->isVisible());
  EXPECT_FALSE(m.bottomBar().bar->isVisible());
  EXPECT_EQ(m.topBar().username->Text(), "alice");
  EXPECT_EQ(m.topBar().info->Text(), "🏆 0 💰 …");
  ASSERT_EQ(f.http->pendingCount(), 1u);
  EXPECT_EQ(f.http->pending().url, balanceUrl(f));
  f.http->respond(200, R"({"total":12.9})");
  f.world.step(0.01);
  EXPECT_EQ(m.topBar().info->Text(), "🏆 0 💰 12");
}

// Four answers that must not count as a balance: an error status, a body that does not parse, a
// total held as a string, and 1e999, which exceeds the largest double (about 1.8e308). The coins
// stay at the ellipsis, so a failed lookup never looks like a balance of 0.
TEST(MenuTopBarTest, BadBalanceAnswersLeaveTheCoinsUnknown) {
  for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
           {500, "{}"}, {200, "not json"}, {200, R"({"total":"12"})"}, {200, R"({"total":1e999})"}}) {
    SCOPED_TRACE(body);
    MenuFixture f;
    auto& m = f.module();
    f.settle(0.2);
    f.http->respond(status, body);
    f.world.step(0.01);
    EXPECT_EQ(m.topBar().info->Text(), "🏆 0 💰 …");
  }
}

// Five lines go in and four are kept, so "one" drops out. Index 0 is the newest. The "name: "
// prefix needs a non-empty name, so a line without a sender and a line whose sender name is empty
// both show the bare text.
TEST(MenuTopBarTest, TheLastFourChatLinesNewestFirst) {
  MenuFixture f;
  auto& m = f.module();
  auto send = [&](std::optional<std::string> sender, std::string text) {
    auto info = std::make_shared<MsgInfo>();
    if (sender) info->sender = ChatUser{"id", *sender};
    info->message = std::move(text);
    f.bus.Send(std::string(chat::kReceivedEvent), {Value(info)});
  };
  send("bob", "one");
  send("bob", "two");
  send(std::nullopt, "three");
  send("carl", "four");
  send("", "five");
  std::vector<std::string> lines;
  for (const auto& l : m.topBar().chatMessage) lines.push_back(l->Text());
  EXPECT_EQ(lines, (std::vector<std::string>{"five", "carl: four", "three", "bob: two"}));
  const auto& cm = m.topBar().chatMessage;
  // Here y grows upwards: the newest line sits at 0 and older ones stack above it. The strict
  // comparison also demands a gap between two lines, not just touching edges.
  EXPECT_DOUBLE_EQ(cm[0]->pos().y, 0);
  EXPECT_GT(cm[1]->pos().y, cm[0]->pos().y + cm[0]->Height());
}

// An outfit change throws the head node away and looks the user up again, while a colour change
// repaints the palette of a loaded head in place. Node identity and the number of lookups tell the
// two apart.
TEST(MenuTopBarTest, AvatarUpdates) {
  MenuFixture f;
  bundle::addAvatarItems(f.platform.appBundle());
  bundle::addWearableItems(f.platform.appBundle());
  auto& m = f.module();
  f.settle(0.2);
  auto head = m.topBar().avatar;
  ASSERT_EQ(head->parent(), m.topBar().profileFrame);
  EXPECT_DOUBLE_EQ(head->Height(), m.topBar().oblarBtn->Height());
  const std::string lookup = f.origin + "/users?username=alice";
  // Counts sent requests by exact address, answered or not, so a rise of one means that one more
  // head load has begun.
  auto lookups = [&] {
    int n = 0;
    for (const auto& r : f.http->sent()) n += r.url == lookup;
    return n;
  };
  EXPECT_EQ(lookups(), 1);
  // While the head loads, colours change nothing; a map without the keys or with other kinds
  // is no update at all.
  for (const Value& update : {AvatarUpdate{.eyesColor = RgbaColor(1, 2, 3, 255)}.toValue(),
                              Value::map({{"eyesColor", Value("red")}}), Value::map({{"outfit", Value("yes")}}),
                              Value(3.0)}) {
    f.bus.Send(Name::LocalAvatarUpdate, f.access(), {update});
    // The same node must still be there, because a reload would put a new one in its place.
    EXPECT_EQ(m.topBar().avatar, head);
  }
  f.bus.Send(Name::LocalAvatarUpdate, f.access(), {AvatarUpdate{.outfit = true}.toValue()});
  EXPECT_NE(m.topBar().avatar, head);
  EXPECT_TRUE(head->isRemoved());
  EXPECT_EQ(m.topBar().avatar->parent(), m.topBar().profileFrame);
  EXPECT_EQ(lookups(), 2);

  // Nothing has answered the user lookup until now, which keeps the head in its loading state for
  // the checks above. The load takes two requests: the first answer supplies the id, "u-alice",
  // and that id forms the address of the second.
  f.http->route(HttpMethod::Get, lookup, 200, R"({"id":"u-alice"})");
  f.http->route(HttpMethod::Get, f.origin + "/users/u-alice/avatar", 200, R"({"hair":"official.hair"})");
  f.settle(0.2);
  ASSERT_NE(m.topBar().head->head(), nullptr);
  // The shape is fetched once, before the colour events. Reading the new colours from this same
  // object shows that it was repainted and not rebuilt.
  auto shape = m.topBar().head->head()->shape();
  const RgbaColor eyes(10, 20, 30, 255), skin(200, 150, 100, 255);
  f.bus.Send(Name::LocalAvatarUpdate, f.access(), {AvatarUpdate{.eyesColor = eyes}.toValue()});
  EXPECT_EQ(shape->palette().color(AvatarModule::EYES_PALETTE_INDEX), eyes);
  f.bus.Send(Name::LocalAvatarUpdate, f.access(),
             {AvatarUpdate{.skinColors = SkinColorSet{skin, skin, skin, skin}}.toValue()});
  EXPECT_EQ(shape->palette().color(AvatarModule::SKIN_1_PALETTE_INDEX), skin);
  // All four colours of the set are equal, so this shows that the nose entry follows the set, but
  // not which of the four it takes.
  EXPECT_EQ(shape->palette().color(AvatarModule::NOSE_PALETTE_INDEX), skin);
}

// The delay is bracketed: there is no alert after 9.9 seconds and there is one after 9.9 + 0.3 =
// 10.2.
TEST(MenuTopBarTest, TheNotificationPromptComesTenSecondsAfterSignIn) {
  MenuFixture f;
  // Both flags matter: notifications must be off for there to be anything to ask, and popupFirst
  // selects the explanation before the system request. They are set before the module is fetched.
  f.device.notificationsOn = false;
  f.device.popupFirst = true;
  auto& m = f.module();
  f.settle(9.9);
  EXPECT_EQ(m.alertModal(), nullptr);
  f.settle(0.3);
  auto alert = m.alertModal();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message()->Text(), MenuModule::kNotificationMessage);
  EXPECT_EQ(alert->button(Role::Neutral)->Text(), "Later");
  EXPECT_EQ(alert->button(Role::Positive)->Text(), "Yes");
  EXPECT_EQ(alert->button(Role::Negative), nullptr);
  EXPECT_LT(alert->button(Role::Neutral)->pos().x, alert->button(Role::Positive)->pos().x);
  alert->button(Role::Positive)->release();
  EXPECT_EQ(f.device.notificationRequests, 1);
  EXPECT_EQ(f.device.popupPostponed, 0);
}

// The main menu.

struct MainMenuFixture : MenuFixture {
  // Opens the main menu and returns its top content, settled so that positions can be read. The
  // cast is unchecked and relies on this key showing an OblarMenuContent.
  std::shared_ptr<OblarMenuContent> open() {
    module().showModal(MODAL_KEYS.OBLAR_MENU);
    settle();
    return std::static_pointer_cast<OblarMenuContent>(module().activeModal()->contentStack().back());
  }
  // Launch requests are recorded and not carried out, which is why a test can press Exit and carry
  // on.
  const std::vector<LaunchRequest>& launches() { return platform.launchService().requests(); }
};

// Exit appears for a non-mobile device on Windows or macOS. Linux and iOS get Help alone, and
// their exit pointer stays null.
TEST(MainMenuTest, ExitStandsLeftOfHelpOnComputersThatQuit) {
  for (const auto& [os, mobile, hasExit] : std::vector<std::tuple<std::string, bool, bool>>{
           {"Windows", false, true}, {"macOS", false, true}, {"Linux", false, false}, {"iOS", true, false}}) {
    SCOPED_TRACE(os);
    MainMenuFixture f;
    f.device.deviceFacts.operatingSystem = os;
    f.device.deviceFacts.isMobile = mobile;
    auto c = f.open();
    EXPECT_EQ(c->exit != nullptr, hasExit);
    const auto& left = c->bottomLeft();
    ASSERT_EQ(left.size(), hasExit ? 2u : 1u);
    // Help is last in both layouts, so back() finds it with or without Exit before it.
    EXPECT_EQ(left.back()->Text(), "👾 Help!");
    if (hasExit) {
      EXPECT_EQ(left.front()->Text(), "Exit Oblar");
      EXPECT_LT(c->exit->pos().x, c->help->pos().x);
      c->exit->release();
      ASSERT_EQ(f.launches().size(), 1u);
      EXPECT_TRUE(std::holds_alternative<QuitRequest>(f.launches()[0]));
    }
    c->help->release();
    EXPECT_EQ(f.device.openedLinks, std::vector<std::string>{f.world.require<ShellLinks>().communityChatLink});
  }
}

TEST(MainMenuTest, HomeAndFriends) {
  MainMenuFixture f;
  auto c = f.open();
  c->home->release();
  ASSERT_EQ(f.launches().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<GoHomeRequest>(f.launches()[0]));
  // Friends is a modal of its own and not a page pushed onto the menu, so the active key changes
  // and the old content loses its node. The test's own pointer keeps the content object alive for
  // the check.
  c->friends->release();
  EXPECT_EQ(f.module().activeModalKey(), MODAL_KEYS.FRIENDS);
  EXPECT_TRUE(c->node == nullptr);  // the main menu's content was discarded
}

// Editing needs both an author and development mode; with either one missing the button offers
// reading only. The flag in the launch request must agree with the label, and a press also closes
// the menu.
TEST(MainMenuTest, EditOrReadCode) {
  for (const auto& [author, dev, label, edit] : std::vector<std::tuple<bool, bool, std::string, bool>>{
           {true, true, "🤓 Edit Code", true}, {true, false, "🤓 Read Code", false}, {false, true, "🤓 Read Code", false}}) {
    SCOPED_TRACE(label);
    MainMenuFixture f;
    f.world.require<WorldServices>().setServerFacts({.developmentMode = dev, .localUserIsAuthor = author});
    auto c = f.open();
    EXPECT_EQ(c->code->Text(), label);
    c->code->release();
    ASSERT_EQ(f.launches().size(), 1u);
    auto* r = std::get_if<OpenCurrentCodeRequest>(&f.launches()[0]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->edit, edit);
    EXPECT_EQ(f.module().activeModal(), nullptr);
  }
}

TEST(MainMenuTest, ServerLinkCopiesAndComesBack) {
  MainMenuFixture f;
  f.world.require<WorldServices>().setServerFacts({.serverLink = "https://app.oblar.app/?worldID=w1"});
  auto c = f.open();
  auto link = c->serverLink;
  EXPECT_EQ(link->Text(), "📑 Server Link");
  link->release();
  EXPECT_EQ(f.device.readClipboard(), "https://app.oblar.app/?worldID=w1");
  EXPECT_EQ(link->Text(), "📋 Copied!");
  f.run(1.0);
  // This second press restarts the delay. The label is still "Copied!" 1.0 second later and
  // restored after 1.6, so the delay lies between those two. The first press's timer would
  // therefore have fired by 1.6 seconds from the start, yet the label is unchanged at 2.0.
  link->release();
  f.run(1.0);
  EXPECT_EQ(link->Text(), "📋 Copied!");
  f.run(0.6);
  EXPECT_EQ(link->Text(), "📋 Server Link");

  link->release();
  f.module().closeModal();
  f.run(2);  // the timer finds its button removed
  EXPECT_TRUE(link->isRemoved());

  // A server link equal to the hub's web link disables the button. The menu is opened again so
  // that its content is built from the new facts.
  f.world.require<WorldServices>().setServerFacts({.serverLink = f.world.require<ShellLinks>().hubWebLink()});
  EXPECT_TRUE(f.open()->serverLink->disabled());
}

// A creations content with three tabs that record their actions.
struct CreationsDouble {
  std::vector<int> actions;
  std::vector<std::string> pushed;
  // Tab actions record numbers counted from 1. They capture this, so the double must still be
  // alive whenever a tab is selected.
  ModalContentPtr make(UIKitInstance& ui) {
    auto c = std::make_shared<ModalContent>();
    c->title = "Creations";
    c->node = ui.createFrame();
    for (int i = 0; i < 3; ++i) c->tabs.push_back({"tab", ".", [this, i](UINode&) { actions.push_back(i + 1); }});
    return c;
  }
};

TEST(MainMenuTest, LinkedScreensOpenOnceFilledAndAreComingSoonBefore) {
  MainMenuFixture f;
  auto c = f.open();
  auto expectComingSoon = [&](const std::shared_ptr<ButtonNode>& b) {
    b->release();
    auto alert = f.module().alertModal();
    // A failed ASSERT returns from this lambda only, so the loop still goes on to the remaining
    // buttons.
    ASSERT_NE(alert, nullptr) << b->Text();
    EXPECT_EQ(alert->message()->Text(), "Coming soon!");
    alert->button(Role::Positive)->release();
    EXPECT_EQ(f.module().activeModal()->contentStack().size(), 1u);
  };
  for (const auto& b : {c->worlds, c->gallery, c->inventory, c->myItems, c->myWorlds}) expectComingSoon(b);
  f.module().topBar().profileFrame->release();
  ASSERT_NE(f.module().alertModal(), nullptr);
  f.module().alertModal()->button(Role::Positive)->release();
  EXPECT_EQ(f.module().activeModal()->contentStack().back(), c);

  auto& links = f.world.require<ShellLinks>();
  CreationsDouble creations;
  // The links are filled while the menu is open, and the same buttons then work. They must
  // therefore look the link up when pressed, not when the menu is built.
  links.creations = [&](UIKitInstance& ui) { return creations.make(ui); };
  links.worlds = [](UIKitInstance& ui) {
    auto w = std::make_shared<ModalContent>();
    w->title = "Worlds";
    w->node = ui.createFrame();
    return w;
  };
  // My items and my worlds open the same creations content and differ only in the tab they select,
  // the first or the third. Selecting a tab also runs its action, hence 1 and later 3.
  c->myItems->release();
  auto top = f.module().activeModal()->contentStack().back();
  EXPECT_TRUE(top->tabs[0].selected);
  EXPECT_FALSE(top->tabs[2].selected);
  c->myWorlds->release();  // not the active content any more: nothing
  EXPECT_EQ(creations.actions, std::vector<int>{1});
  top->pop();
  c->myWorlds->release();
  top = f.module().activeModal()->contentStack().back();
  EXPECT_TRUE(top->tabs[2].selected);
  EXPECT_EQ(creations.actions, (std::vector<int>{1, 3}));
  top->pop();
  c->worlds->release();
  EXPECT_EQ(f.module().activeModal()->contentStack().back()->title, "Worlds");
}

TEST(MainMenuTest, SettingsArePushedWithBothOptionalRows) {
  MainMenuFixture f;
  auto c = f.open();
  c->settings->release();
  auto s = std::static_pointer_cast<SettingsContent>(f.module().activeModal()->contentStack().back());
  EXPECT_EQ(s->title, "Settings");
  EXPECT_NE(s->clearCacheButton, nullptr);
  EXPECT_NE(s->logoutButton, nullptr);
  // Comparing addresses proves that the settings nodes were made in the menu's own UI instance.
  EXPECT_EQ(s->sensitivityLabel->instance(), &f.module().ui());
}

// The first row needs 40 + 10 + 60 = 110, so the 150 row is the widest. At width 200 the pair
// shares 200 - 10, giving 95 each, and single buttons take the full 200. Rows are as tall as their
// tallest button and are placed from the bottom: the last at 0, the middle at 20 + 10 = 30, the
// first at 30 + 40 + 10 = 80.
TEST(MainMenuTest, GridRows) {
  const menu::GridSizes rows{{{40, 20}, {60, 30}}, {{150, 40}}, {{30, 20}}};
  EXPECT_DOUBLE_EQ(menu::maxRowWidth(rows, 10), 150);
  const auto g = menu::layoutGrid(rows, 200, 10);
  EXPECT_EQ(g.buttonWidth, (std::vector<double>{95, 200, 200}));
  EXPECT_EQ(g.size, Vec2(200, 30 + 40 + 20 + 20));
  EXPECT_EQ(g.positions[2][0], Vec2(0, 0));
  EXPECT_EQ(g.positions[1][0], Vec2(0, 30));
  EXPECT_EQ(g.positions[0][0], Vec2(0, 80));
  EXPECT_EQ(g.positions[0][1], Vec2(105, 80));
}

// The 6 is the gap between two buttons in a row. On a narrow screen the modal shrinks below the
// grid's natural width, but the buttons keep their widths.
TEST(MainMenuTest, TheGridKeepsItsWidestRowWhenNarrow) {
  MainMenuFixture f;
  auto c = f.open();
  const double natural = c->grid->Width();
  const double rowWidth = c->home->Width() + c->friends->Width() + 6;
  EXPECT_NEAR(rowWidth, natural, 1e-6);
  EXPECT_NEAR(c->worlds->Width(), natural, 1e-6);
  f.world.screen().setSize(200, 500);
  f.settle();
  EXPECT_LT(f.module().activeModal()->Width(), natural);
  EXPECT_NEAR(c->worlds->Width(), natural, 1e-6);
  EXPECT_NEAR(c->home->Width() + c->friends->Width() + 6, natural, 1e-6);
}

}  // namespace
}  // namespace oblar::testing
