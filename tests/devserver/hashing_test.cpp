// Password hashes: the same PBKDF2 as the published vectors, and hashing on workers of its own
// so that other requests proceed while sign-ups and logins hash.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "devserver/crypto.hpp"
#include "devserver_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

TEST(PasswordHashTest, MatchesPbkdf2HmacSha256Vectors) {
  struct Case {
    std::string password, salt;
    int iterations;
    const char* hash;
  };
  const std::string salt16 = "0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f";
  const Case cases[] = {
      {"passwd", "salt", 1, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"},
      {"Password", "NaCl", 80000, "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"},
      // Keys of one block exactly, and longer ones (hashed first).
      {std::string(64, 'a'), salt16, 1000, "c20f973127e886a72a8e242f4ad218194d9f93e5063bf99924cc87ae79fab8ee"},
      {std::string(65, 'b'), salt16, 1000, "c5f1d978baee2a3f42888bd645c9fba9f12821c4fd19e8b9789ebf7e6c856c30"},
      {std::string(256, 'c'), salt16, 2, "0d19d2a8b9c216074026fa72d4d81b8d7d78619b872590839e61e4de15e5d7cf"},
      {"correct horse", "00112233445566778899aabbccddeeff", 100000,
       "5788797bd00217541915bc05dec5f00379ee7a1156b24ba01dc36886c9fc9ea7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password.substr(0, 12) + " " + std::to_string(c.iterations));
    std::string stored = "pbkdf2-sha256$" + std::to_string(c.iterations) + "$" + c.salt + "$" + c.hash;
    EXPECT_TRUE(passwordMatches(c.password, stored));
    EXPECT_FALSE(passwordMatches(c.password + "x", stored));
  }
  std::string stored = hashPassword("correct horse");
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$100000$", 0), 0u);  // as slow as ever
  EXPECT_TRUE(passwordMatches("correct horse", stored));
  EXPECT_NE(hashPassword("correct horse"), stored);  // salted
}

// One slow-work worker, no waiting place, and a hash that runs only when the test lets it.
class HashingTest : public DevServerTest {
 protected:
  DevServerOptions options() override {
    DevServerOptions o = DevServerTest::options();
    o.http.slowWorkers = 1;
    o.http.maxSlowQueued = 0;
    o.beforePasswordHash = [this] {
      std::unique_lock lock(mutex_);
      if (!hold_) return;
      ++held_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !hold_; });
    };
    return o;
  }
  void hold(bool on) {
    std::lock_guard lock(mutex_);
    hold_ = on;
    changed_.notify_all();
  }
  void waitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_ > 0; });
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false;
  int held_ = 0;
};

TEST_F(HashingTest, RequestsProceedWhileASignUpHashes) {
  Account sam = signUp("sam");
  std::string key = post("/checks/username", json{{"username", "newbie"}}).value().value("key", "");
  json newbie = {{"username", "newbie"}, {"key", key}, {"dob", "04-21-2001"}, {"password", "correct horse"}};
  hold(true);
  Answer signedUp;
  std::thread slow([&] { signedUp = post("/users", newbie); });
  waitUntilHeld();

  // Reads and writes go on; another hash finds the slow-work worker taken and is told to come
  // back.
  EXPECT_EQ(get("/min-version").status, 200);
  EXPECT_EQ(get("/worlds?category=recent", &sam).status, 200);
  EXPECT_EQ(patch("/users/self", json{{"bio", "still here"}}, &sam).status, 200);
  json login = {{"username", "sam"}, {"password", "correct horse"}};
  auto busy = client().Post("/login", login.dump(), "application/json");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  EXPECT_EQ(busy->get_header_value("Retry-After"), "1");

  hold(false);
  slow.join();
  EXPECT_EQ(signedUp.status, 200) << signedUp.body;
  EXPECT_EQ(post("/login", login).status, 200);
}

}  // namespace
}  // namespace oblar::devserver::testing
