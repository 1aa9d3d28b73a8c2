/*
 * Exercises friend requests, replies, cancellations, user search and pokes over HTTP, checking the
 * status codes and the lists each side reads afterwards. The fixture signs up sam and kim for each
 * test, and the account passed last to a call is the one making it. A request stays pending until
 * the recipient accepts it, which turns it into a relation on both sides, or until it is refused
 * or cancelled, which leaves nothing behind.
 */
#include "devserver_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

class FriendsTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    sam = signUp("sam");
    kim = signUp("kim");
  }
  // The body names the sender independently of the caller, which lets a test post request(kim,
  // sam) as sam and expect a refusal.
  json request(const Account& from, const Account& to) {
    return {{"senderID", from.id}, {"recipientID", to.id}};
  }
  Account sam, kim;
};

TEST_F(FriendsTest, RequestSentListedAccepted) {
  EXPECT_EQ(post("/friend-request", request(sam, kim), &sam).status, 200);
  EXPECT_EQ(get("/friend-requests-sent", &sam).value(), json::array({kim.id}));
  EXPECT_EQ(get("/friend-requests-received", &kim).value(), json::array({sam.id}));
  EXPECT_EQ(get("/friend-requests-received", &sam).value(), json::array());

  // A reply names only the sender; the recipient is the caller. Accepting uses the request up,
  // which is why the same reply sent again below gets 404.
  EXPECT_EQ(post("/friend-request-reply", json{{"senderID", sam.id}, {"accept", true}}, &kim).status, 200);
  EXPECT_EQ(get("/friend-relations", &sam).value(), json::array({kim.id}));
  EXPECT_EQ(get("/friend-relations", &kim).value(), json::array({sam.id}));
  EXPECT_EQ(get("/friend-requests-sent", &sam).value(), json::array());
  EXPECT_EQ(get("/users/" + kim.id + "?f=nbFriends").value()["nbFriends"], 1);

  EXPECT_EQ(post("/friend-request", request(sam, kim), &sam).status, 409);  // already friends
  EXPECT_EQ(post("/friend-request-reply", json{{"senderID", sam.id}, {"accept", true}}, &kim).status, 404);
}

TEST_F(FriendsTest, CancelAndRefuse) {
  post("/friend-request", request(sam, kim), &sam);
  EXPECT_EQ(post("/friend-request-cancel", request(sam, kim), &sam).status, 200);
  EXPECT_EQ(get("/friend-requests-received", &kim).value(), json::array());
  EXPECT_EQ(post("/friend-request-cancel", request(sam, kim), &sam).status, 404);

  // A cancelled request doesn't block a new one between the same two users.
  post("/friend-request", request(sam, kim), &sam);
  EXPECT_EQ(post("/friend-request-reply", json{{"senderID", sam.id}, {"accept", false}}, &kim).status, 200);
  EXPECT_EQ(get("/friend-relations", &kim).value(), json::array());
  EXPECT_EQ(get("/friend-requests-sent", &sam).value(), json::array());
}

TEST_F(FriendsTest, ActingForAnotherUserIs403) {
  EXPECT_EQ(post("/friend-request", request(kim, sam), &sam).status, 403);
  post("/friend-request", request(kim, sam), &kim);
  // Being the recipient isn't enough to cancel: only the sender may, and the request is still
  // listed afterwards.
  EXPECT_EQ(post("/friend-request-cancel", request(kim, sam), &sam).status, 403);
  EXPECT_EQ(get("/friend-requests-received", &sam).value(), json::array({kim.id}));
  EXPECT_EQ(post("/friend-request", request(sam, sam), &sam).status, 400);
  EXPECT_EQ(post("/friend-request", json{{"senderID", sam.id}, {"recipientID", "nobody"}}, &sam).status, 404);
}

TEST_F(FriendsTest, SearchFindsOthersAndMarksSentRequests) {
  Account kimberly = signUp("kimberly");
  post("/friend-request", request(sam, kim), &sam);
  json found = get("/user-search-others/KIM", &sam).value();
  // Fatal on a wrong size because both entries are indexed next. The upper-case query matches both
  // names, and kim comes before kimberly.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], json({{"id", kim.id}, {"username", "kim"}, {"hasBeenSentARequest", true}}));
  EXPECT_EQ(found[1]["id"], kimberly.id);
  EXPECT_EQ(found[1]["hasBeenSentARequest"], false);
  EXPECT_EQ(get("/user-search-others/sa", &sam).value(), json::array());    // never the caller
  EXPECT_EQ(get("/user-search-others/+kim+", &sam).value().size(), 2u);     // "+" reads as a space, trimmed
  EXPECT_EQ(get("/user-search-others/%6Bim%20", &sam).value().size(), 2u);  // percent-decoded
  EXPECT_EQ(get("/user-search-others/kim", nullptr).status, 401);
}

TEST_F(FriendsTest, PokeOnlyFriends) {
  EXPECT_EQ(post("/dev/poke/kim", json::object(), &sam).status, 403);
  post("/friend-request", request(sam, kim), &sam);
  post("/friend-request-reply", json{{"senderID", sam.id}, {"accept", true}}, &kim);
  Answer a = post("/dev/poke/kim", json::object(), &sam);
  EXPECT_EQ(a.status, 200);
  EXPECT_TRUE(a.value().is_object());
  EXPECT_EQ(post("/dev/poke/nobody", json::object(), &sam).status, 404);
}

}  // namespace
}  // namespace oblar::devserver::testing
