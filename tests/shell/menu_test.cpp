/*
 * Checks the menu's windows, its two backgrounds and the rule for when the menu counts as active.
 * A modal, an alert, a loading window or a platform screen makes it active; while it is, pad
 * events are swallowed and the become and resign callbacks mark the changes. Most tests open
 * something, let the animations settle and then compare callbacks, press handlers and background
 * opacity. Handlers change at once while opacity fades, which is why some checks come before a
 * settle and others after it. The rest covers alert buttons, access checks, chat opening and modal
 * layout.
 */
#include "shell/menu.hpp"

#include <gtest/gtest.h>

#include "core/localevent.hpp"
#include "platform/device_bridge.hpp"
#include "platform/screen.hpp"
#include "shell/chat.hpp"
#include "shell/friends.hpp"
#include "tests/support/menu_fixture.hpp"
#include "ui/alert.hpp"
#include "ui/loading_modal.hpp"

namespace oblar::testing {
namespace {

using Name = LocalEvent::Name;
using popup::Role;

// Records the menu's announcements and whether the pad reaches a regular listener.
struct ActivityLog {
  std::vector<std::string> lines;
  int padSeen = 0;
  // The menu tells callbacks apart by pointer, so the pointers are kept here. Both lambdas and the
  // pad listener capture this, so a log must not be copied or moved once it is built.
  Menu::ActiveCallback become, resign;
  LocalEventListenerPtr pad;

  explicit ActivityLog(MenuFixture& f) {
    become = std::make_shared<const std::function<void()>>([this] { lines.push_back("become"); });
    resign = std::make_shared<const std::function<void()>>([this] { lines.push_back("resign"); });
    f.menu().AddDidBecomeActiveCallback(become);
    f.menu().AddDidResignActiveCallback(resign);
    pad = f.bus.Listen(Name::DirPad, [this](const Args&) { ++padSeen; });
  }
  // Whether a pad event got through to the regular listener.
  bool padPasses(MenuFixture& f) {
    // Compares the count around one send, so earlier pad events do not matter.
    const int before = padSeen;
    f.bus.Send(Name::DirPad, {Value(0.0), Value(1.0)});
    return padSeen > before;
  }
};

// A node without a colour counts as fully transparent.
double alpha(const UINodePtr& n) { return n->Color().value_or(RgbaColor(0, 0, 0, 0)).a; }

TEST(MenuTest, SwitchingFromFriendsToChatResignsThenBecomesActive) {
  MenuFixture f;
  auto& m = f.module();
  ActivityLog log(f);
  // The baseline: with nothing open, the pad reaches the game.
  EXPECT_TRUE(log.padPasses(f));
  m.showModal(MODAL_KEYS.FRIENDS);
  f.settle();
  EXPECT_EQ(log.lines, std::vector<std::string>{"become"});
  EXPECT_FALSE(log.padPasses(f));
  EXPECT_TRUE(m.background()->hasOnPress());
  EXPECT_EQ(alpha(m.background()), 200);

  // Held so that the old window can still be asked whether it closed after the chat has replaced
  // it.
  auto friendsWindow = m.activeModal();
  std::vector<bool> blockedAtResign;
  // Sends a pad event from inside the resign callback, the one moment that shows whether the
  // blockers are still in place.
  m.menu().AddDidResignActiveCallback(Menu::Callback([&] { blockedAtResign.push_back(!log.padPasses(f)); }));
  m.showModal(MODAL_KEYS.CHAT);
  EXPECT_TRUE(friendsWindow->isClosed());
  // A switch between modals counts as a full resign and become, not as one unbroken active spell.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"become", "resign", "become"}));
  // The blockers go after the resign callbacks run, and come back with the chat.
  EXPECT_EQ(blockedAtResign, std::vector<bool>{true});
  EXPECT_FALSE(log.padPasses(f));
  EXPECT_EQ(m.activeModalKey(), MODAL_KEYS.CHAT);
  EXPECT_TRUE(m.background()->hasOnPress());
  EXPECT_TRUE(f.platform.deviceBridge().pointerForcedVisible());

  m.closeModal();
  EXPECT_EQ(log.lines.back(), "resign");
  EXPECT_TRUE(log.padPasses(f));
  // The press handler goes with the close itself, while the dimming needs the settle below to fade
  // from 200 to 0.
  EXPECT_FALSE(m.background()->hasOnPress());
  EXPECT_FALSE(f.platform.deviceBridge().pointerForcedVisible());
  f.settle();
  EXPECT_EQ(alpha(m.background()), 0);
}

TEST(MenuTest, AKeyThatBuildsNothingClosesTheOpenModal) {
  MenuFixture f;
  auto& m = f.module();
  ActivityLog log(f);
  m.showModal(MODAL_KEYS.OBLAR_MENU);
  auto mainMenu = m.activeModal();
  // This key builds no window here, yet the open one is closed first, so the menu ends up inactive
  // after a single resign.
  m.showModal(MODAL_KEYS.SETTINGS);
  EXPECT_TRUE(mainMenu->isClosed());
  EXPECT_EQ(m.activeModal(), nullptr);
  EXPECT_FALSE(m.menu().IsActive());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"become", "resign"}));
  // Closing with nothing open must not announce a second resign: the log stays at two lines.
  m.showModal(std::nullopt);
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST(MenuTest, TheWorldsGameMenuHookRunsBeforeTheMenuOpens) {
  MenuFixture f;
  auto& m = f.module();
  int calls = 0, openAtCall = 0;
  f.world.hooks().onGameMenuOpen = [&] {
    ++calls;
    // Adds one if a modal already exists when the hook runs; the sum staying 0 shows that the hook
    // comes first.
    openAtCall += m.activeModal() != nullptr;
  };
  m.showModal(MODAL_KEYS.OBLAR_MENU);
  m.showModal(MODAL_KEYS.OBLAR_MENU);
  m.showModal(MODAL_KEYS.FRIENDS);  // from one modal to the next: the menu was open already
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(openAtCall, 0);
  m.closeModal();
  // An error in the world's hook is printed and must not keep the menu from opening.
  f.world.hooks().onGameMenuOpen = [] { throw ScriptError("boom"); };
  m.showModal(MODAL_KEYS.FRIENDS);
  EXPECT_NE(m.activeModal(), nullptr);
  EXPECT_EQ(f.lines().back(), "❌ boom");
}

TEST(MenuTest, APlatformScreenOverAModalAndAnAlertHidesBothWithoutACallback) {
  MenuFixture f;
  auto& m = f.module();
  m.showModal(MODAL_KEYS.OBLAR_MENU);
  m.showAlert({.message = "hi"});
  f.settle();
  // Created after the modal and the alert are up, so it records only what the platform screen
  // itself causes.
  ActivityLog log(f);
  f.openPlatformScreen();
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(m.activeModal()->node()->isVisible());
  EXPECT_FALSE(m.alertModal()->node()->isVisible());
  // Both backgrounds give up their press handlers along with their dimming, though the windows
  // behind the platform screen stay open and only turn invisible.
  EXPECT_FALSE(m.background()->hasOnPress());
  EXPECT_FALSE(m.alertBackground()->hasOnPress());
  EXPECT_TRUE(m.topBar().oblarBtn->disabled());
  EXPECT_TRUE(m.topBar().chatBtn->disabled());
  EXPECT_TRUE(m.topBar().friendsBtn->disabled());
  EXPECT_FALSE(m.topBar().profileFrame->isVisible());
  EXPECT_EQ(m.topBar().chatMessage[0]->Color(), RgbaColor(255, 255, 255, 50));
  f.settle();
  EXPECT_EQ(alpha(m.background()), 0);
  EXPECT_EQ(alpha(m.alertBackground()), 0);

  f.closePlatformScreen();
  // The menu was active before, during and after the platform screen, so there is no change to
  // announce.
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(m.activeModal()->node()->isVisible());
  EXPECT_TRUE(m.alertModal()->node()->isVisible());
  EXPECT_TRUE(m.background()->hasOnPress());
  EXPECT_FALSE(m.topBar().oblarBtn->disabled());
  EXPECT_EQ(m.topBar().chatMessage[0]->Color(), RgbaColor(200, 200, 200, 255));
  f.settle();
  EXPECT_EQ(alpha(m.background()), 200);
  EXPECT_EQ(alpha(m.alertBackground()), 200);
}

TEST(MenuTest, APlatformScreenOverNothingMakesTheMenuActiveUndimmed) {
  MenuFixture f;
  auto& m = f.module();
  ActivityLog log(f);
  f.openPlatformScreen();
  EXPECT_EQ(log.lines, std::vector<std::string>{"become"});
  EXPECT_TRUE(m.menu().IsActive());
  EXPECT_FALSE(log.padPasses(f));
  // The platform screen alone blocks the pad, but the menu's background neither dims nor catches
  // presses, as there is no window of its own behind it.
  EXPECT_FALSE(m.background()->hasOnPress());
  f.settle();
  EXPECT_EQ(alpha(m.background()), 0);
  f.closePlatformScreen();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"become", "resign"}));
  EXPECT_TRUE(log.padPasses(f));
}

TEST(MenuTest, PadEventsAreSwallowedWhileActive) {
  MenuFixture f;
  auto& m = f.module();
  int systemSeen = 0, regularSeen = 0;
  auto system = f.bus.Listen(Name::AnalogPad, [&](const Args&) { ++systemSeen; },
                             ListenConfig{.system = &f.access()});
  auto regular = f.bus.Listen(Name::AnalogPad, [&](const Args&) { ++regularSeen; });
  m.showLoading("wait");
  // Send returns true when a listener swallows the event. Here even the system listener, which was
  // added before the menu became active, sees nothing.
  EXPECT_TRUE(f.bus.Send(Name::AnalogPad, {Value(1.0), Value(0.0)}));
  EXPECT_TRUE(f.bus.Send(Name::DirPad, {Value(1.0), Value(0.0)}));
  EXPECT_EQ(systemSeen + regularSeen, 0);
  m.hideLoading();
  EXPECT_FALSE(f.bus.Send(Name::AnalogPad, {Value(1.0), Value(0.0)}));
  EXPECT_EQ(systemSeen, 1);
  EXPECT_EQ(regularSeen, 1);
}

TEST(MenuTest, AlertButtons) {
  struct Case {
    AlertConfig config;
    // "-" stands for a role that has no button.
    std::vector<std::string> buttons;  // neutral, negative, positive
  };
  std::vector<Case> cases;
  // The positive button is there even without a callback or a label, so an alert can be dismissed.
  cases.push_back({{.message = "plain"}, {"-", "-", "OK"}});
  cases.push_back({{.message = "all",
                    .positiveCallback = [] {},
                    .negativeCallback = [] {},
                    .neutralCallback = [] {}},
                   {"...", "No", "OK"}});
  // The callback decides whether a neutral or negative button exists, and a label only renames it:
  // "Nope" comes without a callback, so no negative button appears.
  cases.push_back({{.message = "labels",
                    .positiveLabel = "Yes",
                    .positiveCallback = [] {},
                    .negativeLabel = "Nope",
                    .neutralLabel = "Later",
                    .neutralCallback = [] {}},
                   {"Later", "-", "Yes"}});
  for (const auto& k : cases) {
    SCOPED_TRACE(*k.config.message);
    MenuFixture f;
    auto& m = f.module();
    m.showAlert(k.config);
    f.settle();
    auto alert = m.alertModal();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message()->Text(), *k.config.message);
    EXPECT_EQ(MenuFixture::buttonTexts({alert->button(Role::Neutral), alert->button(Role::Negative),
                                        alert->button(Role::Positive)}),
              k.buttons);
    // Starts left of the screen so the first button passes; each later one must stand further
    // right. Missing roles are skipped.
    double x = -1;
    for (Role r : popup::kRoles) {
      if (!alert->button(r)) continue;
      EXPECT_GT(alert->button(r)->pos().x, x);
      x = alert->button(r)->pos().x;
    }
    alert->button(Role::Positive)->release();
    EXPECT_EQ(m.alertModal(), nullptr);
    EXPECT_FALSE(m.menu().IsActive());
  }
}

TEST(MenuTest, ASecondAlertBouncesTheFirstAndNeverRuns) {
  MenuFixture f;
  auto& m = f.module();
  std::vector<std::string> ran;
  m.menu().ShowAlert({.message = "first", .positiveCallback = [&] { ran.push_back("first"); }}, f.access());
  auto first = m.alertModal();
  f.settle();
  // Read after the settle, since during the opening animation the window is not yet at its resting
  // place.
  const double restY = first->node()->pos().y;
  m.menu().ShowAlert({.message = "second",
                      .positiveCallback = [&] { ran.push_back("second"); },
                      .negativeCallback = [&] { ran.push_back("second no"); }},
                     f.access());
  // The second alert is dropped, not queued: the first window stays, and pressing its button later
  // runs only the first callback.
  EXPECT_EQ(m.alertModal(), first);
  EXPECT_LT(first->node()->pos().y, restY);  // bounced: back below its place
  f.settle();
  // An alert asked for from inside a button's callback finds the old one still there.
  m.menu().AddDidResignActiveCallback(Menu::Callback([] {}));
  first->button(Role::Positive)->release();
  EXPECT_EQ(ran, std::vector<std::string>{"first"});
  EXPECT_EQ(m.alertModal(), nullptr);
}

TEST(MenuTest, LoadingTwiceKeepsOneWindow) {
  MenuFixture f;
  auto& m = f.module();
  ActivityLog log(f);
  m.menu().loading("Checking", f.access());
  auto window = m.loadingModal();
  m.menu().loading("Still checking", f.access());
  EXPECT_EQ(m.loadingModal(), window);
  EXPECT_EQ(window->label()->Text(), "Still checking");
  EXPECT_EQ(log.lines, std::vector<std::string>{"become"});
  // The loading window sits in the alert layer, not in the one for ordinary modals.
  EXPECT_EQ(window->node()->parent(), m.alertBackground());
  m.hideLoading();
  // Hiding twice is harmless: the second call finds no window and announces nothing.
  m.hideLoading();
  EXPECT_TRUE(window->isClosed());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"become", "resign"}));
}

TEST(MenuTest, PrivilegedOperationsRefuseAnotherAccess) {
  MenuFixture f;
  // A second platform supplies a genuine access object that belongs to somebody else, so the
  // checks have to compare the object and not just its type.
  Platform other;
  const SystemAccess& foreign = other.systemAccess();
  auto& menu = f.menu();
  // Runs the call and returns the error text, or an empty text if nothing was thrown. Other kinds
  // of exception pass through and fail the test.
  auto refusal = [](const std::function<void()>& call) -> std::string {
    try {
      call();
    } catch (const ScriptError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(refusal([&] { menu.ShowAlert({}, foreign); }), "menu:ShowAlert requires System privileges");
  EXPECT_EQ(refusal([&] { menu.loading("x", foreign); }), "menu:loading requires System privileges");
  // With both the access and the message wrong, the access error wins, so access is checked first.
  EXPECT_EQ(refusal([&] { menu.loading(std::nullopt, foreign); }), "menu:loading requires System privileges");
  EXPECT_EQ(refusal([&] { menu.loading(std::nullopt, f.access()); }),
            "menu:loading(message, system) expects message to be a string");
  EXPECT_EQ(refusal([&] { menu.openURLWarning("https://x.test", foreign); }),
            "menu.openURLWarning requires System privileges");
  // The refused calls left nothing behind: no alert and no loading window.
  EXPECT_FALSE(menu.IsActive());

  menu.openURLWarning("https://x.test/page", f.access());
  auto alert = f.module().alertModal();
  EXPECT_EQ(alert->message()->Text(), "Taking you to https://x.test/page. Are you sure you want to go there?");
  alert->button(Role::Positive)->release();
  EXPECT_EQ(f.device.openedLinks, std::vector<std::string>{"https://x.test/page"});
}

TEST(MenuTest, ShowNeedsSignInBouncesAndStaysShutUnderAPlatformScreen) {
  {
    MenuFixture f(false);
    f.menu().Show();
    EXPECT_EQ(f.module().activeModal(), nullptr);
    EXPECT_FALSE(f.module().topBar().bar->isVisible());
  }
  MenuFixture f;
  auto& m = f.module();
  // Hidden first, so that the check below shows Show bringing the bar back.
  m.hideTopBar();
  m.menu().Show();
  EXPECT_TRUE(m.topBar().bar->isVisible());
  auto window = m.activeModal();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(m.activeModalKey(), MODAL_KEYS.OBLAR_MENU);
  f.settle();
  const double restY = window->node()->pos().y;
  m.menu().Show();
  EXPECT_EQ(m.activeModal(), window);
  // The bounce restarts the window below its resting place; after the settle it must be back at
  // exactly the same height, so repeated calls do not make it drift.
  EXPECT_LT(window->node()->pos().y, restY);
  f.settle();
  EXPECT_DOUBLE_EQ(window->node()->pos().y, restY);

  m.closeModal();
  m.hideTopBar();
  f.openPlatformScreen();
  // Under a platform screen Show still restores the top bar but opens no modal.
  m.menu().Show();
  EXPECT_TRUE(m.topBar().bar->isVisible());
  EXPECT_EQ(m.activeModal(), nullptr);
}

TEST(MenuTest, OpenChat) {
  {
    MenuFixture f(false);
    f.module();
    std::vector<std::string> texts;
    auto l = f.bus.Listen(Name::SetChatTextInput, [&](const Args& a) { texts.push_back(*a[0].asText()); });
    f.bus.Send(Name::OpenChat, {Value("/")});
    EXPECT_EQ(f.module().activeModal(), nullptr);
    EXPECT_TRUE(texts.empty());
  }
  MenuFixture f;
  auto& m = f.module();
  std::vector<std::string> texts;
  auto l = f.bus.Listen(Name::SetChatTextInput, [&](const Args& a) { texts.push_back(*a[0].asText()); });
  // False means the event was not swallowed, so other OpenChat listeners can still get it.
  EXPECT_FALSE(f.bus.Send(Name::OpenChat));
  auto chat = m.activeModal();
  EXPECT_EQ(m.activeModalKey(), MODAL_KEYS.CHAT);
  f.settle();
  const double restY = chat->node()->pos().y;
  EXPECT_FALSE(f.bus.Send(Name::OpenChat, {Value("/")}));
  EXPECT_EQ(m.activeModal(), chat);
  EXPECT_LT(chat->node()->pos().y, restY);
  // Each OpenChat passes on one text, and a missing argument becomes an empty one, even when the
  // chat is already open.
  EXPECT_EQ(texts, (std::vector<std::string>{"", "/"}));
  // The static cast does no check of its own; it relies on the chat key asserted above.
  auto content = std::static_pointer_cast<ChatContent>(chat->contentStack().back());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->input()->Text(), "/");
}

TEST(MenuTest, CallbacksAreASetByIdentity) {
  MenuFixture f;
  auto& menu = f.menu();
  int runs = 0;
  auto cb = std::make_shared<const std::function<void()>>([&] { ++runs; });
  menu.AddDidBecomeActiveCallback(cb);
  // Adding the same pointer again does not make it run twice, and the null pointer on the next
  // line is ignored.
  menu.AddDidBecomeActiveCallback(cb);
  menu.AddDidBecomeActiveCallback(Menu::ActiveCallback());
  f.module().showLoading("a");
  EXPECT_EQ(runs, 1);
  // Needed so that the next loading window is a fresh activation; otherwise the unchanged count
  // would prove nothing about the removal.
  f.module().hideLoading();
  menu.RemoveDidBecomeActiveCallback(cb);
  f.module().showLoading("b");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Menu::toString(), "[Menu]");
  EXPECT_EQ(Menu::typeName(), "Menu");
}

TEST(MenuTest, ModalSizesAndPlaceKeepClearOfInsetsAndTheTopBar) {
  MenuFixture f;
  auto& m = f.module();
  f.world.screen().setSafeArea({.top = 20, .bottom = 10, .left = 30, .right = 40});
  f.settle(0.1);
  const double bar = m.menu().Height();
  // The bar reaches the top of the 500 high screen, so its height already takes in the top inset
  // of 20.
  EXPECT_DOUBLE_EQ(m.topBar().bar->pos().y + bar, 500);
  // The insets and a margin of 12 on each side leave 906. The height below subtracts the bottom
  // inset and the bar but not the top inset, which the bar covers.
  EXPECT_DOUBLE_EQ(m.maxModalWidth(), 1000 - 30 - 40 - 24);
  EXPECT_DOUBLE_EQ(m.maxModalHeight(), 500 - 10 - bar - 24);
  f.world.screen().setSize(3000, 800);
  // 3000 - 70 - 24 would give 2906, so the upper limit of 1400 applies.
  EXPECT_DOUBLE_EQ(m.maxModalWidth(), 1400);
  m.hideTopBar();
  // A hidden bar still reports its height, so modals keep the same place whether it is shown or
  // not.
  EXPECT_DOUBLE_EQ(m.menu().Height(), bar);

  m.showModal(MODAL_KEYS.OBLAR_MENU);
  f.settle();
  auto w = m.activeModal();
  // The window is centred between the bottom inset plus margin, 22, and the bar minus margin.
  // Across, its centre is 1500, half the full width: the unequal side insets of 30 and 40 do not
  // shift it.
  const double vMin = 10 + 12, vMax = 800 - bar - 12;
  EXPECT_NEAR(w->node()->pos().x, 1500 - w->Width() / 2, 1e-6);
  EXPECT_NEAR(w->node()->pos().y, (vMin + vMax) / 2 - w->Height() / 2, 1e-6);
}

}  // namespace
}  // namespace oblar::testing
