#include "devserver/crypto.hpp"
#include "devserver/sqlite_db.hpp"
#include "devserver_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

using AccountsTest = DevServerTest;

TEST_F(AccountsTest, SignUpThenAuthenticatedReads) {
  Account sam = signUp("sam");
  EXPECT_EQ(sam.id.size(), 36u);
  EXPECT_FALSE(sam.token.empty());

  Answer balance = get("/users/self/balance", &sam);
  EXPECT_EQ(balance.status, 200);
  EXPECT_EQ(balance.value(), json({{"total", 0}}));

  json user = get("/users/" + sam.id + "?f=created&f=nbFriends&f=bio", &sam).value();
  EXPECT_EQ(user["id"], sam.id);
  EXPECT_EQ(user["username"], "sam");
  EXPECT_EQ(user["nbFriends"], 0);
  EXPECT_TRUE(user["created"].is_string());
  EXPECT_FALSE(user.contains("bio"));  // never set

  EXPECT_EQ(get("/users?username=sam").value(), json({{"id", sam.id}}));
  EXPECT_EQ(get("/friend-relations", &sam).value(), json::array());
}

TEST_F(AccountsTest, UsernameCheckAnswers) {
  struct Case {
    const char* username;
    bool format, appropriate, available;
  };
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
    EXPECT_EQ(a.contains("key"), c.format && c.appropriate && c.available) << c.username;
  }
}

TEST_F(AccountsTest, SignUpRefusals) {
  signUp("taken");
  json key = post("/checks/username", json{{"username", "fresh"}}).value()["key"];
  json good = {{"username", "fresh"}, {"key", key}, {"dob", "12-31-1999"}, {"password", "longenough"}};
  auto with = [&](const char* field, json value) {
    json body = good;
    body[field] = value;
    return post("/users", body).status;
  };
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
  Account forged{sam.id, std::string(sam.token.size(), '0'), "sam"};
  Account unknown{"00000000-0000-4000-8000-0000000000ff", sam.token, "x"};
  const Account* callers[] = {nullptr, &forged, &unknown};
  for (const Account* who : callers) {
    EXPECT_EQ(get("/users/self/balance", who).status, 401);
    EXPECT_EQ(get("/friend-requests-received", who).status, 401);
    EXPECT_EQ(post("/worlddrafts", json{{"title", "X"}}, who).status, 401);
  }
  // Only the user ID header, or a token for someone else, is no identity either.
  httplib::Headers idOnly = {{"X-Oblar-User-Id", sam.id}};
  EXPECT_EQ(client().Get("/users/self/balance", idOnly)->status, 401);
  Account other = signUp("other");
  Account mixed{sam.id, other.token, "sam"};
  EXPECT_EQ(get("/users/self/balance", &mixed).status, 401);
  // A public read with bad identity says so too, rather than answering anonymously.
  EXPECT_EQ(get("/worlds?category=recent", &forged).status, 401);
  EXPECT_EQ(get("/worlds?category=recent").status, 200);
}

TEST_F(AccountsTest, TokensAndPasswordsAreStoredHashedAndNeverLogged) {
  Account sam = signUp("sam");
  get("/users/self/balance", &sam);
  Account forged{sam.id, "f0f0f0f0", "sam"};
  get("/users/self/balance", &forged);
  server_.reset();
  std::vector<std::string> log = logLines();
  EXPECT_GE(log.size(), 4u);
  for (const auto& line : log) {
    EXPECT_EQ(line.find(sam.token), std::string::npos) << line;
    EXPECT_EQ(line.find("f0f0f0f0"), std::string::npos) << line;
    EXPECT_EQ(line.find("correct horse"), std::string::npos) << line;
  }
  SqliteDb db(dbPath());
  auto row = db.row("SELECT token_hash, password_hash FROM users WHERE id = ?1", {sam.id});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->text(0), sha256Hex(sam.token));
  EXPECT_EQ(row->text(1).rfind("pbkdf2-sha256$", 0), 0u);
  EXPECT_EQ(row->text(1).find("correct horse"), std::string::npos);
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

}  // namespace
}  // namespace oblar::devserver::testing
