// The app's real web-API clients (libcurl) against the local web service in-process, stepped
// by a world: `ask` starts a call and steps the world until its callback came, `join` signs a
// new user up through the clients and signs it in.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "bundle/bundle.hpp"
#include "core/api.hpp"
#include "core/system_api.hpp"
#include "platform/curl_http.hpp"
#include "platform/http_item_source.hpp"
#include "tests/support/devserver_fixture.hpp"
#include "tests/support/test_http_server.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::devserver::testing {

using oblar::testing::WorldFixture;

// The arguments a callback type receives, as a tuple of values.
template <class Callback>
struct CallbackArgs;
template <class... A>
struct CallbackArgs<std::function<void(A...)>> {
  using Tuple = std::tuple<std::decay_t<A>...>;
};

class ClientsFixture : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(connect());
  }

  // Installs the libcurl client for the service's origin and loads both clients.
  void connect() {
    auto client = std::make_unique<CurlHttpClient>(CurlHttpOptions{.connectTimeoutMs = 2000, .timeoutMs = 5000});
    http_ = client.get();
    http_->setApiOrigin(origin());
    http_->setLog([this](const std::string& line) { clientLog_.push_back(line); });
    f_.platform.setHttpClient(std::move(client));
    api_ = &f_.world.require<Api>();
    sys_ = &f_.world.require<SystemApi>(f_.access());
  }

  // The app's built-in items, and every other item loaded from the service.
  void serveItems() {
    bundle::addBuiltInItems(f_.platform.appBundle());
    f_.platform.setItemSource(std::make_shared<HttpItemSource>(f_.platform, nullptr));
  }

  // The client goes first: it closes its kept-alive connections, so the service stops at once.
  void TearDown() override {
    f_.platform.setItemSource(nullptr);
    f_.platform.setHttpClient(nullptr);
    http_ = nullptr;
    DevServerTest::TearDown();
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Steps the world until done() (a bounded number of frames); gives done().
  bool pump(const std::function<bool()>& done) {
    return oblar::testing::pumpUntil(*http_, [&] { f_.world.step(1.0 / 60); }, done);
  }

  // Starts a call with a callback of type Callback, steps the world until it was called (a
  // bounded number of frames) and gives its arguments.
  template <class Callback, class Start>
  typename CallbackArgs<Callback>::Tuple ask(Start start) {
    using Tuple = typename CallbackArgs<Callback>::Tuple;
    auto got = std::make_shared<std::optional<Tuple>>();
    start(Callback([got](auto... args) { got->emplace(std::move(args)...); }));
    EXPECT_TRUE(oblar::testing::pumpUntil(*http_, [&] { f_.world.step(1.0 / 60); }, [&] { return got->has_value(); }))
        << "no answer";
    return got->value_or(Tuple{});
  }

  // The username check, then sign-up with its key; signs the new user in.
  Account join(const std::string& username) {
    auto [ok, check, text] =
        ask<OkCallback<UsernameCheckRecord>>([&](auto cb) { sys_->checkUsername(username, cb); });
    EXPECT_TRUE(ok) << text.value_or("");
    EXPECT_EQ(check.value_or(UsernameCheckRecord{}).available, true);
    const std::string key = check ? check->key.value_or("") : "";
    auto [err, credentials] = ask<ErrCallback<CredentialsRecord>>(
        [&](auto cb) { sys_->signUp(username, key, "04-21-2001", "correct horse", cb); });
    EXPECT_FALSE(err) << (err ? err->message : "");
    if (!credentials) return {};
    Account account{credentials->userId, credentials->token, username};
    signIn(account);
    return account;
  }

  void signIn(const Account& a) { http_->setIdentity(HttpIdentity{a.id, a.token}); }

  WorldFixture f_;
  CurlHttpClient* http_ = nullptr;
  Api* api_ = nullptr;
  SystemApi* sys_ = nullptr;
  std::vector<std::string> clientLog_;
};

}  // namespace oblar::devserver::testing
