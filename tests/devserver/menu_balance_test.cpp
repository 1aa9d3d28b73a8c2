// The top bar and the coin screen read a new user's balance from the local web service
// through the real client.
#include <memory>

#include "devserver_fixture.hpp"
#include "platform/accounts.hpp"
#include "platform/curl_http.hpp"
#include "platform/players.hpp"
#include "shell/coins.hpp"
#include "shell/menu.hpp"
#include "tests/support/test_http_server.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

class MenuBalanceTest : public DevServerTest {
 protected:
  // The service starts first because the client's origin needs its port. The platform then owns
  // the client, and http_ is kept for setting the identity and pumping.
  void SetUp() override {
    DevServerTest::SetUp();
    auto client = std::make_unique<CurlHttpClient>(CurlHttpOptions{.connectTimeoutMs = 2000, .timeoutMs = 5000});
    http_ = client.get();
    http_->setApiOrigin("http://127.0.0.1:" + std::to_string(port_));
    f_.platform.setHttpClient(std::move(client));
  }
  // The client is taken from the platform before the service stops; http_ must not be used after
  // that.
  void TearDown() override {
    f_.platform.setHttpClient(nullptr);
    DevServerTest::TearDown();
  }
  bool pumpUntil(const std::function<bool()>& done) {
    return oblar::testing::pumpUntil(*http_, [&] { f_.world.step(1.0 / 60); }, done);
  }

  oblar::testing::WorldFixture f_;
  CurlHttpClient* http_ = nullptr;
};

TEST_F(MenuBalanceTest, ANewUsersBalanceIsZero) {
  Account nova = signUp("mira");
  // The account's id and token are put straight into the client and the platform is told it is
  // signed in, so no login screen is involved.
  http_->setIdentity(HttpIdentity{nova.id, nova.token});
  f_.platform.accounts().setAuthenticated(f_.access(), true);
  f_.world.require<Players>().arrive({1, "mira", nova.id, true});
  auto& menu = f_.world.require<MenuModule>(f_.access());
  auto coins = f_.world.require<CoinsModule>().createModalContent();
  // Both texts are read after the balance has arrived, so the zeros come from the service's
  // answer.
  EXPECT_TRUE(pumpUntil([&] { return menu.coins().has_value(); }));
  EXPECT_EQ(menu.topBar().info->Text(), "🏆 0 💰 0");
  EXPECT_EQ(coins->amount->Text(), "0");
}

TEST_F(MenuBalanceTest, WithoutIdentityTheBalanceIsUnknown) {
  auto coins = f_.world.require<CoinsModule>().createModalContent();
  // The amount starts as "0", so the test waits for it to change; checking at once would look at
  // the text from before the request ended.
  EXPECT_TRUE(pumpUntil([&] { return coins->amount->Text() != "0"; }));
  EXPECT_EQ(coins->amount->Text(), "…");
}

}  // namespace
}  // namespace oblar::devserver::testing
