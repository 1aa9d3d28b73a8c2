// The user search, friends, friend requests and the poke.
#include "devserver/auth.hpp"
#include "devserver/http_util.hpp"
#include "devserver/router.hpp"

namespace oblar::devserver {

namespace {

// Answers the user search, the lists of friends and pending requests, the changes to requests, and
// pokes, working on the users, friend_requests and friendships tables. A handler gets the caller
// from requireCaller first, then checks its input, then reads or writes. A request is a directed
// row from sender to recipient, while a friendship is a pair of rows, one for each direction.
// replyToRequest turns the first into the second, and areFriends and the friend list rely on that
// pair.
constexpr std::int64_t kMaxSearchResults = 50;

// The SQL must take the caller's ID as its single parameter and select the wanted ID as its first
// column. The order of the array is the order of the query, and no rows give an empty array.
json idList(Service& s, const char* sql, const std::string& callerId) {
  json ids = json::array();
  for (const auto& row : s.db.rows(sql, {callerId})) ids.push_back(row.text(0));
  return ids;
}

void searchUsers(Service& s, const httplib::Request& req, httplib::Response& res) {
  Caller caller = requireCaller(s, req);
  json users = json::array();
  // A text that searchText does not accept skips the query, so the answer is an empty array and
  // not an error.
  if (auto text = searchText(req.matches[1])) {
    // ?1 serves twice: it leaves the caller out of the results and looks up requests the caller
    // has sent, not those received. instr looks for plain text anywhere in the name, so % and _
    // are no wildcards. Sorting by length puts "ann" before "joanna", and the limit cuts after
    // that sort.
    auto rows = s.db.rows(
        "SELECT u.id, u.username, EXISTS (SELECT 1 FROM friend_requests r"
        "   WHERE r.sender_id = ?1 AND r.recipient_id = u.id)"
        " FROM users u WHERE u.id <> ?1 AND instr(lower(u.username), lower(?2)) > 0"
        " ORDER BY length(u.username), u.username LIMIT ?3",
        {caller.id, *text, kMaxSearchResults});
    for (const auto& row : rows) {
      users.push_back(
          {{"id", row.text(0)}, {"username", row.text(1)}, {"hasBeenSentARequest", row.integer(2) != 0}});
    }
  }
  sendJson(res, users);
}

// One direction is enough to ask for, because replyToRequest inserts both.
bool areFriends(Service& s, const std::string& a, const std::string& b) {
  return s.db.row("SELECT 1 FROM friendships WHERE user_id = ?1 AND friend_id = ?2", {a, b}).has_value();
}

// senderID of the body must be the caller; gives recipientID.
std::string ownRequestRecipient(const Caller& caller, const json& body) {
  onlyKeys(body, {"senderID", "recipientID"});
  std::string sender = requiredText(body, "senderID"), recipient = requiredText(body, "recipientID");
  // The body repeats an identity that the sign-in has already settled. A mismatch is refused, so a
  // request can't be made or cancelled in another user's name.
  if (sender != caller.id) fail(403, "senderID is not the signed-in user");
  return recipient;
}

void sendRequest(Service& s, const httplib::Request& req, httplib::Response& res) {
  Caller caller = requireCaller(s, req);
  std::string recipient = ownRequestRecipient(caller, jsonBody(req));
  if (recipient == caller.id) fail(400, "a friend request needs another user");
  if (!s.db.row("SELECT 1 FROM users WHERE id = ?1", {recipient})) fail(404, "no such user");
  if (areFriends(s, caller.id, recipient)) fail(409, "already friends");
  // OR IGNORE lets a repeated request succeed without a second row where the table holds the pair
  // unique; the first row then keeps its created time.
  s.db.run("INSERT OR IGNORE INTO friend_requests (sender_id, recipient_id, created) VALUES (?1, ?2, ?3)",
           {caller.id, recipient, isoNow()});
  sendJson(res, json::object());
}

void cancelRequest(Service& s, const httplib::Request& req, httplib::Response& res) {
  Caller caller = requireCaller(s, req);
  std::string recipient = ownRequestRecipient(caller, jsonBody(req));
  // The number of deleted rows doubles as the existence check, so no SELECT is needed beforehand.
  int removed = s.db.run("DELETE FROM friend_requests WHERE sender_id = ?1 AND recipient_id = ?2",
                         {caller.id, recipient});
  if (removed == 0) fail(404, "no such friend request");
  sendJson(res, json::object());
}

void replyToRequest(Service& s, const httplib::Request& req, httplib::Response& res) {
  Caller caller = requireCaller(s, req);
  json body = jsonBody(req);
  onlyKeys(body, {"senderID", "accept"});
  std::string sender = requiredText(body, "senderID");
  auto accept = boolField(body, "accept");
  if (!accept) fail(400, "accept is required");
  // Taking away the request and adding the friendship belong together: a failure between them
  // would otherwise lose the request without making friends.
  s.db.transaction([&] {
    int removed = s.db.run("DELETE FROM friend_requests WHERE sender_id = ?1 AND recipient_id = ?2",
                           {sender, caller.id});
    if (removed == 0) fail(404, "no such friend request");
    // This leaves the lambda, not the handler. A refusal keeps the deletion above and still gets
    // the empty object as its answer.
    if (!*accept) return;
    std::string now = isoNow();
    // Both users may have asked each other. Accepting one request also drops the opposite one,
    // which would otherwise stay pending between friends; finding none is fine.
    s.db.run("DELETE FROM friend_requests WHERE sender_id = ?1 AND recipient_id = ?2", {caller.id, sender});
    // Three values fill two rows: for caller A and sender B they are (A, B) and (B, A), with the
    // same time.
    s.db.run(
        "INSERT OR IGNORE INTO friendships (user_id, friend_id, created) VALUES (?1, ?2, ?3), (?2, ?1, ?3)",
        {caller.id, sender, now});
  });
  sendJson(res, json::object());
}

void poke(Service& s, const httplib::Request& req, httplib::Response& res) {
  Caller caller = requireCaller(s, req);
  jsonBody(req, true);
  auto row = s.db.row("SELECT id, username FROM users WHERE username = ?1", {std::string(req.matches[1])});
  if (!row) fail(404, "no such user");
  // The friendship is looked up by the ID just read, since the path gives a username and
  // friendships holds IDs.
  if (!areFriends(s, caller.id, row->text(0))) fail(403, "only friends can be poked");
  sendJson(res, {{"message", "poked " + row->text(1)}});
}

}  // namespace

void addFriendRoutes(Router& router) {
  Service& s = router.service();
  // (.*) also accepts an empty search text, unlike the poke route, whose ([^/]+) needs a name of
  // at least one character.
  router.get(R"(/user-search-others/(.*))", [&s](const auto& req, auto& res) { searchUsers(s, req, res); });
  router.get("/friend-relations", [&s](const auto& req, auto& res) {
    sendJson(res,
             idList(s, "SELECT friend_id FROM friendships WHERE user_id = ?1 ORDER BY created, friend_id",
                    requireCaller(s, req).id));
  });
  router.get("/friend-requests-sent", [&s](const auto& req, auto& res) {
    sendJson(res, idList(s, "SELECT recipient_id FROM friend_requests WHERE sender_id = ?1 ORDER BY created",
                         requireCaller(s, req).id));
  });
  router.get("/friend-requests-received", [&s](const auto& req, auto& res) {
    sendJson(res, idList(s, "SELECT sender_id FROM friend_requests WHERE recipient_id = ?1 ORDER BY created",
                         requireCaller(s, req).id));
  });
  router.post("/friend-request", [&s](const auto& req, auto& res) { sendRequest(s, req, res); });
  router.post("/friend-request-cancel", [&s](const auto& req, auto& res) { cancelRequest(s, req, res); });
  router.post("/friend-request-reply", [&s](const auto& req, auto& res) { replyToRequest(s, req, res); });
  router.post(R"(/dev/poke/([^/]+))", [&s](const auto& req, auto& res) { poke(s, req, res); });
}

}  // namespace oblar::devserver
