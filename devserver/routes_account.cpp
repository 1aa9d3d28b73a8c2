// The app version floor, the username check, sign-up and the message to the service.
#include "devserver/accounts.hpp"
#include "devserver/auth.hpp"
#include "devserver/crypto.hpp"
#include "devserver/http_util.hpp"
#include "devserver/router.hpp"

namespace oblar::devserver {

namespace {

// Counted in bytes, not characters: an accented letter in UTF-8 counts as two.
constexpr std::size_t kMinPassword = 8, kMaxPassword = 256;

// Takes a token at each call. The handlers call it before they read the body, so malformed
// requests use up the allowance too.
void limit(Service& s, const httplib::Request& req, Limited kind, const char* what) {
  if (!s.limiter.take(kind, req.remote_addr)) {
    failTooMany(std::string("too many ") + what + " from this address; try again later",
                s.limiter.retryAfterSeconds(kind));
  }
}

void checkUsername(Service& s, const httplib::Request& req, httplib::Response& res) {
  optionalCaller(s, req);
  limit(s, req, Limited::UsernameCheck, "username checks");
  json body = jsonBody(req);
  onlyKeys(body, {"username"});
  std::string username = requiredText(body, "username");
  // All three checks run whatever the others say, so the answer shows each reason for which a name
  // fails.
  bool format = usernameHasFormat(username);
  bool appropriate = usernameIsAppropriate(username);
  bool available = usernameIsAvailable(s.db, username);
  json answer = {{"format", format}, {"appropriate", appropriate}, {"available", available}};
  // The key is what signUp asks for later, so it is given only for a name that passes all three
  // checks.
  if (format && appropriate && available) answer["key"] = issueUsernameKey(s.db, username, nowSeconds(), s.options.maxUsernameKeys);
  sendJson(res, answer);
}

// Goes from cheap to costly: the rate limit, the fields, the lookup of the name, the slow hash and
// only then the writes. The username is checked again here, as the client may send another one
// than it had checked.
void signUp(Service& s, const httplib::Request& req, httplib::Response& res) {
  limit(s, req, Limited::SignUp, "sign-ups");
  json body = jsonBody(req);
  onlyKeys(body, {"username", "key", "dob", "password"});
  std::string username = requiredText(body, "username"), key = requiredText(body, "key");
  std::string dob = requiredText(body, "dob"), password = requiredText(body, "password");
  if (!usernameHasFormat(username) || !usernameIsAppropriate(username)) fail(400, "username is not accepted");
  if (!validBirthDate(dob)) fail(400, "dob should be a past date written MM-DD-YYYY");
  if (password.size() < kMinPassword || password.size() > kMaxPassword) {
    fail(400, "password should have 8 to 256 bytes");
  }
  // Spares the hash for a name already in use. The name can still be taken between this lookup and
  // the insert; a DbError that reports this becomes a 409 in Router::run as well.
  if (!usernameIsAvailable(s.db, username)) fail(409, "username is taken");
  // The slow hash comes before the first write, which holds the writer until the answer.
  std::string passwordHash = s.hashPassword(password);
  // The key is used up outside the transaction below, but in the same request: if a later step
  // throws, the router ends the request as failed and this write is dropped with the rest.
  if (!takeUsernameKey(s.db, username, key, nowSeconds())) fail(400, "key is not valid for this username");
  std::string id = newUuid(), token;
  // The user and the first token are written together, so there is no account without the token
  // its owner needs. The token is declared outside because the answer is sent after the
  // transaction.
  s.db.transaction([&] {
    s.db.run("INSERT INTO users (id, username, dob, password_hash, created) VALUES (?1, ?2, ?3, ?4, ?5)",
             {id, username, dob, passwordHash, isoNow()});
    token = issueToken(s, id);
  });
  sendJson(res, {{"credentials", {{"user-id", id}, {"token", token}}}});
}

void postSecret(Service& s, const httplib::Request& req, httplib::Response& res) {
  requireCaller(s, req);
  json body = jsonBody(req);
  onlyKeys(body, {"secret"});
  // Called only to insist that the field is there; the value is neither used nor stored.
  requiredText(body, "secret");
  sendJson(res, {{"message", "Nothing happens: this local service knows no secrets."}});
}

}  // namespace

// The handlers capture the Service object itself by reference, so they outlive this function but
// need the service to live as long as the router.
void addAccountRoutes(Router& router) {
  Service& s = router.service();
  router.get("/min-version", [&s](const auto& req, auto& res) {
    optionalCaller(s, req);
    sendJson(res, {{"version", s.options.minVersion}});
  });
  router.post("/checks/username", [&s](const auto& req, auto& res) { checkUsername(s, req, res); });
  router.post("/users", [&s](const auto& req, auto& res) { signUp(s, req, res); });
  router.post("/secret", [&s](const auto& req, auto& res) { postSecret(s, req, res); });
}

}  // namespace oblar::devserver
