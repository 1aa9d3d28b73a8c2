// Users: look-ups, profile texts, avatars and balances.
#include <fmt/format.h>

#include <array>
#include <string_view>

#include "devserver/auth.hpp"
#include "devserver/http_util.hpp"
#include "devserver/router.hpp"

namespace oblar::devserver {

namespace {

// Looks up users and serves or changes their avatars, profile texts and balances, which are held
// in the users table. Look-ups and avatars can be read without a sign-in, while changes and
// balances need one. Changes go to the caller's own row and leave fields absent from the body as
// they were: patchAvatar merges them into the stored JSON, and patchProfile lets coalesce keep the
// old columns.
constexpr std::size_t kMaxBio = 1024, kMaxHandle = 256, kMaxItemReference = 64;
// Together with kColors this must match the key list in patchAvatar. A key missing there is
// refused, and one missing here is accepted but has no effect.
constexpr std::array<const char*, 4> kWearables = {"hair", "jacket", "pants", "boots"};
constexpr std::array<const char*, 5> kColors = {"skinColor", "skinColor2", "eyesColor", "noseColor",
                                                "mouthColor"};

bool referenceChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// repository "." name, both non-empty, lower-case letters, digits and "_".
bool isItemReference(const std::string& text) {
  auto dot = text.find('.');
  // This settles the length and the place of the first dot; the loop then refuses a second dot as
  // a bad character. "official.hair" passes, while ".hair", "official." and "a.b.c" fail.
  if (text.size() > kMaxItemReference || dot == std::string::npos || dot == 0 || dot + 1 == text.size())
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != dot && !referenceChar(text[i])) return false;
  }
  return true;
}

json colorRecord(const json& value, const char* key) {
  if (!value.is_object()) fail(400, fmt::format("{} should be a record of r, g, b", key));
  onlyKeys(value, {"r", "g", "b"});
  json out = json::object();
  // All three parts are required, so a record with just r and g fails at b. The result is built
  // afresh from the checked numbers.
  for (const char* c : {"r", "g", "b"}) {
    auto v = numberField(value, c);
    if (!v || *v < 0 || *v > 255) fail(400, fmt::format("{}.{} should be a number from 0 to 255", key, c));
    out[c] = *v;
  }
  return out;
}

void userById(Service& s, const httplib::Request& req, httplib::Response& res) {
  optionalCaller(s, req);
  const std::string id = req.matches[1];
  // The column order matters: the fields of kFields start at column 2, after id and username, and
  // the friend count is column 8.
  auto row = s.db.row(
      "SELECT id, username, created, bio, discord, x, tiktok, github,"
      " (SELECT COUNT(*) FROM friendships f WHERE f.user_id = users.id) FROM users WHERE id = ?1",
      {id});
  if (!row) fail(404, "no such user");
  json user = {{"id", row->text(0)}, {"username", row->text(1)}};
  static constexpr std::array<std::string_view, 7> kFields = {"created", "bio",    "discord",  "x",
                                                              "tiktok",  "github", "nbFriends"};
  // id and username are sent regardless, and further fields when f names them. The index gives the
  // column: "bio" is at 1 and so is read from column 3.
  for (const auto& f : queryValues(req, "f")) {
    std::size_t i = 0;
    while (i < kFields.size() && kFields[i] != f) ++i;
    if (i == kFields.size()) fail(400, "f names an unknown field");
    if (f == "nbFriends") {
      user["nbFriends"] = row->integer(8);
    } else if (auto value = row->optionalText(static_cast<int>(i) + 2)) {
      user[f] = *value;
    }
  }
  sendJson(res, user);
}

void userIdByName(Service& s, const httplib::Request& req, httplib::Response& res) {
  optionalCaller(s, req);
  auto username = queryValue(req, "username");
  if (!username) fail(400, "username is required");
  auto row = s.db.row("SELECT id FROM users WHERE username = ?1", {*username});
  if (!row) fail(404, "no such user");
  sendJson(res, {{"id", row->text(0)}});
}

void avatar(Service& s, const httplib::Request& req, httplib::Response& res) {
  optionalCaller(s, req);
  auto row = s.db.row("SELECT avatar FROM users WHERE id = ?1", {std::string(req.matches[1])});
  if (!row) fail(404, "no such user");
  sendJson(res, json::parse(row->text(0), nullptr, false));
}

void patchAvatar(Service& s, const httplib::Request& req, httplib::Response& res) {
  Caller caller = requireCaller(s, req);
  json body = jsonBody(req, true);
  onlyKeys(body, {"hair", "jacket", "pants", "boots", "skinColor", "skinColor2", "eyesColor", "noseColor",
                  "mouthColor"});
  auto row = s.db.row("SELECT avatar FROM users WHERE id = ?1", {caller.id});
  // With false as the last argument, text that isn't JSON gives a discarded value instead of an
  // exception. That value is no object, so the next line starts from an empty avatar.
  json stored = json::parse(row->text(0), nullptr, false);
  if (!stored.is_object()) stored = json::object();
  for (const char* key : kWearables) {
    auto value = textField(body, key);
    // An absent key keeps the stored item, an empty text takes it off, and any other text must be
    // an item reference.
    if (!value) continue;
    if (value->empty()) {
      stored.erase(key);
    } else if (isItemReference(*value)) {
      stored[key] = *value;
    } else {
      fail(400, fmt::format("{} should be an item reference (repository.name) or empty", key));
    }
  }
  for (const char* key : kColors) {
    // contains comes first because [] on a non-const json object would add the missing key. A null
    // leaves the colour unchanged, and a record replaces it as a whole.
    if (body.contains(key) && !body[key].is_null()) stored[key] = colorRecord(body[key], key);
  }
  // The avatar is written once, after every key has passed, so one bad value leaves the stored
  // avatar untouched.
  s.db.run("UPDATE users SET avatar = ?1 WHERE id = ?2", {stored.dump(), caller.id});
  sendJson(res, json::object());
}

void patchProfile(Service& s, const httplib::Request& req, httplib::Response& res) {
  Caller caller = requireCaller(s, req);
  json body = jsonBody(req, true);
  onlyKeys(body, {"bio", "discord", "x", "tiktok", "github"});
  // The order is that of the SQL parameters below, with bio first because it has its own length
  // limit.
  std::array<std::optional<std::string>, 5> values = {textField(body, "bio"), textField(body, "discord"),
                                                      textField(body, "x"), textField(body, "tiktok"),
                                                      textField(body, "github")};
  if (values[0] && values[0]->size() > kMaxBio) fail(400, "bio is too long");
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (values[i] && values[i]->size() > kMaxHandle) fail(400, "a handle is too long");
  }
  // An absent field is bound as NULL, so coalesce writes back the value the column already has.
  s.db.run(
      "UPDATE users SET bio = coalesce(?1, bio), discord = coalesce(?2, discord), x = coalesce(?3, x),"
      " tiktok = coalesce(?4, tiktok), github = coalesce(?5, github) WHERE id = ?6",
      {orNull(values[0]), orNull(values[1]), orNull(values[2]), orNull(values[3]), orNull(values[4]),
       caller.id});
  sendJson(res, json::object());
}

// Makes no access check of its own: a caller must have settled that this ID's balance may be
// shown.
void balanceOf(Service& s, const std::string& id, httplib::Response& res) {
  auto row = s.db.row("SELECT balance FROM users WHERE id = ?1", {id});
  if (!row) fail(404, "no such user");
  sendJson(res, {{"total", row->integer(0)}});
}

void otherBalance(Service& s, const httplib::Request& req, httplib::Response& res) {
  Caller caller = requireCaller(s, req);
  const std::string id = req.matches[1];
  // An unknown ID gives 404 and an existing user other than the caller 403, so the existence check
  // has to come first.
  if (!s.db.row("SELECT 1 FROM users WHERE id = ?1", {id})) fail(404, "no such user");
  if (id != caller.id) fail(403, "a balance is only shown to its owner");
  balanceOf(s, id, res);
}

}  // namespace

void addProfileRoutes(Router& router) {
  Service& s = router.service();
  router.get("/users", [&s](const auto& req, auto& res) { userIdByName(s, req, res); });
  // The pattern on the next route matches this path too, with "self" as the ID, so the fixed path
  // is registered ahead of it.
  router.get("/users/self/balance",
             [&s](const auto& req, auto& res) { balanceOf(s, requireCaller(s, req).id, res); });
  router.get(R"(/users/([^/]+)/balance)", [&s](const auto& req, auto& res) { otherBalance(s, req, res); });
  router.get(R"(/users/([^/]+)/avatar)", [&s](const auto& req, auto& res) { avatar(s, req, res); });
  router.get(R"(/users/([^/]+))", [&s](const auto& req, auto& res) { userById(s, req, res); });
  router.patch("/users/self/avatar", [&s](const auto& req, auto& res) { patchAvatar(s, req, res); });
  router.patch("/users/self", [&s](const auto& req, auto& res) { patchProfile(s, req, res); });
}

}  // namespace oblar::devserver
