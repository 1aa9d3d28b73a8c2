/*
 * Walks the startup flow from the title screen to a signed-in menu, with each server answer given
 * by hand. A tap starts the version check; after it comes the account check when credentials are
 * stored, or the sign-up window when they are not. A successful sign-up joins the same account
 * check, and only passing that signs the user in and runs the waiting callbacks. Failures show an
 * alert whose button leads back to the title screen or runs a step again. Because answers go to
 * the oldest pending request, a test has to follow the order in which the flow sends them.
 */
#include "shell/menu_startup.hpp"

#include <gtest/gtest.h>

#include "platform/accounts.hpp"
#include "platform/json.hpp"
#include "shell/shell_links.hpp"
#include "ui/uitheme.hpp"
#include "shell/menu.hpp"
#include "shell/signup.hpp"
#include "tests/support/menu_fixture.hpp"
#include "ui/alert.hpp"
#include "ui/loading_modal.hpp"

namespace oblar::testing {
namespace {

using popup::Role;
using startup::Version;

TEST(StartupVersions, ParseAndCompare) {
  EXPECT_EQ(startup::parseVersion("0.0.52"), (Version{0, 0, 52}));
  EXPECT_EQ(startup::parseVersion("x1.4.0-rc"), (Version{1, 4, 0}));
  EXPECT_EQ(startup::parseVersion("1.2.3.4"), (Version{1, 2, 3}));
  EXPECT_EQ(startup::parseVersion("v 1.2 then 3.4.5"), (Version{3, 4, 5}));
  EXPECT_EQ(startup::parseVersion("1.2"), std::nullopt);
  EXPECT_EQ(startup::parseVersion(""), std::nullopt);
  // The first differing number decides: 2 against 1 settles it, although the last numbers, 1 and
  // 5, point the other way. Equal versions are not older.
  EXPECT_FALSE(startup::isOlder({2, 0, 1}, {1, 0, 5}));
  EXPECT_TRUE(startup::isOlder({1, 2, 9}, {1, 3, 0}));
  EXPECT_FALSE(startup::isOlder({1, 3, 0}, {1, 3, 0}));
  EXPECT_TRUE(startup::isOlder({1, 3, 0}, {1, 3, 1}));
}

// A signed-out menu with the app version 1.2.9; the checks answer from the fake web client.
struct StartupFixture : MenuFixture {
  std::vector<std::string> order;

  // The app version, the missing identity and any stored credentials are set before module() is
  // called and the world settles, so the flow under test starts from them.
  explicit StartupFixture(bool credentials = false) : MenuFixture(false, false) {
    device.deviceFacts.appVersion = "1.2.9";
    http->setIdentity(std::nullopt);
    if (credentials) platform.accounts().storeCredentials(access(), {"u-alice", "tok", "alice"});
    module();
    settle();
  }
  MenuStartup& startup() { return *world.loaded<MenuStartup>(); }
  const std::vector<std::string>& events() { return platform.accounts().usageEvents(); }
  // Gives an empty text when no loading window is open, so a comparison with "" checks that it is
  // gone. alertText() does the same for alerts.
  std::string loadingText() {
    auto l = module().loadingModal();
    return l ? l->label()->Text() : "";
  }
  std::string alertText() {
    auto a = module().alertModal();
    return a ? a->message()->Text() : "";
  }
  void press(Role role) {
    auto a = module().alertModal();
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
    // line.
    ASSERT_TRUE(a && a->button(role));
    a->button(role)->release();
    settle();
  }
  // Does not settle, so a test can look at the screen as it is straight after the tap.
  void tap() {
    ASSERT_TRUE(startup().titleScreen());
    startup().titleScreen()->release();
  }
  // Answers the oldest pending request, which must be for `path`.
  void answer(const std::string& path, int status, std::string_view body) {
    ASSERT_GT(http->pendingCount(), 0u) << path;
    // Matching the end of the URL pins the order of the flow: "/users/self/account" does not pass
    // for "/users", so a skipped or repeated step shows up here.
    ASSERT_TRUE(http->pending().url.ends_with(path)) << http->pending().url;
    http->respond(0, status, body);
    settle();
  }
  // 1.0.0 is below the app's 1.2.9, so the check passes.
  void versionOk() { answer("/min-version", 200, R"({"version":"1.0.0"})"); }
  // Calls the window's submit callback directly instead of filling in the form; only the username
  // varies between tests.
  void submit(const std::string& name = "newbie") {
    auto modal = startup().signupModal();
    ASSERT_TRUE(modal);
    modal->onSubmit(name, "key-1", "03-05-2001", "12345678");
  }
};

TEST(Startup, SignedInAtLoadShowsTheTopBarAndRunsCallbacksAtOnce) {
  MenuFixture f(true);
  EXPECT_FALSE(f.world.require<MenuStartup>(f.module(), f.access()).titleScreen());
  EXPECT_TRUE(f.module().topBar().bar->isVisible());
  bool ran = false;
  f.menu().OnAuthComplete([&] { ran = true; });
  // No step lies between adding the callback and this check, so it ran inside OnAuthComplete
  // itself.
  EXPECT_TRUE(ran);
}

TEST(Startup, VersionFailuresReturnToTheTitleScreen) {
  StartupFixture f;
  ASSERT_TRUE(f.startup().titleScreen());
  EXPECT_TRUE(f.module().bottomBar().bar->isVisible());
  EXPECT_FALSE(f.module().topBar().bar->isVisible());
  EXPECT_EQ(f.startup().pressAnywhere()->Text(), "Press Anywhere");

  f.tap();
  EXPECT_FALSE(f.startup().titleScreen());
  EXPECT_FALSE(f.module().bottomBar().bar->isVisible());
  EXPECT_EQ(f.loadingText(), "Checking app version");
  f.answer("/min-version", 500, "");
  EXPECT_EQ(f.loadingText(), "");
  EXPECT_EQ(f.alertText(), "❌ Network error ❌");
  f.press(Role::Positive);
  ASSERT_TRUE(f.startup().titleScreen());

  // A text without three numbers is a network error too; a newer minimum names both.
  f.tap();
  f.answer("/min-version", 200, R"({"version":"1.3"})");
  EXPECT_EQ(f.alertText(), "❌ Network error ❌");
  f.press(Role::Positive);
  f.tap();
  // Parsed as 1.3.0, which is newer than 1.2.9. The alert shows the parsed numbers, without the
  // "v" and "-beta".
  f.answer("/min-version", 200, R"({"version":"v1.3.0-beta"})");
  EXPECT_EQ(f.alertText(), "Oblar needs to be updated!\nMinimum version: 1.3.0\nCurrent version: 1.2.9");
  f.press(Role::Positive);
  EXPECT_TRUE(f.startup().titleScreen());
  EXPECT_TRUE(f.events().empty());
}

TEST(Startup, WithoutCredentialsTheSignUpScreenOpensWithItsCornerButtons) {
  StartupFixture f;
  f.tap();
  // A minimum equal to the app's own version passes, since equal is not older.
  f.answer("/min-version", 200, R"({"version":"1.2.9"})");
  EXPECT_EQ(f.events(), std::vector<std::string>{"SKIP_SPLASHSCREEN_WITH_NO_ACCOUNT"});
  EXPECT_FALSE(f.module().loadingModal());
  ASSERT_TRUE(f.startup().signupModal());
  auto help = f.startup().helpButton(), login = f.startup().loginButton();
  EXPECT_EQ(help->Text(), "👾 Need help?");
  EXPECT_EQ(login->Text(), "🙂 Login");
  const double p = f.world.require<UITheme>().current->padding;
  // The buttons keep one padding from the edges of a 1000 by 500 screen: login from the left, help
  // from the right and the top. Y grows upwards, so a top edge is position plus height.
  EXPECT_NEAR(login->pos().x, p, 1e-9);
  EXPECT_NEAR(help->pos().x + help->Width() + p, 1000, 1e-9);
  EXPECT_NEAR(help->pos().y + help->Height() + p, 500, 1e-9);
  help->release();
  EXPECT_EQ(f.device.openedLinks.back(), f.world.require<ShellLinks>().communityChatLink);

  // A platform screen hides the whole sign-up screen, and brings it back.
  f.openPlatformScreen();
  EXPECT_FALSE(help->isVisible());
  EXPECT_FALSE(f.startup().signupModal()->terms->isVisible());
  f.closePlatformScreen();
  EXPECT_TRUE(help->isVisible());

  // Its close button leads back to the title screen, without the buttons.
  f.startup().signupModal()->close();
  f.settle();
  // The local pointers taken earlier allow this check after the startup has let go of its buttons.
  EXPECT_TRUE(help->isRemoved());
  EXPECT_TRUE(login->isRemoved());
  EXPECT_TRUE(f.startup().titleScreen());
}

TEST(Startup, AFailedSignUpOffersRetryAndCancel) {
  StartupFixture f;
  f.tap();
  f.versionOk();
  f.submit();
  EXPECT_EQ(f.events().back(), "SIGNUP_SUBMIT");
  EXPECT_FALSE(f.startup().helpButton());
  EXPECT_EQ(f.loadingText(), "Creating account");
  // Taken before the answer, because an answered request is no longer pending. The retry below
  // must send the same body without asking for the data again.
  const Value body = bodyOf(f.http->pending());
  f.answer("/users", 500, "");
  EXPECT_FALSE(f.module().loadingModal());
  EXPECT_EQ(f.alertText(), "❌ Sorry, something went wrong.");
  auto alert = f.module().alertModal();
  EXPECT_EQ(MenuFixture::buttonTexts({alert->button(Role::Neutral), alert->button(Role::Positive)}),
            (std::vector<std::string>{"Cancel", "Retry"}));
  EXPECT_LT(alert->button(Role::Neutral)->pos().x, alert->button(Role::Positive)->pos().x);
  f.press(Role::Positive);
  EXPECT_EQ(f.loadingText(), "Creating account");
  EXPECT_EQ(JsonCodec::encode(bodyOf(f.http->pending())), JsonCodec::encode(body));
  // An answer without credentials fails as well.
  f.answer("/users", 200, R"({"credentials":{"user-id":"u1"}})");
  f.press(Role::Neutral);
  EXPECT_TRUE(f.startup().titleScreen());
  EXPECT_FALSE(f.platform.accounts().hasStoredCredentials());
}

TEST(Startup, ASignUpCompletesOnceInOrder) {
  StartupFixture f;
  // The player arrives with placeholder name and ID before there is an account; completing the
  // sign-up has to write the real ones onto this same object.
  auto player = f.world.require<Players>().arrive({1, "...", "...", true});
  std::vector<std::string> order;
  f.menu().OnAuthComplete([&] { order.push_back("first"); });
  f.menu().OnAuthComplete([&] { order.push_back("second"); });
  f.tap();
  f.versionOk();
  f.submit("newbie");
  f.answer("/users", 200, R"({"credentials":{"user-id":"u-new","token":"t-new"}})");
  EXPECT_EQ(f.events().back(), "ACCOUNT_CREATED");
  EXPECT_TRUE(f.platform.accounts().hasStoredCredentials());
  // The new identity is already on the client while the account check is still waiting for its
  // answer.
  EXPECT_EQ(f.http->identity()->userId, "u-new");
  EXPECT_EQ(f.loadingText(), "Checking user info");
  f.answer("/users/self/account", 200, R"({"hasDOB":true,"hasUsername":true})");
  // Callbacks added before sign-in wait for the account check and then run in the order they were
  // added.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(f.platform.accounts().isAuthenticated());
  EXPECT_FALSE(f.module().loadingModal());
  EXPECT_TRUE(f.module().topBar().bar->isVisible());
  EXPECT_FALSE(f.module().bottomBar().bar->isVisible());
  EXPECT_EQ(player->username(), "newbie");
  EXPECT_EQ(player->userID(), "u-new");
  // A callback added now runs at once; nothing runs twice.
  f.menu().OnAuthComplete([&] { order.push_back("late"); });
  f.settle(1);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "late"}));
  EXPECT_EQ(f.module().topBar().username->Text(), "newbie");
}

TEST(Startup, AnAnonymousAccountIsLoggedOutAndTheChecksRunAgain) {
  StartupFixture f(true);
  f.tap();
  f.versionOk();
  EXPECT_EQ(f.loadingText(), "Checking user info");
  // A false hasUsername marks the account as anonymous, which gets an alert of its own instead of
  // the general failure.
  f.answer("/users/self/account", 200, R"({"hasDOB":true,"hasUsername":false})");
  EXPECT_EQ(f.alertText(), std::string(MenuStartup::kAnonymous));
  EXPECT_EQ(f.module().alertModal()->button(Role::Positive)->Text(), "Create a new account");
  f.press(Role::Positive);
  EXPECT_FALSE(f.platform.accounts().hasStoredCredentials());
  // The button skips the title screen and starts again at the version check. With the credentials
  // gone, that run ends at the sign-up window.
  EXPECT_FALSE(f.startup().titleScreen());
  EXPECT_EQ(f.loadingText(), "Checking app version");
  f.versionOk();
  EXPECT_TRUE(f.startup().signupModal());
}

TEST(Startup, NoDeadEndUnderTheLoadingWindow) {
  {
    // A login key was asked for: the step fails, the title screen comes back after the alert.
    StartupFixture f;
    f.platform.accounts().setAskedForMagicKey(f.access(), true);
    f.tap();
    f.versionOk();
    EXPECT_EQ(f.lines().back(), "MAGIC KEY CHECK NOT IMPLEMENTED");
    EXPECT_FALSE(f.module().loadingModal());
    EXPECT_EQ(f.alertText(), "❌ Sorry, something went wrong.");
    f.press(Role::Positive);
    EXPECT_TRUE(f.startup().titleScreen());
  }
  {
    // Credentials the service no longer knows: cleared, so the next tap signs up.
    StartupFixture f(true);
    f.tap();
    f.versionOk();
    // Both places are cleared, the stored credentials and the client's identity; if either stayed,
    // the next run could still act as the old user.
    f.answer("/users/self/account", 401, R"({"error":{"status":401}})");
    EXPECT_EQ(f.alertText(), "❌ Sorry, something went wrong.");
    EXPECT_FALSE(f.platform.accounts().hasStoredCredentials());
    EXPECT_FALSE(f.http->identity());
    f.press(Role::Positive);
    f.tap();
    f.versionOk();
    EXPECT_TRUE(f.startup().signupModal());
  }
  {
    // The check after a sign-up that does not succeed ends at the title screen too.
    StartupFixture f;
    f.tap();
    f.versionOk();
    f.submit();
    f.answer("/users", 200, R"({"credentials":{"user-id":"u-new","token":"t-new"}})");
    // The sign-up itself succeeded, but hasDOB is false, so the user is not authenticated and must
    // not be left behind the loading window.
    f.answer("/users/self/account", 200, R"({"hasDOB":false})");
    EXPECT_FALSE(f.module().loadingModal());
    EXPECT_EQ(f.alertText(), "❌ Sorry, something went wrong.");
    f.press(Role::Positive);
    EXPECT_TRUE(f.startup().titleScreen());
    EXPECT_FALSE(f.platform.accounts().isAuthenticated());
  }
}

TEST(Startup, AccountInformationWithoutTheFlagsPasses) {
  StartupFixture f(true);
  bool done = false;
  f.menu().OnAuthComplete([&] { done = true; });
  f.tap();
  f.versionOk();
  // Only a flag that is present and false stops the flow; an empty object has neither flag and
  // passes.
  f.answer("/users/self/account", 200, "{}");
  EXPECT_TRUE(done);
  EXPECT_FALSE(f.startup().titleScreen());
}

}  // namespace
}  // namespace oblar::testing
