/*
 * Drives the friends window against a fake HTTP client and checks what it shows and which requests
 * it sends. A test sets its routes first, opens the window through the fixture, steps the world so
 * the answers are handled, then reads rows, pager and tab buttons. A request without a route stays
 * pending until the test answers it by index, which is how the add-friend tests look at the state
 * between a press and its answer. The search tests depend on simulated time, so the lengths of
 * their runs matter.
 */
#include "shell/friends.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/support/fake_http.hpp"
#include "tests/support/ui_fixture.hpp"

namespace oblar::testing {
namespace {

using friends::List;

struct FriendsFixture : UIFixture {
  // Borrowed: the platform takes ownership in the constructor, so the pointer has to be read from
  // the unique_ptr before the move.
  FakeHttpClient* http;
  std::string origin = "https://api.test";

  FriendsFixture() {
    auto client = std::make_unique<FakeHttpClient>();
    http = client.get();
    client->setApiOrigin(origin);
    client->setIdentity(HttpIdentity{"u-self", "tok"});
    platform.setHttpClient(std::move(client));
  }
  FriendsModule& module() { return world.require<FriendsModule>(access()); }
  std::shared_ptr<FriendsModal> open(double height = 1000) {
    auto w = module().create([] { return 600.0; }, [height] { return height; }, [](Modal&, bool) {}, &ui);
    settle();
    return w;
  }
  // Five steps, 0.1 s in all, give the list answer and then the user lookups it leads to time to
  // be handled.
  void settle() {
    for (int i = 0; i < 5; ++i) world.step(0.02);
  }
  // Answers the ID list at `path` and a record for every ID.
  void users(const std::string& path, const std::vector<std::string>& names) {
    // Builds a JSON array by hand: {"amy", "bob"} gives ["id-amy","id-bob"]. No names gives [],
    // which is an answered empty list and not a request left pending.
    std::string ids = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
      ids += fmt::format("{}\"id-{}\"", i ? "," : "", names[i]);
      http->route(HttpMethod::Get, origin + "/users/id-" + names[i], 200,
                  fmt::format("{{\"id\":\"id-{}\",\"username\":\"{}\"}}", names[i], names[i]));
    }
    http->route(HttpMethod::Get, origin + path, 200, ids + "]");
  }
  // Flattens the rows into the texts of their text and button children, in child order, so one
  // friend gives three entries: the name and two buttons. Other kinds of children are left out.
  std::vector<std::string> names(const FriendsModal& w) {
    std::vector<std::string> out;
    for (const auto& row : w.rows()) {
      for (const auto& c : row->children()) {
        if (std::dynamic_pointer_cast<TextNode>(c) || std::dynamic_pointer_cast<ButtonNode>(c)) out.push_back(c->Text());
      }
    }
    return out;
  }
  // Compares the whole URL, so "/friend-request" does not count "/friend-requests-sent", and a
  // search for "a" does not count one for "ami".
  std::size_t sentTo(std::string_view path) {
    std::size_t n = 0;
    for (const auto& r : http->sent()) n += r.url == origin + std::string(path);
    return n;
  }
};

std::vector<std::string> numbered(int count) {
  std::vector<std::string> out;
  // The zero padding keeps text order equal to number order up to 99; without it "user10" would
  // sort before "user2".
  for (int i = 1; i <= count; ++i) out.push_back(fmt::format("user{:02}", i));
  return out;
}

TEST(FriendsTest, RowsFitting) {
  struct Case {
    double h, c, p;
    int n;
  };
  // n rows need n heights and n - 1 gaps: two rows of 30 with a gap of 6 need 66, so 65 holds one.
  // Five need 174 and a sixth would need 210, so 175 still holds five.
  for (const auto& k : {Case{0, 30, 6, 0}, Case{29, 30, 6, 0}, Case{30, 30, 6, 1}, Case{65, 30, 6, 1},
                        Case{66, 30, 6, 2}, Case{174, 30, 6, 5}, Case{175, 30, 6, 5}}) {
    EXPECT_EQ(friends::rowsFitting(k.h, k.c, k.p), k.n) << k.h;
  }
}

TEST(FriendsTest, FriendsArePagedInUsernameOrder) {
  FriendsFixture f;
  f.users("/friend-relations", {});
  // An empty window tells how many rows fit at this height, so the cases below follow the layout
  // instead of a fixed number.
  auto probe = f.open();
  const int n = probe->rowsPerPage();
  // With one row a page, n + 2 would be three pages and the "1/2" label below would not hold.
  ASSERT_GT(n, 1);
  probe->close();

  struct Case {
    int total;
    std::string firstLabel, afterNext;
    std::size_t lastPageRows;
  };
  // A full second page, a second page of two, and no friends, which still counts as one page that
  // the next arrow cannot leave.
  for (const auto& c : {Case{2 * n, "1/2", "2/2", static_cast<std::size_t>(n)}, Case{n + 2, "1/2", "2/2", 2u},
                        Case{0, "1/1", "1/1", 0u}}) {
    SCOPED_TRACE(c.total);
    FriendsFixture g;
    auto list = numbered(c.total);
    // The IDs arrive in descending order, so "user01" can come first only if the window sorts.
    std::reverse(list.begin(), list.end());
    g.users("/friend-relations", list);
    auto w = g.open();
    EXPECT_EQ(w->pager()->label()->Text(), c.firstLabel);
    if (c.total) EXPECT_EQ(g.names(*w).front(), "user01");
    w->pager()->nextArrow()->release();
    EXPECT_EQ(w->pager()->label()->Text(), c.afterNext);
    EXPECT_EQ(w->rows().size(), c.total ? c.lastPageRows : 0u);
  }
}

TEST(FriendsTest, OneRowAPage) {
  FriendsFixture f;
  f.users("/friend-relations", numbered(3));
  double h = 100;
  std::shared_ptr<FriendsModal> w;
  // Grows the window by 2 until one row fits. The match stays open for the checks; the assertion
  // after the loop catches a search that found none.
  for (; h < 400; h += 2) {
    w = f.open(h);
    if (w->rowsPerPage() == 1) break;
    w->close();
  }
  ASSERT_EQ(w->rowsPerPage(), 1);
  EXPECT_EQ(w->pager()->label()->Text(), "1/3");
  w->pager()->nextArrow()->release();
  EXPECT_EQ(w->pager()->label()->Text(), "2/3");
  EXPECT_EQ(f.names(*w), (std::vector<std::string>{"user02", "🌎", "💬"}));
}

TEST(FriendsTest, TabsShowCountsAndTheirLists) {
  FriendsFixture f;
  f.users("/friend-relations", {"zed"});
  f.users("/friend-requests-sent", {"bea", "amy", "cat"});
  f.users("/friend-requests-received", {});
  auto w = f.open();
  // A count is shown only when it is above zero, and it is there before the tab has been opened.
  EXPECT_EQ(w->sentButton()->Text(), "Sent (3)");
  EXPECT_EQ(w->receivedButton()->Text(), "Received");
  ASSERT_TRUE(w->addFriendButton());
  w->sentButton()->release();
  f.settle();
  EXPECT_EQ(w->displayedList(), List::Sent);
  EXPECT_FALSE(w->addFriendButton());
  EXPECT_EQ(w->rows().size(), 3u);
  EXPECT_TRUE(w->sentButton()->selected());
  EXPECT_FALSE(w->friendsButton()->selected());
}

TEST(FriendsTest, AFailedLookupIsSkipped) {
  FriendsFixture f;
  f.http->route(HttpMethod::Get, f.origin + "/friend-relations", 200, "[\"id-amy\",\"id-bob\"]");
  f.http->route(HttpMethod::Get, f.origin + "/users/id-amy", 500, "");
  f.http->route(HttpMethod::Get, f.origin + "/users/id-bob", 200, "{\"id\":\"id-bob\",\"username\":\"bob\"}");
  auto w = f.open();
  EXPECT_EQ(f.names(*w), (std::vector<std::string>{"bob", "🌎", "💬"}));
}

TEST(FriendsTest, SearchWaitsForTheLastKeyAndSendsOneRequestAPress) {
  FriendsFixture f;
  f.users("/friend-relations", {});
  auto w = f.open();
  w->addFriendButton()->release();
  EXPECT_EQ(w->displayedList(), List::Search);
  EXPECT_TRUE(w->searchInput()->isVisible());
  // Search has no tab of its own: the friends button stays selected while the search list is
  // shown.
  EXPECT_TRUE(w->friendsButton()->selected());
  f.http->route(HttpMethod::Get, f.origin + "/user-search-others/ami", 200,
                "[{\"id\":\"id-amy\",\"username\":\"amy\"},{\"id\":\"id-al\",\"username\":\"al\",\"hasBeenSentARequest\":true}]");
  // Each key comes 0.1 s after the last and restarts the wait. Nothing has gone out 0.1 s after
  // "ami", but one request has by 0.4 s.
  for (const char* t : {"a", "am", "ami"}) {
    w->searchInput()->setText(t);
    f.run(0.1);
  }
  EXPECT_EQ(f.sentTo("/user-search-others/ami"), 0u);
  f.run(0.3);
  EXPECT_EQ(f.sentTo("/user-search-others/a"), 0u);
  EXPECT_EQ(f.sentTo("/user-search-others/am"), 0u);
  EXPECT_EQ(f.sentTo("/user-search-others/ami"), 1u);
  ASSERT_EQ(f.names(*w), (std::vector<std::string>{"amy", "➕", "al", "✅"}));

  // A double press sends one request; its success shows "✅".
  auto add = std::dynamic_pointer_cast<ButtonNode>(w->rows()[0]->children().back());
  ASSERT_TRUE(add);
  add->release();
  add->release();
  EXPECT_EQ(f.sentTo("/friend-request"), 1u);
  // The record is marked when the request goes out, before its answer.
  EXPECT_TRUE(w->responses()[0].hasBeenSentARequest.value_or(false));
  // The friend request is the newest pending one, so it is last; the unrouted sent and received
  // lists may still wait in front of it.
  f.http->respond(f.http->pendingCount() - 1, 200, "{}");
  f.world.step(0.016);
  EXPECT_EQ(add->Text(), "✅");

  // Clearing the text empties the list without a request.
  const auto before = f.http->sent().size();
  w->searchInput()->setText("");
  f.run(0.4);
  EXPECT_TRUE(w->rows().empty());
  EXPECT_EQ(f.http->sent().size(), before);
}

TEST(FriendsTest, AFailedAddTakesTheMarkOff) {
  FriendsFixture f;
  f.users("/friend-relations", {});
  auto w = f.open();
  w->addFriendButton()->release();
  f.http->route(HttpMethod::Get, f.origin + "/user-search-others/amy", 200, "[{\"id\":\"id-amy\",\"username\":\"amy\"}]");
  w->searchInput()->setText("amy");
  f.run(0.4);
  auto add = std::dynamic_pointer_cast<ButtonNode>(w->rows()[0]->children().back());
  add->release();
  f.http->respond(f.http->pendingCount() - 1, 500, "");
  f.world.step(0.016);
  EXPECT_EQ(add->Text(), "➕");
  EXPECT_FALSE(w->responses()[0].hasBeenSentARequest.value_or(false));
  // With the mark taken off, the same button sends again, which makes two requests in total.
  add->release();
  EXPECT_EQ(f.sentTo("/friend-request"), 2u);
}

TEST(FriendsTest, ATabOrACloseStopsThePendingSearch) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close);
    FriendsFixture f;
    f.users("/friend-relations", {});
    f.users("/friend-requests-sent", {});
    auto w = f.open();
    w->addFriendButton()->release();
    w->searchInput()->setText("amy");
    if (close) {
      f.http->route(HttpMethod::Get, f.origin + "/friend-relations-never", 200, "[]");
      w->close();
    } else {
      w->sentButton()->release();
    }
    // Well past the 0.4 s by which an undisturbed search goes out, so a count of zero means it was
    // stopped and not just late.
    f.run(0.5);
    EXPECT_EQ(f.sentTo("/user-search-others/amy"), 0u);
  }
}

TEST(FriendsTest, ACloseCancelsPendingRequests) {
  FriendsFixture f;
  auto w = f.open();  // no routes: the list and counts stay pending
  EXPECT_GT(f.http->pendingCount(), 0u);
  w->close();
  EXPECT_EQ(f.http->pendingCount(), 0u);
}

TEST(FriendsTest, AGuestRecordHasNoHead) {
  FriendsFixture f;
  f.http->route(HttpMethod::Get, f.origin + "/friend-relations", 200, "[\"id-x\"]");
  // A record without a username still gets a row with both buttons, under a placeholder name.
  f.http->route(HttpMethod::Get, f.origin + "/users/id-x", 200, "{\"id\":\"id-x\"}");
  auto w = f.open();
  EXPECT_EQ(f.names(*w), (std::vector<std::string>{"⚠️ <guest>", "🌎", "💬"}));
}

}  // namespace
}  // namespace oblar::testing
