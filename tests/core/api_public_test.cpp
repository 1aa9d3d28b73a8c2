/*
 * Exercises the public client's operations beyond their plain failure texts: argument checks,
 * lookups that need two requests, successful answers, cancelling and the name checks. Most tests
 * call respond on the fake HTTP client, which answers the oldest pending request and runs its
 * callback at once, so the order of calls decides which answer goes where. Answers from the fake's
 * route table arrive only when the world is stepped. The requests belong to a world and end with
 * it.
 */
#include <functional>

#include <gtest/gtest.h>

#include "tests/core/api_capture.hpp"
#include "tests/core/api_fixture.hpp"

namespace oblar::testing {
namespace {

// A call that must throw before it sends anything, with the exact message of the exception.
struct RaiseCase {
  std::function<void(Api&)> call;
  const char* message;
};

TEST(ApiPublicTest, OperationsThatTestTheirCallbackRaiseWithoutARequest) {
  // An empty callback is passed as {}. The row with the list "popular" passes a real one, since
  // otherwise the callback check would raise first and the list would not be looked at.
  const std::vector<RaiseCase> cases = {
      {[](Api& a) { a.searchUser("x", {}); }, "api:searchUser(searchText, callback) - callback must be a function"},
      {[](Api& a) { a.getFriends({}); }, "api:getFriends(callback) - callback must be a function"},
      {[](Api& a) { a.getFriendCount({}); }, "api:getFriendCount(callback) - callback must be a function"},
      {[](Api& a) { a.getPublishedWorlds({}, {}); },
       "api:getPublishedWorlds(config, callback): callback should be a function"},
      {[](Api& a) { a.getPublishedWorlds({.list = "popular"}, ignore); },
       "api:getPublishedWorlds(config, callback): config.list should be \"featured\" or \"recent\""},
      {[](Api& a) { a.getWorldThumbnail("w1", {}); },
       "api:getWorldThumbnail(worldID, callback): callback should be a function"},
      {[](Api& a) { a.getItems({}, {}); }, "api:getItems(filter, callback) - callback must be a function"},
      {[](Api& a) { a.getWorld("w1", {}); }, "api:getWorld(worldID, callback) - callback must be a function"},
  };
  for (const auto& c : cases) {
    ApiFixture f;
    try {
      c.call(f.api());
      // Reached only when the call returned normally; a raise jumps straight to the handler below.
      ADD_FAILURE() << "no raise: " << c.message;
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(f.http->sent().empty()) << c.message;
  }
}

TEST(ApiPublicTest, ArgumentsReportedThroughTheCallbackSendNothing) {
  ApiFixture f;
  Outcome info, id;
  // A missing argument does not raise, unlike a missing callback: there is a callback to tell, so
  // it gets the error and the returned handle refers to no request.
  EXPECT_FALSE(f.api().getUserInfo(std::nullopt, Capture{&info}).refersToRequest());
  EXPECT_FALSE(f.api().getUserId(std::nullopt, Capture{&id}).refersToRequest());
  EXPECT_EQ(info.text, "1st arg must be a string");
  EXPECT_TRUE(info.failed);
  EXPECT_EQ(id.text, "Error: first parameter of getUserId must be a username.");
  EXPECT_TRUE(f.http->sent().empty());
}

TEST(ApiPublicTest, AvatarOfAUsernameLooksTheUserUpFirst) {
  ApiFixture f;
  // The name is one character short of the 36 that mark a user id, the closest case that still
  // needs the lookup.
  const std::string name(35, 'b'), id(36, 'i');
  std::optional<AvatarRecord> avatar;
  f.api().getAvatar(name, [&](std::optional<ApiError> err, std::optional<AvatarRecord> a) {
    EXPECT_FALSE(err);
    avatar = a;
  });
  EXPECT_EQ(f.http->pending().url, f.url("/users?username=" + name));
  f.http->respond(200, R"({"id": ")" + id + R"("})");
  // Answering the lookup runs the client's own callback, which sends the second request before
  // respond returns. That is why the avatar request is already pending here, with the id from the
  // first answer in its path.
  EXPECT_EQ(f.http->pending().url, f.url("/users/" + id + "/avatar"));
  f.http->respond(200, R"({"jacket": "ada.coat"})");
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->jacket, "ada.coat");
  // The answer names only a jacket, so the hair falls back to the official one.
  EXPECT_EQ(avatar->hair, "official.hair");
}

TEST(ApiPublicTest, ChainedLookupsPassTheUserLookupFailureOnUnchanged) {
  ApiFixture f;
  Outcome avatar, balance, noId;
  f.api().getAvatar("bob", Capture{&avatar});
  f.http->respond(404);
  // The text is that of getUserId. The avatar operation does not replace it with its own "can't
  // get avatar".
  EXPECT_EQ(avatar.text, "Error (404): can't find user bob.");
  f.api().getBalance("bob", Capture{&balance});
  f.http->respond(500);
  EXPECT_EQ(balance.text, "Error (500): can't find user bob.");
  f.api().getBalance("bob", Capture{&noId});
  f.http->respond(200, "{}");
  // A lookup that succeeds without giving an id counts as not found, and the text then carries the
  // status 200.
  EXPECT_EQ(noId.text, "Error (200): can't find user bob.");
  // Three lookups and nothing more: a failed lookup is not followed by the second request.
  EXPECT_EQ(f.http->sent().size(), 3u);
}

TEST(ApiPublicTest, BalanceOfAUsername) {
  ApiFixture f;
  std::optional<BalanceRecord> balance;
  f.api().getBalance("bob", [&](std::optional<ApiError> err, std::optional<BalanceRecord> b) {
    EXPECT_FALSE(err);
    balance = b;
  });
  f.http->respond(200, R"({"id": "u-bob"})");
  // The balance path uses the id "u-bob" from the lookup's answer and not the username.
  EXPECT_EQ(f.http->pending().url, f.url("/users/u-bob/balance"));
  f.http->respond(200, R"({"total": 12.75})");
  ASSERT_TRUE(balance);
  EXPECT_EQ(balance->total, 12.75);
}

TEST(ApiPublicTest, FriendCountCountsTheIdsOfGetFriends) {
  ApiFixture f;
  std::optional<std::size_t> count;
  std::optional<std::vector<std::string>> ids;
  f.api().getFriendCount([&](bool ok, std::optional<std::size_t> n, std::optional<std::string>) {
    EXPECT_TRUE(ok);
    count = n;
  });
  f.api().getFriends([&](bool, std::optional<std::vector<std::string>> list, std::optional<std::string>) { ids = list; });
  EXPECT_EQ(f.http->sent()[0].url, f.url("/friend-relations"));
  // Goes to getFriendCount, which was called first. The number 3 in the list is not a text and is
  // skipped, so four entries count as three ids.
  f.http->respond(200, R"(["a", "b", 3, "c"])");
  f.http->respond(200, R"(["a", 3])");
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(ids, (std::vector<std::string>{"a"}));
}

TEST(ApiPublicTest, SuccessfulAnswers) {
  ApiFixture f;
  std::optional<std::string> version;
  std::optional<ByteData> thumbnail;
  std::optional<std::vector<UserRecord>> users;
  f.api().getMinAppVersion([&](auto, std::optional<std::string> v) { version = v; });
  f.api().getWorldThumbnail("w1", [&](auto, std::optional<ByteData> b) { thumbnail = b; });
  f.api().searchUser("a", [&](bool, std::optional<std::vector<UserRecord>> u, auto) { users = u; });
  f.http->respond(200, R"({"version": "1.2.3"})");
  // The length is given because the data ends in a zero byte; as a plain C string it would be four
  // bytes long instead of five.
  f.http->respond(200, std::string_view("\x89PNG\0", 5));
  f.http->respond(200, R"([{"id": "u1", "username": "ada", "hasBeenSentARequest": true}])");
  EXPECT_EQ(version, "1.2.3");
  EXPECT_EQ(thumbnail, (ByteData{0x89, 'P', 'N', 'G', 0}));
  ASSERT_TRUE(users && users->size() == 1);
  EXPECT_EQ(users->front().hasBeenSentARequest, true);
}

TEST(ApiPublicTest, AMissingListOrRecordIsPassedOnAsAbsent) {
  ApiFixture f;
  Outcome items, world;
  f.api().getItems({}, Capture{&items});
  f.api().getWorld("w1", Capture{&world});
  // A text where the list should be is treated like a missing list: the callback gets no error and
  // no result, so callers have to test the result as well as the error.
  f.http->respond(200, R"({"results": "none"})");
  f.http->respond(200, "{}");
  EXPECT_FALSE(items.failed);
  EXPECT_FALSE(items.hasResult);
  EXPECT_FALSE(world.failed);
  EXPECT_FALSE(world.hasResult);
}

TEST(ApiPublicTest, ACancelledRequestNeverCallsBack) {
  ApiFixture f;
  Outcome o;
  RequestHandle h = f.api().getWorld("w1", Capture{&o});
  EXPECT_TRUE(h.isActive());
  // Cancelling takes effect at once, in the handle as well as in the HTTP client. The step that
  // follows gives a late callback its chance to run, and none does.
  h.cancel();
  EXPECT_FALSE(h.isActive());
  EXPECT_EQ(f.http->pendingCount(), 0u);
  f.world.step(0);
  EXPECT_EQ(o.calls, 0);
}

TEST(ApiPublicTest, AnswersFromTheRouteTableArriveWithTheFrame) {
  ApiFixture f;
  f.http->route(HttpMethod::Get, f.url("/worlds/*"), 200, R"({"world": {"title": "T"}})");
  std::vector<std::string> order;
  // Throws inside a callback to show that the error stays with that request: the console gets its
  // message, and the second answer is still delivered in the same step.
  f.api().getWorld("w1", [&](auto, auto) { throw ScriptError("screen gone"); });
  f.api().getWorld("w2", [&](auto, std::optional<WorldRecord> w) { order.push_back(w->title.value_or("")); });
  // Nothing has arrived yet, although the route matched both requests when they were sent.
  EXPECT_TRUE(order.empty());
  f.world.step(0);
  EXPECT_EQ(order, (std::vector<std::string>{"T"}));
  EXPECT_EQ(f.world.console().last(), "❌ screen gone");
}

TEST(ApiPublicTest, AWorldThatEndsCancelsItsRequests) {
  ApiFixture f;
  // A second world on the same platform, so its request shows up in the fixture's HTTP client and
  // can still be counted after the world is gone.
  auto other = std::make_unique<World>(f.platform);
  Outcome o;
  other->require<Api>().getWorld("w1", Capture{&o});
  EXPECT_EQ(f.http->pendingCount(), 1u);
  other.reset();
  EXPECT_EQ(f.http->pendingCount(), 0u);
  EXPECT_EQ(o.calls, 0);
}

TEST(ApiPublicTest, ItemNameCheck) {
  struct Case {
    const char* name;
    std::optional<std::string_view> username;
    std::optional<std::string> slug, error;
  };
  // A good name is lowered, its spaces become underscores, and a username goes in front with a
  // dot: "My Sword 2" of "bob" gives "bob.my_sword_2". The start is tested before the other
  // characters, so "épée" gets the message about its first letter and not the one about allowed
  // characters. The limit lies between the last two rows, with 21 letters refused and 20 accepted.
  const std::vector<Case> cases = {
      {"My Sword 2", "bob", "bob.my_sword_2", std::nullopt},
      {"My Sword 2", std::nullopt, "my_sword_2", std::nullopt},
      {"", std::nullopt, std::nullopt, "Item name can't be empty."},
      {"2swords", std::nullopt, std::nullopt, "Item must start with a letter (A-Z)."},
      {" sword", std::nullopt, std::nullopt, "Item must start with a letter (A-Z)."},
      {"sword!", std::nullopt, std::nullopt,
       "Item name must contain only letters (A-Z), numbers, spaces and underscores."},
      {"épée", std::nullopt, std::nullopt, "Item must start with a letter (A-Z)."},
      {"abcdefghijklmnopqrstu", std::nullopt, std::nullopt, "Item name must be 20 characters or shorter."},
      {"abcdefghijklmnopqrst", std::nullopt, "abcdefghijklmnopqrst", std::nullopt},
  };
  for (const auto& c : cases) {
    NameCheck r = Api::checkItemName(c.name, c.username);
    EXPECT_EQ(r.name, c.slug) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
  }
}

TEST(ApiPublicTest, WorldNameCheckCountsBytes) {
  const std::string eleven = "€€€€€€€€€€€";  // 33 bytes
  EXPECT_EQ(Api::checkWorldName("🌍 World").name, "🌍 World");
  // Ten euro signs of three bytes plus "ab" make exactly 32 bytes, the longest name allowed.
  // Cutting at byte 30 falls between two signs, so no character is split.
  EXPECT_EQ(Api::checkWorldName(eleven.substr(0, 30) + "ab").name, eleven.substr(0, 30) + "ab");
  // Only eleven characters, but 33 bytes, so it is one over the limit.
  EXPECT_EQ(Api::checkWorldName(eleven).error, "World name must be 32 characters or shorter.");
  EXPECT_EQ(Api::checkWorldName("").error, "World name can't be empty.");
  EXPECT_EQ(Api::error(409, "taken"), (ApiError{409, "taken"}));
}

}  // namespace
}  // namespace oblar::testing
