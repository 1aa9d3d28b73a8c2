/*
 * Checks the error that callers see when an operation of the public or the privileged client
 * fails. A table pairs an operation with a canned status and body and with the outcome expected
 * from it, and one loop plays the rows against the fake HTTP client. Capture turns the different
 * callback shapes into one Outcome, which is what lets a single set of checks serve them all. A
 * separate test covers a request that got no answer.
 */
#include <functional>

#include <gtest/gtest.h>

#include "tests/core/api_capture.hpp"
#include "tests/core/api_fixture.hpp"

namespace oblar::testing {
namespace {

// One row of the table. Adding an operation means adding a row, provided that the call sends
// exactly one request and fails on the given answer.
struct FailureCase {
  const char* name;
  // Receives the fixture as an argument and captures nothing, so the table can be built once while
  // its rows run against fresh worlds.
  std::function<void(ApiFixture&, Capture)> call;
  int status;
  const char* body;
  std::string text;  // a text ending in ":" is matched as a prefix
  // Left out, it demands that no code was recorded. That holds for callbacks that report a flag
  // and a text, and for an ApiError built without a code. Rows with a code, such as getServers
  // with 500, demand that same number.
  std::optional<int> statusCode = std::nullopt;
  // True only for getFriendCount, which hands over a value even when it fails.
  bool hasResult = false;
};

// A name of 36 characters is taken as a user id, so getAvatar asks for the avatar at once. A
// shorter name would first send a user lookup, and the row would then meet the lookup's failure
// instead of the avatar's.
const std::string kId36(36, 'u');

// The rows fall into two groups. A status other than 200 gives the operation's own text, sometimes
// with the status in it, as in "http status not 200: 503". A status of 200 with a body that cannot
// be used gives a decoding text or names what is missing, as when a version is the number 3 and
// not a text. The texts differ between operations even for the same cause, and callers see them as
// written here, so a changed wording has to be changed in its row too.
const std::vector<FailureCase> kCases = {
    {"searchUser", [](ApiFixture& f, Capture c) { f.api().searchUser("ada", c); }, 500, "", "http status not 200"},
    {"searchUser undecodable", [](ApiFixture& f, Capture c) { f.api().searchUser("ada", c); }, 200, "<html>",
     "json decode error:"},
    {"getFriends", [](ApiFixture& f, Capture c) { f.api().getFriends(c); }, 503, "", "http status not 200: 503"},
    {"getFriends undecodable", [](ApiFixture& f, Capture c) { f.api().getFriends(c); }, 200, "[1,", "json decode error:"},
    {"getFriendCount", [](ApiFixture& f, Capture c) { f.api().getFriendCount(c); }, 500, "", "", std::nullopt, true},
    {"getSentFriendRequests", [](ApiFixture& f, Capture c) { f.api().getSentFriendRequests(c); }, 404, "",
     "http status not 200"},
    {"getReceivedFriendRequests", [](ApiFixture& f, Capture c) { f.api().getReceivedFriendRequests(c); }, 404, "",
     "http status not 200"},
    {"getUserInfo", [](ApiFixture& f, Capture c) { f.api().getUserInfo("u1", c); }, 404, "", "http status not 200"},
    {"getMinAppVersion", [](ApiFixture& f, Capture c) { f.api().getMinAppVersion(c); }, 500, "", "http status not 200"},
    {"getMinAppVersion undecodable", [](ApiFixture& f, Capture c) { f.api().getMinAppVersion(c); }, 200, "v1",
     "decode error:"},
    {"getMinAppVersion number", [](ApiFixture& f, Capture c) { f.api().getMinAppVersion(c); }, 200,
     R"({"version": 3})", "version field missing"},
    {"getItems", [](ApiFixture& f, Capture c) { f.api().getItems({}, c); }, 500, "", "http status not 200"},
    {"getItems undecodable", [](ApiFixture& f, Capture c) { f.api().getItems({}, c); }, 200, "{", "json decode error:"},
    {"getWorlds", [](ApiFixture& f, Capture c) { f.api().getWorlds({}, c); }, 500, "", "http status not 200"},
    {"getPublishedWorlds", [](ApiFixture& f, Capture c) { f.api().getPublishedWorlds({}, c); }, 500, "",
     "http status not 200"},
    {"getWorld", [](ApiFixture& f, Capture c) { f.api().getWorld("w1", c); }, 404, "", "http status not 200"},
    {"getWorld undecodable", [](ApiFixture& f, Capture c) { f.api().getWorld("w1", c); }, 200, "x",
     "json decode error:"},
    {"getWorldThumbnail 400", [](ApiFixture& f, Capture c) { f.api().getWorldThumbnail("w1", c); }, 400, "",
     "This world has no thumnail"},
    {"getWorldThumbnail 404", [](ApiFixture& f, Capture c) { f.api().getWorldThumbnail("w1", c); }, 404, "not found",
     "Error 404: not found"},
    {"getServers", [](ApiFixture& f, Capture c) { f.api().getServers("w1", c); }, 500, "", "could not get servers",
     500},
    {"getServers undecodable", [](ApiFixture& f, Capture c) { f.api().getServers("w1", c); }, 200, "<html>",
     "could not decode response", 200},
    {"getItem", [](ApiFixture& f, Capture c) { f.api().getItem("i1", c); }, 404, "", "could not get item info", 404},
    {"getItem undecodable", [](ApiFixture& f, Capture c) { f.api().getItem("i1", c); }, 200, "x", "json decode failed"},
    {"getUserId", [](ApiFixture& f, Capture c) { f.api().getUserId("bob", c); }, 404, "",
     "Error (404): can't find user bob."},
    {"getAvatar", [](ApiFixture& f, Capture c) { f.api().getAvatar(kId36, c); }, 500, "",
     "Error (500): can't get avatar."},
    {"getBalance", [](ApiFixture& f, Capture c) { f.api().getBalance(c); }, 401, "", "Error (401): can't get balance."},
    {"getBalance undecodable", [](ApiFixture& f, Capture c) { f.api().getBalance(c); }, 200, "x",
     "json decode error:"},
    {"checkUsername", [](ApiFixture& f, Capture c) { f.systemApi().checkUsername("ada", c); }, 500, "",
     "http status not 200"},
    {"checkUsername undecodable", [](ApiFixture& f, Capture c) { f.systemApi().checkUsername("ada", c); }, 200, "x",
     "json decode error:"},
    {"signUp", [](ApiFixture& f, Capture c) { f.systemApi().signUp("ada", "k", "01-02-2000", "pw", c); }, 500, "",
     "http status not 200"},
    {"signUp undecodable", [](ApiFixture& f, Capture c) { f.systemApi().signUp("ada", "k", "01-02-2000", "pw", c); },
     200, "x", "json decode error:"},
    {"signUp without credentials",
     [](ApiFixture& f, Capture c) { f.systemApi().signUp("ada", "k", "01-02-2000", "pw", c); }, 200,
     R"({"credentials": {"user-id": "u1"}})", "credentials missing"},
    {"postSecret", [](ApiFixture& f, Capture c) { f.systemApi().postSecret("s", c); }, 500, "", "http status not 200"},
    {"postSecret undecodable", [](ApiFixture& f, Capture c) { f.systemApi().postSecret("s", c); }, 200, "x",
     "json decode error:"},
    {"sendFriendRequest", [](ApiFixture& f, Capture c) { f.systemApi().sendFriendRequest("u2", c); }, 500, "",
     "http status not 200"},
    {"cancelFriendRequest", [](ApiFixture& f, Capture c) { f.systemApi().cancelFriendRequest("u2", c); }, 500, "",
     "http status not 200"},
    {"replyToFriendRequest", [](ApiFixture& f, Capture c) { f.systemApi().replyToFriendRequest("u2", true, c); }, 500,
     "", "http status not 200"},
    {"createWorld", [](ApiFixture& f, Capture c) { f.systemApi().createWorld({.title = "T"}, c); }, 500, "",
     "could not create world", 500},
    {"createWorld undecodable", [](ApiFixture& f, Capture c) { f.systemApi().createWorld({.title = "T"}, c); }, 200,
     "x", "could not decode response", 200},
    {"patchWorld", [](ApiFixture& f, Capture c) { f.systemApi().patchWorld("w1", {.title = "T"}, c); }, 500, "",
     "could not modify world", 500},
    {"likeWorld 403", [](ApiFixture& f, Capture c) { f.systemApi().likeWorld("w1", true, c); }, 403, "",
     "could not modify world's likes", 403},
    {"likeItem", [](ApiFixture& f, Capture c) { f.systemApi().likeItem("i1", false, c); }, 500, "",
     "could not modify item's likes", 500},
    {"createItem 409", [](ApiFixture& f, Capture c) { f.systemApi().createItem({.name = "sword"}, c); }, 409, "",
     "could not create item", 409},
    {"patchItem", [](ApiFixture& f, Capture c) { f.systemApi().patchItem("i1", {.description = "d"}, c); }, 500, "",
     "could not modify item", 500},
    {"patchItem undecodable", [](ApiFixture& f, Capture c) { f.systemApi().patchItem("i1", {}, c); }, 200, "x",
     "could not decode response", 200},
    {"updateAvatar", [](ApiFixture& f, Capture c) { f.systemApi().updateAvatar({.hair = "a.b"}, c); }, 500, "",
     "Error (500): can't update avatar."},
    {"patchUserInfo", [](ApiFixture& f, Capture c) { f.systemApi().patchUserInfo({{"bio", "hi"}}, c); }, 500, "",
     "Error (500): can't update user info"},
    {"pokeUser", [](ApiFixture& f, Capture c) { f.systemApi().pokeUser("bob", c); }, 500, "",
     "Error (500): can't send poke."},
};

TEST(ApiFailuresTest, EveryOperationReportsItsFailureText) {
  // A new fixture for each row keeps requests of one row from being counted or answered in the
  // next.
  for (const auto& c : kCases) {
    ApiFixture f;
    Outcome o;
    c.call(f, Capture{&o});
    // Asserted, because respond needs a pending request. A failure here ends the whole test, so
    // the rows after it do not run. The check also shows that the operation did not refuse its
    // arguments before sending.
    ASSERT_EQ(f.http->pendingCount(), 1u) << c.name;
    f.http->respond(c.status, c.body);
    // Exactly one call: neither a failure that is swallowed nor one reported twice passes.
    EXPECT_EQ(o.calls, 1) << c.name;
    EXPECT_TRUE(o.failed) << c.name;
    // The empty check has to come first, since back() may not be called on an empty string. For a
    // prefix the text must also be longer, so "json decode error:" without any detail after it
    // fails the row.
    if (!c.text.empty() && c.text.back() == ':') {
      EXPECT_TRUE(o.text.starts_with(c.text) && o.text.size() > c.text.size()) << c.name << ": " << o.text;
    } else {
      EXPECT_EQ(o.text, c.text) << c.name;
    }
    EXPECT_EQ(o.statusCode, c.statusCode) << c.name;
    EXPECT_EQ(o.hasResult, c.hasResult) << c.name;
  }
}

TEST(ApiFailuresTest, ARequestThatGotNoAnswerFailsLikeAnyOtherStatus) {
  ApiFixture f;
  Outcome o;
  f.api().getWorld("w1", Capture{&o});
  // Status 0 stands for a request that ended without an HTTP answer. The caller sees the same text
  // as for a 404, and the reason "Connection refused" is not part of it.
  f.http->respond(0, HttpResponse::failure("Connection refused"));
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.text, "http status not 200");
}

}  // namespace
}  // namespace oblar::testing
