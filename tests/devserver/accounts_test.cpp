/*
 * Drives the service's account routes over HTTP: sign-up, the username check, identity headers,
 * what is stored and logged, and the limits kept per client address. Tests sign up a user, hold
 * the returned id and token in an Account, and pass it with later requests; a call without one is
 * anonymous. A sign-up needs the key handed out by an earlier username check, so that order
 * matters throughout. Tests that look into the SQLite file stop the server first. The rate-limit
 * fixture shrinks the allowances through options(), so a handful of requests is enough to use them
 * up.
 */
#include "devserver/crypto.hpp"
#include "devserver/sqlite_db.hpp"
#include "devserver_fixture.hpp"
#include "raw_connection.hpp"

namespace oblar::devserver::testing {
namespace {

using AccountsTest = DevServerTest;

TEST_F(AccountsTest, SignUpThenAuthenticatedReads) {
  Account sam = signUp("sam");
  // 36 is the length of a UUID in text form: 32 hex digits and four hyphens.
  EXPECT_EQ(sam.id.size(), 36u);
  EXPECT_FALSE(sam.token.empty());

  Answer balance = get("/users/self/balance", &sam);
  EXPECT_EQ(balance.status, 200);
  EXPECT_EQ(balance.value(), json({{"total", 0}}));

  // Each wanted field is its own f parameter; id and username come back without being asked for.
  json user = get("/users/" + sam.id + "?f=created&f=nbFriends&f=bio", &sam).value();
  EXPECT_EQ(user["id"], sam.id);
  EXPECT_EQ(user["username"], "sam");
  EXPECT_EQ(user["nbFriends"], 0);
  EXPECT_TRUE(user["created"].is_string());
  EXPECT_FALSE(user.contains("bio"));  // never set

  // The lookup by name is open to anonymous callers. The whole answer is compared, so any field
  // besides the id would fail here.
  EXPECT_EQ(get("/users?username=sam").value(), json({{"id", sam.id}}));
  EXPECT_EQ(get("/friend-relations", &sam).value(), json::array());
}

TEST_F(AccountsTest, UsernameCheckAnswers) {
  struct Case {
    const char* username;
    bool format, appropriate, available;
  };
  // The three answers are independent: "admin" is well formed and free but not appropriate, while
  // badly formed names still report the other two as true. "sixteenletters16" has 16 characters,
  // all allowed ones, so it fails on length alone.
  const Case cases[] = {
      {"newbie1", true, true, true}, {"nova", true, true, false},  // a seed user
      {"admin", true, false, true},  {"1abc", false, true, true},  // starts with a digit
      {"Abc", false, true, true},    {"sixteenletters16", false, true, true},
      {"a_b", false, true, true},    {"", false, true, true},
  };
  for (const auto& c : cases) {
    json a = post("/checks/username", json{{"username", c.username}}).value();
    EXPECT_EQ(a["format"], c.format) << c.username;
    EXPECT_EQ(a["appropriate"], c.appropriate) << c.username;
    EXPECT_EQ(a["available"], c.available) << c.username;
    // A key comes only when all three answers are true, which among these rows happens for
    // "newbie1" alone.
    EXPECT_EQ(a.contains("key"), c.format && c.appropriate && c.available) << c.username;
  }
}

TEST_F(AccountsTest, SignUpRefusals) {
  signUp("taken");
  // This one key, issued for "fresh", is sent with nearly every refused attempt below and must
  // outlive them all, because the good sign-up near the end still depends on it.
  json key = post("/checks/username", json{{"username", "fresh"}}).value()["key"];
  json good = {{"username", "fresh"}, {"key", key}, {"dob", "12-31-1999"}, {"password", "longenough"}};
  // Changes one field in a copy of the good body, so the status can only be due to that field.
  auto with = [&](const char* field, json value) {
    json body = good;
    body[field] = value;
    return post("/users", body).status;
  };
  // The key belongs to "fresh", not "taken", yet the answer is 409: a name in use is reported
  // ahead of the key mismatch.
  EXPECT_EQ(with("username", "taken"), 409);
  EXPECT_EQ(with("key", "not-the-key"), 400);
  EXPECT_EQ(with("dob", "02-30-2000"), 400);  // no such day
  EXPECT_EQ(with("dob", "01-01-2999"), 400);  // the future
  EXPECT_EQ(with("dob", "1999-12-31"), 400);  // wrong order
  EXPECT_EQ(with("password", "short"), 400);
  EXPECT_EQ(with("dob", 12), 400);
  EXPECT_EQ(post("/users", good).status, 200);
  EXPECT_EQ(post("/users", good).status, 409);  // the key is used up and the name taken
}

TEST_F(AccountsTest, WrongOrMissingIdentityIs401) {
  Account sam = signUp("sam");
  // As long as the real token, so a check of the length alone would not refuse it.
  Account forged{sam.id, std::string(sam.token.size(), '0'), "sam"};
  Account unknown{"00000000-0000-4000-8000-0000000000ff", sam.token, "x"};
  const Account* callers[] = {nullptr, &forged, &unknown};
  for (const Account* who : callers) {
    EXPECT_EQ(get("/users/self/balance", who).status, 401);
    EXPECT_EQ(get("/friend-requests-received", who).status, 401);
    EXPECT_EQ(post("/worlddrafts", json{{"title", "X"}}, who).status, 401);
    // A null caller sends no identity headers, so the open routes below would answer it; only
    // wrong identities are refused there.
    if (!who) continue;
    // Routes open to anyone check the headers that come all the same.
    EXPECT_EQ(get("/min-version", who).status, 401);
    EXPECT_EQ(post("/checks/username", json{{"username", "newbie"}}, who).status, 401);
  }
  // Only the user ID header, or a token for someone else, is no identity either.
  httplib::Headers idOnly = {{"X-Oblar-User-Id", sam.id}};
  EXPECT_EQ(client().Get("/users/self/balance", idOnly)->status, 401);
  Account other = signUp("other");
  Account mixed{sam.id, other.token, "sam"};
  EXPECT_EQ(get("/users/self/balance", &mixed).status, 401);
  // A public read with bad identity says so too, rather than answering anonymously.
  EXPECT_EQ(get("/worlds?category=recent", &forged).status, 401);
  // The same read without identity headers works, which shows that the 401 above came from the
  // headers and not from the route.
  EXPECT_EQ(get("/worlds?category=recent").status, 200);
}

TEST_F(AccountsTest, TokensAndPasswordsAreStoredHashedAndNeverLogged) {
  Account sam = signUp("sam");
  get("/users/self/balance", &sam);
  // A distinctive token, so that the log can be searched for it even though the request was
  // refused.
  Account forged{sam.id, "f0f0f0f0", "sam"};
  get("/users/self/balance", &forged);
  // Stops the server before its log and database are read, so neither changes during the checks.
  server_.reset();
  std::vector<std::string> log = logLines();
  // At least one line for each of the four requests: the username check and the sign-up inside
  // signUp, then two balance reads. It also keeps the loop below from passing on an empty log.
  EXPECT_GE(log.size(), 4u);
  for (const auto& line : log) {
    EXPECT_EQ(line.find(sam.token), std::string::npos) << line;
    EXPECT_EQ(line.find("f0f0f0f0"), std::string::npos) << line;
    EXPECT_EQ(line.find("correct horse"), std::string::npos) << line;
  }
  SqliteDb db(dbPath());
  auto row = db.row("SELECT token_hash, password_hash FROM users WHERE id = ?1", {sam.id});
  ASSERT_TRUE(row);
  // The stored token hash can be recomputed from the token. The password hash is checked only for
  // its scheme prefix; rfind with position 0 matches nowhere but at the start.
  EXPECT_EQ(row->text(0), sha256Hex(sam.token));
  EXPECT_EQ(row->text(1).rfind("pbkdf2-sha256$", 0), 0u);
  EXPECT_EQ(row->text(1).find("correct horse"), std::string::npos);
  // The sign-up consumed its key, so no row for the name remains.
  EXPECT_FALSE(db.row("SELECT 1 FROM username_keys WHERE username = 'sam'"));
}

TEST_F(AccountsTest, MinVersionAndSecret) {
  EXPECT_EQ(get("/min-version").value(), json({{"version", "0.0.1"}}));
  Account sam = signUp("sam");
  EXPECT_EQ(post("/secret", json{{"secret", "open sesame"}}).status, 401);
  Answer a = post("/secret", json{{"secret", "open sesame"}}, &sam);
  EXPECT_EQ(a.status, 200);
  EXPECT_TRUE(a.value()["message"].is_string());
}

// Runs the server with allowances of a few requests each. The windows last an hour, so nothing is
// given back while a test runs.
class RateLimitTest : public DevServerTest {
 protected:
  DevServerOptions options() override {
    DevServerOptions o = DevServerTest::options();
    o.rateLimits.signUp = {2, std::chrono::hours(1)};
    o.rateLimits.usernameCheck = {4, std::chrono::hours(1)};
    o.rateLimits.failedIdentity = {2, std::chrono::hours(1)};
    o.maxUsernameKeys = 2;
    return o;
  }
  // A request from another loopback address.
  int statusFrom(const char* from, const std::string& request) {
    // Needs a system that lets a socket use other 127.x.x.x addresses as its source, as Linux does
    // for the whole block.
    RawConnection conn(port_, from);
    conn.send(request);
    return conn.read().status;
  }
  // The head must end with a line break, since Host is appended straight after it. Content-Length
  // is taken from the body in bytes, so a caller can't get it out of step.
  std::string request(const std::string& head, const std::string& body) {
    return head + "Host: 127.0.0.1:" + std::to_string(port_) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
  }
};

TEST_F(RateLimitTest, EachAddressHasItsOwnAllowance) {
  Account sam = signUp("sam");  // a check and a sign-up
  std::string check = request("POST /checks/username HTTP/1.1\r\n", R"({"username":"newbie"})");
  // signUp used one of the four checks, so x1 to x3 take the remaining three and x4 is the first
  // to be refused.
  EXPECT_EQ(post("/checks/username", json{{"username", "x1"}}).status, 200);
  EXPECT_EQ(post("/checks/username", json{{"username", "x2"}}).status, 200);
  EXPECT_EQ(post("/checks/username", json{{"username", "x3"}}).status, 200);
  Answer refused = post("/checks/username", json{{"username", "x4"}});
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.value()["error"]["status"], 429);
  EXPECT_EQ(statusFrom("127.0.0.2", check), 200);

  // Sign-ups count whether or not they succeed.
  json bad = {{"username", "newbie"}, {"key", "made-up"}, {"dob", "01-01-2000"}, {"password", "long enough"}};
  // The second of two allowed sign-ups, after sam's. It fails on its key but still counts, so the
  // identical request after it gets 429 instead of 400.
  EXPECT_EQ(post("/users", bad).status, 400);
  EXPECT_EQ(post("/users", bad).status, 429);
  EXPECT_EQ(statusFrom("127.0.0.2", request("POST /users HTTP/1.1\r\n", bad.dump())), 400);

  // Wrong identity: after the allowance even the right token waits, from that address only.
  Account forged{sam.id, std::string(sam.token.size(), '0'), "sam"};
  // Two failures use up the allowance. From then on the address gets 429 before the token matters,
  // as sam's valid one shows.
  EXPECT_EQ(get("/users/self/balance", &forged).status, 401);
  EXPECT_EQ(get("/users/self/balance", &forged).status, 401);
  EXPECT_EQ(get("/users/self/balance", &forged).status, 429);
  EXPECT_EQ(get("/users/self/balance", &sam).status, 429);
  EXPECT_EQ(get("/worlds?category=recent").status, 200);  // no identity, no limit
  // Written out by hand because request() always adds a JSON body, and this is a GET with identity
  // headers.
  std::string mine = "GET /users/self/balance HTTP/1.1\r\nX-Oblar-User-Id: " + sam.id +
                     "\r\nX-Oblar-Token: " + sam.token + "\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                     "\r\n\r\n";
  EXPECT_EQ(statusFrom("127.0.0.3", mine), 200);
}

TEST_F(RateLimitTest, StoredUsernameKeysAreCapped) {
  std::vector<std::string> keys;
  const char* from[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
  // Three keys are issued for the same name and kept in order of issue, so keys[0] is the oldest
  // and keys[2] the newest.
  for (const char* address : from) {
    RawConnection conn(port_, address);
    conn.send(request("POST /checks/username HTTP/1.1\r\n", R"({"username":"newbie"})"));
    keys.push_back(json::parse(conn.read().body, nullptr, false).value("key", ""));
  }
  server_.reset();
  SqliteDb db(dbPath());
  // Three were issued and the cap is two, counted over all addresses together.
  EXPECT_EQ(db.row("SELECT COUNT(*) FROM username_keys")->integer(0), 2);
  // Keys are kept in the database, so one that was not dropped still works after this restart.
  startServer();
  json body = {{"username", "newbie"}, {"dob", "01-01-2000"}, {"password", "long enough"}};
  body["key"] = keys[0];  // the oldest is gone
  // The two sign-ups here are exactly this address's allowance of two; another attempt before them
  // would turn the last one into a 429.
  EXPECT_EQ(post("/users", body).status, 400);
  body["key"] = keys[2];
  EXPECT_EQ(post("/users", body).status, 200);
}

}  // namespace
}  // namespace oblar::devserver::testing
