// Login and account information on the local web service, and the sign-up flow and the
// platform's login screen through the real client.
#include <sys/stat.h>

#include <memory>

#include "devserver_fixture.hpp"
#include "platform/accounts.hpp"
#include "platform/curl_http.hpp"
#include "platform/input.hpp"
#include "platform/login_screen.hpp"
#include "platform/players.hpp"
#include "shell/menu.hpp"
#include "shell/menu_startup.hpp"
#include "shell/signup.hpp"
#include "tests/support/test_http_server.hpp"
#include "tests/support/ui_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

using LoginRoutes = DevServerTest;

TEST_F(LoginRoutes, AccountInformationNeedsTheCaller) {
  Account ada = signUp("adalove");
  Answer a = get("/users/self/account", &ada);
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(a.value(), (json{{"hasDOB", true}, {"hasUsername", true}}));
  EXPECT_EQ(get("/users/self/account").status, 401);
  // The id has the right form but belongs to no account, and the answer is the same 401 as for a
  // caller without credentials.
  Account stranger{"00000000-0000-4000-8000-00000000ffff", "nope", "x"};
  EXPECT_EQ(get("/users/self/account", &stranger).status, 401);
}

TEST_F(LoginRoutes, TheStoredHashIsCheckedAndFailuresForOneNameAreSlowed) {
  Account ada = signUp("adalove");
  signUp("bobby");
  Answer ok = post("/login", json{{"username", "adalove"}, {"password", "correct horse"}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  // The login answer is turned into an Account, so the new token can sign the next request. A
  // missing field would become an empty string and fail the comparisons below.
  Account again{ok.value()["credentials"].value("user-id", ""), ok.value()["credentials"].value("token", ""), ""};
  EXPECT_EQ(again.id, ada.id);
  // A login hands out a new token for the same user id.
  EXPECT_NE(again.token, ada.token);
  EXPECT_EQ(get("/users/self/account", &again).status, 200);

  // An unknown name gets the same 401 as a wrong password, so the status does not tell which names
  // exist.
  EXPECT_EQ(post("/login", json{{"username", "nobody"}, {"password", "correct horse"}}).status, 401);
  EXPECT_EQ(post("/login", json{{"username", "adalove"}, {"password", 12}}).status, 400);
  // These three wrong passwords still get a plain 401; the attempt after them is answered with 429
  // whatever its password.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(post("/login", json{{"username", "adalove"}, {"password", "wrong horse"}}).status, 401);
  }
  // Past the free failures even the right password waits; another name does not.
  Answer slowed = post("/login", json{{"username", "adalove"}, {"password", "correct horse"}});
  EXPECT_EQ(slowed.status, 429);
  EXPECT_EQ(post("/login", json{{"username", "bobby"}, {"password", "correct horse"}}).status, 200);
  // "horse" is in both the right and the wrong password, so one search covers both.
  for (const auto& line : logLines()) EXPECT_EQ(line.find("horse"), std::string::npos) << line;
}

// A signed-out world on the local web service through the real client, its credentials kept
// in a file of a fresh state folder.
class SignUpFlow : public DevServerTest {
 protected:
  // The service has to be up first, because its port is part of the origin. That origin goes to
  // the client and to the credential store, which also names its file by it.
  void SetUp() override {
    DevServerTest::SetUp();
    origin_ = "http://127.0.0.1:" + std::to_string(port_);
    f_ = std::make_unique<oblar::testing::UIFixture>();
    auto client = std::make_unique<CurlHttpClient>(CurlHttpOptions{.connectTimeoutMs = 2000, .timeoutMs = 5000});
    http_ = client.get();
    http_->setApiOrigin(origin_);
    http_->setLog([this](const std::string& line) { requests_.push_back(line); });
    f_->platform.setHttpClient(std::move(client));
    f_->platform.accounts().setCredentialStore(f_->access(),
                                               std::make_unique<FileCredentialStore>(dir_ / "state", origin_));
  }
  // The fixture goes first, and the client with it, while the service still runs and requests_,
  // which the client's log callback writes to, still exists.
  void TearDown() override {
    f_.reset();
    DevServerTest::TearDown();
  }
  // Steps the world by a sixtieth of a second per round while the client works, until done()
  // holds. The result must be checked, as the wait can end without it.
  bool pumpUntil(const std::function<bool()>& done) {
    return oblar::testing::pumpUntil(*http_, [&] { f_->world.step(1.0 / 60); }, done);
  }
  MenuModule& menu() { return f_->world.require<MenuModule>(f_->access()); }
  MenuStartup& startup() { return *f_->world.loaded<MenuStartup>(); }

  std::string origin_;
  std::unique_ptr<oblar::testing::UIFixture> f_;
  CurlHttpClient* http_ = nullptr;
  std::vector<std::string> requests_;
};

// Walks the sign-up from the title screen to the filled top bar, then looks for the token and the
// password in the logs, and last opens a second world on the same platform.
TEST_F(SignUpFlow, ANewUserEndsSignedInWithTheTopBarFilledAndNoSecretShown) {
  f_->world.require<Players>().arrive({1, "...", "...", true});
  menu();
  startup().titleScreen()->release();
  ASSERT_TRUE(pumpUntil([&] { return startup().signupModal() != nullptr; }));
  auto modal = startup().signupModal();
  const auto& P = modal->parts();
  P.month->onSelect(*P.month, 4);
  P.day->onSelect(*P.day, 21);
  P.year->onSelect(*P.year, 20);
  P.password->setText("correct horse");
  P.username->setText("newbie");
  P.signUp->release();
  ASSERT_TRUE(pumpUntil([&] { return f_->platform.accounts().isAuthenticated(); }));
  // Being signed in is not enough: the balance comes with an answer of its own, so the top bar is
  // checked after that has arrived.
  ASSERT_TRUE(pumpUntil([&] { return menu().coins().has_value(); }));
  EXPECT_EQ(menu().topBar().username->Text(), "newbie");
  EXPECT_TRUE(menu().topBar().bar->isVisible());
  EXPECT_EQ(f_->platform.accounts().usageEvents(),
            (std::vector<std::string>{"SKIP_SPLASHSCREEN_WITH_NO_ACCOUNT", "SIGNUP_SUBMIT", "ACCOUNT_CREATED"}));

  // The file is the owner's alone; its token is the identity, and appears nowhere else.
  const auto file = dir_ / "state" / credentialFileName(origin_);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions: read and write for the owner,
  // nothing for the others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string token = http_->identity()->token;
  // An empty token would be found at position 0 of every line, and the searches below would fail
  // for the wrong reason.
  ASSERT_FALSE(token.empty());
  const std::vector<std::string> consoleLines = f_->lines();
  // The list needs pointers of one type; as_const gives requests_ the same const type as
  // consoleLines.
  for (const auto* lines : {&consoleLines, &std::as_const(requests_)}) {
    for (const auto& line : *lines) {
      EXPECT_EQ(line.find(token), std::string::npos) << line;
      EXPECT_EQ(line.find("correct horse"), std::string::npos) << line;
    }
  }
  for (const auto& line : logLines()) EXPECT_EQ(line.find(token), std::string::npos) << line;
  EXPECT_EQ(get("/users?username=newbie").status, 200);

  // The next world starts signed in, its top bar at once.
  oblar::World next(f_->platform);
  // Nothing is pumped for this world: the platform already holds the signed-in account, so the bar
  // must be there as soon as the menu is built.
  next.screen().setSize(1000, 500);
  auto& nextMenu = next.require<MenuModule>(f_->access());
  EXPECT_TRUE(nextMenu.topBar().bar->isVisible());
  EXPECT_FALSE(next.loaded<MenuStartup>()->titleScreen());
}

TEST_F(SignUpFlow, TheLoginScreenSignsInOnceAndKeepsTheFormOnARefusal) {
  signUp("adalove");
  menu();
  auto& accounts = f_->platform.accounts();
  // Collects each call of the callback, so a refusal that reported back, or a success reported
  // twice, would show up in the comparison at the end.
  std::vector<bool> answers;
  accounts.openLoginScreen(f_->access(), f_->world, [&](bool ok, std::optional<AccountInfo>) { answers.push_back(ok); });
  EXPECT_TRUE(accounts.platformScreenOpen());
  EXPECT_TRUE(menu().menu().IsActive());
  auto& input = f_->world.input();
  auto type = [&](const std::string& text) {
    // Sends one key press per byte, which suits the plain ASCII texts typed here.
    for (char c : text) input.key(std::string(1, c), 0, 0, true);
  };
  type("adalove");
  input.key("", 2, 0, true);  // Return: on to the password
  type("wrong horse");
  input.key("", 2, 0, true);
  auto& screen = f_->world.require<LoginScreen>();
  // The refusal is in once the screen no longer waits for an answer; the message and the cleared
  // password are read after that.
  ASSERT_TRUE(pumpUntil([&] { return !screen.pending(); }));
  EXPECT_EQ(screen.message(), "❌ wrong username or password");
  EXPECT_EQ(screen.passwordLength(), 0u);
  EXPECT_TRUE(answers.empty());
  // The name is not typed again: it stayed in the form, the password field was emptied, and typing
  // still goes there.
  type("correct horse");
  const Vec2 at = screen.signInPoint();
  // The pointer takes fractions of the screen, so the point is divided by the width of 1000 and
  // the height of 500.
  input.pointerDown(1, Vec2(at.x / 1000, at.y / 500));
  input.pointerUp(1, Vec2(at.x / 1000, at.y / 500));
  ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_FALSE(accounts.platformScreenOpen());
  EXPECT_EQ(accounts.storedUser()->username, "adalove");
  // A closed screen must not go on holding the input.
  EXPECT_EQ(input.capture(), nullptr);
  for (const auto& line : requests_) EXPECT_EQ(line.find("horse"), std::string::npos) << line;
}

}  // namespace
}  // namespace oblar::devserver::testing
