/*
 * Sets up the web-API client and answers the calls about users: name checks that need no request,
 * username to ID, avatars and balances. An answer is checked in a fixed order, status first, then
 * JSON decoding, then the record, and the first failure reaches the callback as an error. Calls
 * that take a username run two requests in a row, the second started from the answer to the first.
 * While an Api exists, its poller keeps polling the platform's web client.
 */
#include "core/api.hpp"

#include <cctype>

#include "core/api_answer.hpp"
#include "core/api_url.hpp"
#include "platform/world.hpp"

namespace oblar {

using namespace apianswer;

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string statusError(int status, const std::string& what) {
  return "Error (" + std::to_string(status) + "): " + what;
}

}  // namespace

// The base class receives a reference to an Api that is still being built, which works because it
// just stores it; kApiAddr is read through it later, when a request is made.
Api::Api(World& world) : ApiOperations(world, *this), kApiAddr(world.platform().http().apiOrigin()) {
  poller_ = world.addPoller([&platform = world.platform()] { platform.http().poll(); });
}

Api::~Api() { world_.removePoller(poller_); }

const std::string& ApiOperations::publicAddress() const { return api_.kApiAddr; }

HttpClient& ApiOperations::http() const { return world_.platform().http(); }

// The first rule broken decides the message. The length limit counts the item name alone, before
// the username is put in front: "Red Chair" with username "bob" gives the slug "bob.red_chair".
NameCheck ApiOperations::checkItemName(std::string_view itemName, std::optional<std::string_view> username) {
  if (itemName.empty()) return {std::nullopt, "Item name can't be empty."};
  if (!isAsciiLetter(itemName.front())) return {std::nullopt, "Item must start with a letter (A-Z)."};
  for (char c : itemName.substr(1)) {
    if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != ' ') {
      return {std::nullopt, "Item name must contain only letters (A-Z), numbers, spaces and underscores."};
    }
  }
  if (itemName.size() > 20) return {std::nullopt, "Item name must be 20 characters or shorter."};
  std::string slug;
  for (char c : itemName) slug += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (username) slug = std::string(*username) + "." + slug;
  return {slug, std::nullopt};
}

// A name of 32 bytes passes and one of 33 is refused. An accepted name comes back unchanged, with
// no slug made from it.
NameCheck ApiOperations::checkWorldName(std::string_view worldName) {
  if (worldName.empty()) return {std::nullopt, "World name can't be empty."};
  if (worldName.size() > 32) return {std::nullopt, "World name must be 32 characters or shorter."};
  return {std::string(worldName), std::nullopt};
}

RequestHandle ApiOperations::getUserId(std::optional<std::string_view> username, ErrCallback<std::string> callback) {
  // Without a username the callback runs before this method returns, and the caller gets an empty
  // handle.
  if (!username) {
    call(callback, apiError("Error: first parameter of getUserId must be a username."), std::nullopt);
    return {};
  }
  const std::string url = publicAddress() + "/users" + Query().add("username", std::string(*username)).text();
  // The name is copied into the handler because the view may no longer be valid when the answer
  // arrives.
  return track(http().get(url, [callback, name = std::string(*username)](const HttpResponse& r) {
    if (r.status != 200) return call(callback, apiError(statusError(r.status, "can't find user " + name + ".")), std::nullopt);
    auto d = decode(r);
    if (d.error) return call(callback, apiError(decodeError(d)), std::nullopt);
    // An answer without a text "id" gives neither error nor ID; getUserThen turns that case into
    // an error.
    call(callback, std::nullopt, apifield::text(d.value, "id"));
  }));
}

// Resolves a username, then runs `next` with the ID; a lookup that fails or gives no ID
// reaches `fail`.
void ApiOperations::getUserThen(std::string_view username, std::function<void(std::string id)> next,
                                std::function<void(ApiError)> fail) {
  getUserId(username, [next, fail, name = std::string(username)](std::optional<ApiError> err,
                                                                 std::optional<std::string> id) {
    if (err) return fail(*err);
    if (!id) return fail(apiError(statusError(200, "can't find user " + name + ".")));
    next(*id);
  });
}

void ApiOperations::getAvatar(std::string_view usernameOrId, ErrCallback<AvatarRecord> callback) {
  auto fetch = [this, callback](const std::string& id) {
    track(http().get(publicAddress() + "/users/" + pathSegment(id) + "/avatar", [callback](const HttpResponse& r) {
      if (r.status != 200) return call(callback, apiError(statusError(r.status, "can't get avatar.")), std::nullopt);
      auto d = decode(r);
      if (d.error) return call(callback, apiError(decodeError(d)), std::nullopt);
      AvatarRecord a = AvatarRecord::fromValue(d.value);
      // A slot that is absent or empty gets a default named after it, so absent boots become
      // "official.boots". Callers therefore find a text in all four slots.
      for (auto [slot, name] : {std::pair{&a.hair, "hair"}, {&a.jacket, "jacket"}, {&a.pants, "pants"}, {&a.boots, "boots"}}) {
        if (!*slot || (*slot)->empty()) *slot = std::string("official.") + name;
      }
      call(callback, std::nullopt, std::move(a));
    }));
  };
  // "bob" is looked up first, while a text of 36 bytes or more goes straight into the path as an
  // ID.
  if (usernameOrId.size() >= 36) return fetch(std::string(usernameOrId));
  getUserThen(usernameOrId, fetch, [callback](ApiError e) { call(callback, std::move(e), std::nullopt); });
}

namespace {

// Shared by both getBalance overloads, so the user's own balance and a named user's are read and
// reported alike.
HttpCallback balanceAnswer(ErrCallback<BalanceRecord> callback) {
  return [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, apiError(statusError(r.status, "can't get balance.")), std::nullopt);
    auto d = decode(r);
    if (d.error) return call(callback, apiError(decodeError(d)), std::nullopt);
    call(callback, std::nullopt, BalanceRecord::fromValue(d.value));
  };
}

}  // namespace

void ApiOperations::getBalance(ErrCallback<BalanceRecord> callback) {
  track(http().get(publicAddress() + "/users/self/balance", balanceAnswer(callback)));
}

void ApiOperations::getBalance(std::string_view username, ErrCallback<BalanceRecord> callback) {
  getUserThen(
      username,
      [this, callback](const std::string& id) {
        track(http().get(publicAddress() + "/users/" + pathSegment(id) + "/balance", balanceAnswer(callback)));
      },
      [callback](ApiError e) { call(callback, std::move(e), std::nullopt); });
}

}  // namespace oblar
