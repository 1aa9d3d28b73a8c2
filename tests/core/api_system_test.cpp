/*
 * Exercises the system API module through a fake HTTP client. A typical test builds an ApiFixture,
 * calls an operation, inspects the request the client recorded, then answers it with respond and
 * checks what the callback received. Requests stay pending until answered, so their order matters
 * wherever several are in flight. The address tests also depend on when systemApi() is first
 * called, because that call loads the module. The copy market test uses no fixture: its calls are
 * static and run their callbacks before returning.
 */
#include <functional>

#include <gtest/gtest.h>

#include "platform/json.hpp"
#include "tests/core/api_capture.hpp"
#include "tests/core/api_fixture.hpp"

namespace oblar::testing {
namespace {

// One operation with the start its URL must have and the privileged flag its request must carry.
struct AddressCase {
  const char* name;
  std::function<void(ApiFixture&)> call;
  const char* origin;
  bool privileged;
};

// After the public address has moved, an operation that reads the module's own copy still goes to
// the old origin, while one that falls back to the public API follows the move. The last three
// rows are the privileged ones, and they stay on the module's copy.
TEST(SystemApiTest, EachOperationReadsTheAddressTheFallBackGivesIt) {
  const char* own = "https://api.test";
  const char* moved = "https://moved.test";
  // With an ID of this length getAvatar sends a single request, which the count below relies on.
  const std::string id36(36, 'u');
  const std::vector<AddressCase> cases = {
      {"getServers reads its object's copy", [](ApiFixture& f) { f.systemApi().getServers("w1", ignore); }, own, false},
      {"getItem reads its object's copy", [](ApiFixture& f) { f.systemApi().getItem("i1", ignore); }, own, false},
      {"getWorld", [](ApiFixture& f) { f.systemApi().getWorld("w1", ignore); }, moved, false},
      {"getUserInfo", [](ApiFixture& f) { f.systemApi().getUserInfo("u1", ignore); }, moved, false},
      {"searchUser", [](ApiFixture& f) { f.systemApi().searchUser("a", ignore); }, moved, false},
      {"getFriendCount", [](ApiFixture& f) { f.systemApi().getFriendCount(ignore); }, moved, false},
      {"getItems", [](ApiFixture& f) { f.systemApi().getItems({}, ignore); }, moved, false},
      {"getMinAppVersion", [](ApiFixture& f) { f.systemApi().getMinAppVersion(ignore); }, moved, false},
      {"getBalance", [](ApiFixture& f) { f.systemApi().getBalance(ignore); }, moved, false},
      {"getAvatar", [id36](ApiFixture& f) { f.systemApi().getAvatar(id36, ignore); }, moved, false},
      {"getUserId", [](ApiFixture& f) { f.systemApi().getUserId("bob", ignore); }, moved, false},
      {"public getServers", [](ApiFixture& f) { f.api().getServers("w1", ignore); }, moved, false},
      {"checkUsername", [](ApiFixture& f) { f.systemApi().checkUsername("ada", ignore); }, own, true},
      {"likeWorld", [](ApiFixture& f) { f.systemApi().likeWorld("w1", true, ignore); }, own, true},
      {"patchUserInfo", [](ApiFixture& f) { f.systemApi().patchUserInfo({}, ignore); }, own, true},
  };
  for (const auto& c : cases) {
    ApiFixture f;
    // Loads the module before the address changes, so its copy holds the original address. Without
    // this line the first load would happen inside the case and copy the moved address, and the
    // rows expecting the old origin would fail.
    f.systemApi();
    f.api().kApiAddr = moved;
    c.call(f);
    // Stops here when nothing was sent, since the lines below refer to the last request.
    ASSERT_EQ(f.http->sent().size(), 1u) << c.name;
    const HttpRequest& r = f.http->lastSent();
    // The added slash makes the origin end there, so a longer host name that merely begins with
    // the same text does not match.
    EXPECT_TRUE(r.url.starts_with(std::string(c.origin) + "/")) << c.name << ": " << r.url;
    EXPECT_EQ(r.privileged, c.privileged) << c.name;
    // The identity goes to the configured API origin only.
    EXPECT_EQ(r.identity.has_value(), c.origin == own) << c.name;
  }
}

// Counterpart of the test above: here the public address changes before the first systemApi()
// call, so the copy taken at load already has the new value.
TEST(SystemApiTest, ItsAddressIsACopyTakenAtLoad) {
  ApiFixture f;
  f.api().kApiAddr = "https://early.test";
  EXPECT_EQ(f.systemApi().kApiAddr, "https://early.test");
  EXPECT_EQ(SystemApi::toString(), "system api module");
}

// The answer carries no liked field, yet the record delivered through the system module must still
// compare equal to false.
TEST(SystemApiTest, PublicOperationsKeepThePublicBehaviour) {
  ApiFixture f;
  std::optional<WorldRecord> world;
  f.systemApi().getWorld("w1", [&](auto, std::optional<WorldRecord> w) { world = w; });
  f.http->respond(200, R"({"world": {"id": "w1"}})");
  ASSERT_TRUE(world);
  EXPECT_EQ(world->liked, false);
}

// The access object comes from a second Platform, not from the one the fixture's world runs on, so
// require has to throw instead of handing out the module.
TEST(SystemApiTest, AForeignAccessIsRefused) {
  ApiFixture f;
  Platform other;
  EXPECT_THROW(f.world.require<SystemApi>(other.systemAccess()), ScriptError);
}

// Follows a sign-up both ways: the four arguments become named body fields, and the answer's
// user-id and token come back as a CredentialsRecord.
TEST(SystemApiTest, SignUpSendsTheAccountAndGivesTheCredentials) {
  ApiFixture f;
  std::optional<CredentialsRecord> credentials;
  f.systemApi().signUp("ada", "k1", "01-02-2000", "hunter2", [&](std::optional<ApiError> err, auto c) {
    EXPECT_FALSE(err);
    credentials = c;
  });
  // The request is read while it is still pending; respond below completes it and runs the
  // callback.
  const HttpRequest& r = f.http->pending();
  EXPECT_EQ(r.url, f.url("/users"));
  EXPECT_EQ(r.method, HttpMethod::Post);
  EXPECT_EQ(r.bodyKind, HttpBodyKind::Record);
  Value body = bodyOf(r);
  EXPECT_EQ(body.get("username"), Value("ada"));
  EXPECT_EQ(body.get("key"), Value("k1"));
  EXPECT_EQ(body.get("dob"), Value("01-02-2000"));
  EXPECT_EQ(body.get("password"), Value("hunter2"));
  f.http->respond(200, R"({"credentials": {"user-id": "u9", "token": "t9"}})");
  ASSERT_TRUE(credentials);
  EXPECT_EQ(credentials->userId, "u9");
  EXPECT_EQ(credentials->token, "t9");
}

// Covers two failures. A status of 500 reaches the callback once, with a text and no result. A
// missing date of birth is refused before anything is sent, so the returned handle refers to no
// request and the sent count stays at 1.
TEST(SystemApiTest, AFailedSignUpIsAFailureWithoutCredentials) {
  ApiFixture f;
  Outcome failed, badDob;
  f.systemApi().signUp("ada", "k1", "01-02-2000", "pw", Capture{&failed});
  f.http->respond(500);
  EXPECT_EQ(failed.calls, 1);
  EXPECT_TRUE(failed.failed);
  EXPECT_FALSE(failed.hasResult);
  EXPECT_EQ(failed.text, "http status not 200");
  // The missing value is the third argument, which is the position the error text names.
  EXPECT_FALSE(f.systemApi().signUp("ada", "k1", std::nullopt, "pw", Capture{&badDob}).refersToRequest());
  EXPECT_EQ(badDob.text, "3rd arg must be a string");
  EXPECT_EQ(f.http->sent().size(), 1u);
}

// The body is finished JSON text, not a record like the sign-up body. The space in the ID must
// arrive as %20 within the path.
TEST(SystemApiTest, ALikeIsSentAsARawJsonText) {
  ApiFixture f;
  Outcome o;
  f.systemApi().likeItem("i 1", false, Capture{&o});
  const HttpRequest& r = f.http->pending();
  EXPECT_EQ(r.method, HttpMethod::Patch);
  EXPECT_EQ(r.url, f.url("/items/i%201/likes"));
  EXPECT_EQ(r.bodyKind, HttpBodyKind::JsonText);
  EXPECT_EQ(r.body, R"({"value":false})");
  EXPECT_TRUE(r.privileged);
  // A 200 without a body is enough for success, since a like returns no data.
  f.http->respond(200);
  EXPECT_EQ(o.calls, 1);
  EXPECT_FALSE(o.failed);
}

// The meaning of senderID depends on the call. When sending, it is the fixture's own user; when
// replying, it is u4, the user whose request is being answered.
TEST(SystemApiTest, FriendRequestBodies) {
  ApiFixture f;
  Outcome sent;
  f.systemApi().sendFriendRequest("u2", Capture{&sent});
  f.systemApi().cancelFriendRequest("u3", ignore);
  f.systemApi().replyToFriendRequest("u4", true, ignore);
  const auto& s = f.http->sent();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].url, f.url("/friend-request"));
  EXPECT_EQ(bodyOf(s[0]).get("senderID"), Value(FakeHttpFixture::kUserId));
  EXPECT_EQ(bodyOf(s[0]).get("recipientID"), Value("u2"));
  EXPECT_EQ(s[1].url, f.url("/friend-request-cancel"));
  EXPECT_EQ(bodyOf(s[1]).get("recipientID"), Value("u3"));
  EXPECT_EQ(s[2].url, f.url("/friend-request-reply"));
  EXPECT_EQ(bodyOf(s[2]).get("senderID"), Value("u4"));
  EXPECT_EQ(bodyOf(s[2]).get("accept"), Value(true));
  // Without an index, respond answers the oldest pending request, here the one made by
  // sendFriendRequest.
  f.http->respond(200);
  EXPECT_EQ(sent.calls, 1);
  EXPECT_FALSE(sent.failed);
}

// Bad arguments must not reach the network. A missing user ID both calls back and throws, a
// missing accept flag only calls back, and a missing callback can only throw.
TEST(SystemApiTest, BadFriendRequestArgumentsReportThroughTheCallback) {
  ApiFixture f;
  Outcome badId, badAccept;
  // A missing user ID is reported to the callback, then raised.
  try {
    f.systemApi().sendFriendRequest(std::nullopt, Capture{&badId});
    // Reached only if the call returned normally, which would otherwise let the test pass without
    // checking the exception.
    ADD_FAILURE() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "api:sendFriendRequest(userID, callback) - userID must be a string");
  }
  // No try block here: an exception from this call would fail the test.
  f.systemApi().replyToFriendRequest("u4", std::nullopt, Capture{&badAccept});
  EXPECT_EQ(badId.calls, 1);
  EXPECT_TRUE(badId.failed);
  EXPECT_EQ(badId.text, "1st arg must be a string");
  EXPECT_EQ(badAccept.text, "2nd arg must be a boolean");
  EXPECT_TRUE(f.http->sent().empty());
  try {
    f.systemApi().sendFriendRequest("u2", {});
    ADD_FAILURE();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "api:sendFriendRequest(userID, callback) - callback must be a function");
  }
}

// The callback is optional for a poke. A missing name sends nothing and does not throw, and a
// failed answer must still complete the request with nobody to notify.
TEST(SystemApiTest, PokeWithoutACallbackStillSends) {
  ApiFixture f;
  f.systemApi().pokeUser(std::nullopt);
  EXPECT_TRUE(f.http->sent().empty());
  f.systemApi().pokeUser("bob");
  const HttpRequest& r = f.http->pending();
  EXPECT_EQ(r.url, f.url("/dev/poke/bob"));
  EXPECT_TRUE(r.headers.empty());
  EXPECT_EQ(r.body, "{}");
  f.http->respond(500);
  EXPECT_EQ(f.http->pendingCount(), 0u);
}

// Bodies contain just the fields that were set, so an unset one is absent instead of null. Keys
// come out in alphabetical order: eyesColor precedes hair although hair was given first, and the
// colour is written b, g, r.
TEST(SystemApiTest, ProfileAndAvatarChangesSendWhatTheCallerGave) {
  ApiFixture f;
  Outcome avatar;
  f.systemApi().patchUserInfo({{"github", "ada"}}, ignore);
  f.systemApi().patchUserInfo({{"mastodon", "@ada"}}, ignore);
  f.systemApi().updateAvatar({.hair = "ada.bob", .eyesColor = ColorRecord{1, 2, 3}}, Capture{&avatar});
  f.systemApi().createItem({.name = "sword", .original = "bob.sword"}, ignore);
  const auto& s = f.http->sent();
  EXPECT_EQ(s[0].url, f.url("/users/self"));
  EXPECT_EQ(s[0].body, R"({"github":"ada"})");
  EXPECT_EQ(s[1].body, R"({"mastodon":"@ada"})");
  EXPECT_EQ(s[2].url, f.url("/users/self/avatar"));
  EXPECT_EQ(s[2].body, R"({"eyesColor":{"b":3,"g":2,"r":1},"hair":"ada.bob"})");
  EXPECT_EQ(s[3].url, f.url("/itemdrafts"));
  EXPECT_EQ(s[3].body, R"({"name":"sword","original":"bob.sword"})");
  // Answers the request at index 2, the avatar update, and leaves the others pending. The callback
  // must get a result even though this answer has no body.
  f.http->respond(2, 200);
  EXPECT_FALSE(avatar.failed);
  EXPECT_TRUE(avatar.hasResult);
  // The empty callback is what gets refused here; an empty patch with a callback is sent, as the
  // address cases show.
  EXPECT_THROW(f.systemApi().patchUserInfo({}, {}), ScriptError);
}

// Two requests are in flight together and are answered in the order they were made. The refused
// call comes first to show that it takes no place in that queue.
TEST(SystemApiTest, UsernameCheckAndSecret) {
  ApiFixture f;
  std::optional<UsernameCheckRecord> check;
  std::optional<std::string> message;
  Outcome badName;
  f.systemApi().checkUsername(std::nullopt, Capture{&badName});
  EXPECT_EQ(badName.text, "1st arg must be a string");
  f.systemApi().checkUsername("ada", [&](bool ok, auto r, auto) {
    EXPECT_TRUE(ok);
    check = r;
  });
  f.systemApi().postSecret("hello", [&](bool ok, std::optional<std::string> m, auto) {
    EXPECT_TRUE(ok);
    message = m;
  });
  // Index 0 is the check for ada; had the call without a name sent anything, it would sit here
  // instead.
  EXPECT_EQ(bodyOf(f.http->pending(0)).get("username"), Value("ada"));
  EXPECT_EQ(bodyOf(f.http->pending(1)).get("secret"), Value("hello"));
  f.http->respond(200, R"({"format": true, "appropriate": true, "available": false, "key": "k"})");
  f.http->respond(200, R"({"message": "thanks"})");
  ASSERT_TRUE(check);
  EXPECT_EQ(check->available, false);
  EXPECT_EQ(check->key, "k");
  EXPECT_EQ(message, "thanks");
}

// The results are read straight after the calls, with no world step or HTTP answer in between, so
// the callbacks must have run already.
TEST(SystemApiTest, CopyMarketAnswersSampleDataAtOnce) {
  std::optional<std::vector<CopyListing>> copies;
  std::optional<CopyListing> listed;
  std::optional<ListedItem> item;
  std::optional<std::vector<CopyTransaction>> history, none;
  SystemApi::getCopies("i1", Value::map({{"listed", true}}), [&](auto err, auto r) {
    EXPECT_FALSE(err);
    copies = r;
  });
  SystemApi::listCopy("i1", 10, 7, [&](auto, auto r) { listed = r; });
  SystemApi::listItem(10, 100, [&](auto, auto r) { item = r; });
  SystemApi::getCopyTransactions("c1", [&](auto, auto r) { history = r; });
  SystemApi::getTransactions([&](auto, auto r) { none = r; });
  // The size check guards the use of front() in the loop below.
  ASSERT_TRUE(copies && copies->size() == 3);
  for (const auto& c : *copies) {
    EXPECT_EQ(c.id.size(), 36u);
    EXPECT_EQ(c.item.slug, copies->front().item.slug);
    EXPECT_TRUE(c.listingPrice);
  }
  ASSERT_TRUE(listed && listed->endListing);
  ASSERT_TRUE(item && item->latestTransactions.size() == 1);
  // The transaction's item field can hold more than one type; here it must hold the slug as text,
  // equal to that of the listed item.
  EXPECT_EQ(std::get<std::string>(item->latestTransactions[0].item), item->itemSlug);
  ASSERT_TRUE(history && history->size() == 3);
  // The history runs from newest to oldest, so the mint that created the copy is the last entry.
  EXPECT_EQ(history->back().action, "mint");
  EXPECT_GT(history->front().date, history->back().date);
  // Having no transactions is still an answer: the callback must deliver an empty list, not an
  // absent one.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace oblar::testing
