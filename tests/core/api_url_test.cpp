/*
 * Checks the URLs the public API asks for. The encoding helpers are tested directly; the
 * operations are then run against a fake HTTP client from a table of calls and expected paths, and
 * a last test changes the address between two requests. Expected paths are written out in encoded
 * form, so a change in escaping, parameter order or default values shows up as a failing row.
 */
#include <functional>

#include <gtest/gtest.h>

#include "core/api_url.hpp"
#include "tests/core/api_fixture.hpp"

namespace oblar::testing {
namespace {

// Encoding works on UTF-8 bytes, so é becomes two escapes, %C3%A9. pathSegment additionally
// escapes a segment that is exactly one or two dots, because a URL parser would otherwise resolve
// it as a step in the path; dots inside a longer segment stay. numberText drops the fraction of a
// whole number, giving page=1 and not page=1.0.
TEST(ApiUrlTest, PercentEncodingKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(percentEncode("a b&c/d?é"), "a%20b%26c%2Fd%3F%C3%A9");
  EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percentEncode("red+car=1#"), "red%2Bcar%3D1%23");
  EXPECT_EQ(pathSegment(".."), "%2E%2E");
  EXPECT_EQ(pathSegment("."), "%2E");
  EXPECT_EQ(pathSegment("a..b"), "a..b");
  EXPECT_EQ(numberText(1), "1");
  EXPECT_EQ(numberText(2.5), "2.5");
}

// The path is everything after the API address, query included. It is a std::string because one
// row builds it from a generated ID.
struct UrlCase {
  const char* name;
  std::function<void(Api&)> call;
  std::string path;
};

// Besides plain paths, the rows fix the query rules: a list repeats its key, empty strings are
// left out, published worlds default to the recent category, and a world query drops minBlock
// while an item query keeps it.
TEST(ApiUrlTest, EveryPublicOperationAsksForItsPathAndQuery) {
  const std::string id36(36, 'u');
  const std::vector<UrlCase> cases = {
      {"search", [](Api& a) { a.searchUser("a b&c/d?é", ignore); }, "/user-search-others/a%20b%26c%2Fd%3F%C3%A9"},
      {"dot-dot id", [](Api& a) { a.getUserInfo("..", ignore); }, "/users/%2E%2E"},
      {"user fields", [](Api& a) { a.getUserInfo("u1", ignore, {"created", "nbFriends"}); },
       "/users/u1?f=created&f=nbFriends"},
      {"friends", [](Api& a) { a.getFriends(ignore); }, "/friend-relations"},
      {"friend count", [](Api& a) { a.getFriendCount(ignore); }, "/friend-relations"},
      {"sent", [](Api& a) { a.getSentFriendRequests(ignore); }, "/friend-requests-sent"},
      {"received", [](Api& a) { a.getReceivedFriendRequests(ignore); }, "/friend-requests-received"},
      {"min version", [](Api& a) { a.getMinAppVersion(ignore); }, "/min-version"},
      {"item filter",
       [](Api& a) { a.getItems({.category = {"hair", "jacket"}, .page = 1, .perpage = 250}, ignore); },
       "/itemdrafts?category=hair&category=jacket&page=1&perpage=250"},
      {"empty category during search", [](Api& a) { a.getItems({.search = "cat", .category = {""}}, ignore); },
       "/itemdrafts?search=cat"},
      {"empty filter", [](Api& a) { a.getItems({}, ignore); }, "/itemdrafts"},
      {"empty search", [](Api& a) { a.getItems({.search = ""}, ignore); }, "/itemdrafts"},
      {"plus in search", [](Api& a) { a.getItems({.search = "red+car"}, ignore); }, "/itemdrafts?search=red%2Bcar"},
      {"gallery",
       [](Api& a) { a.getItems({.category = {"null"}, .page = 1, .perpage = 250, .minBlock = 5}, ignore); },
       "/itemdrafts?category=null&page=1&perpage=250&minBlock=5"},
      {"worlds drop minBlock", [](Api& a) { a.getWorlds({.repo = "bob", .minBlock = 5}, ignore); },
       "/worlddrafts?repo=bob"},
      {"published default", [](Api& a) { a.getPublishedWorlds({}, ignore); }, "/worlds?category=recent"},
      {"published featured", [](Api& a) { a.getPublishedWorlds({"featured", ""}, ignore); },
       "/worlds?category=featured"},
      {"published search", [](Api& a) { a.getPublishedWorlds({"recent", "a b"}, ignore); },
       "/worlds?category=recent&search=a%20b"},
      {"world", [](Api& a) { a.getWorld("w/1", ignore); }, "/worlds/w%2F1"},
      {"thumbnail", [](Api& a) { a.getWorldThumbnail("..", ignore); }, "/world-thumbnail/%2E%2E"},
      {"servers", [](Api& a) { a.getServers("w 1", ignore); }, "/servers?worldID=w%201&tag=beta"},
      {"item", [](Api& a) { a.getItem("i?1", ignore); }, "/items/i%3F1"},
      {"user id", [](Api& a) { a.getUserId("bob smith", ignore); }, "/users?username=bob%20smith"},
      {"own balance", [](Api& a) { a.getBalance(ignore); }, "/users/self/balance"},
      {"avatar by id", [id36](Api& a) { a.getAvatar(id36, ignore); }, "/users/" + id36 + "/avatar"},
  };
  for (const auto& c : cases) {
    // A new fixture for each row keeps the sent count at one and stops settings leaking between
    // rows.
    ApiFixture f;
    // Set for all rows, but it may appear only in the servers URL, as tag=beta.
    f.platform.setServerTag("beta");
    c.call(f.api());
    ASSERT_EQ(f.http->sent().size(), 1u) << c.name;
    const HttpRequest& r = f.http->lastSent();
    EXPECT_EQ(r.url, f.url(c.path)) << c.name;
    EXPECT_EQ(r.method, HttpMethod::Get) << c.name;
    EXPECT_TRUE(r.headers.empty()) << c.name;
    EXPECT_TRUE(r.body.empty()) << c.name;
    EXPECT_FALSE(r.privileged) << c.name;
  }
}

// The public API reads its address when a request is made. The first request therefore keeps the
// old address and the second uses the new one, without reloading the module.
TEST(ApiUrlTest, ChangingTheAddressRedirectsLaterRequests) {
  ApiFixture f;
  f.api().getWorld("w1", ignore);
  f.api().kApiAddr = "https://other.test";
  f.api().getWorld("w1", ignore);
  EXPECT_EQ(f.http->sent()[0].url, "https://api.test/worlds/w1");
  EXPECT_EQ(f.http->sent()[1].url, "https://other.test/worlds/w1");
}

}  // namespace
}  // namespace oblar::testing
