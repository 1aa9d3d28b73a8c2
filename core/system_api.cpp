/*
 * Sends account, friend, draft, like and profile requests with system access and turns each HTTP
 * answer into callback arguments. An operation checks its optional arguments, builds a path and a
 * body, and passes them to send, directly or through friendRequest or draft. send adds the address
 * and the access and hands the request to track. The answer handlers test for status 200 first, so
 * another 2xx status counts as a failure too, and decode the body only where the result needs it.
 */
#include "core/system_api.hpp"

#include "core/api_answer.hpp"
#include "core/api_url.hpp"
#include "platform/world.hpp"

namespace oblar {

using namespace apianswer;

namespace {

const char* const kNotString = "1st arg must be a string";

// For example, status 404 with "can't send poke." gives "Error (404): can't send poke.".
std::string statusError(int status, const std::string& what) {
  return "Error (" + std::to_string(status) + "): " + what;
}

}  // namespace

// kApiAddr is copied from api_, which the base class must have set up first. access_ is kept as a
// reference, so the access object has to outlive this one. An access that the platform does not
// recognise makes the constructor throw, and no SystemApi comes to exist.
SystemApi::SystemApi(World& world, const SystemAccess& access)
    : ApiOperations(world, world.require<Api>()), kApiAddr(api_.kApiAddr), access_(access) {
  if (!world.platform().isSystemAccess(&access)) throw ScriptError("system_api requires System privileges");
}

// Joins kApiAddr and the path at the time of the call, so a changed address applies from the next
// request on. Patch goes to client.patch and every other method value to client.post. Only the
// chosen branch of the conditional runs, so url, body and onAnswer are moved from once.
RequestHandle SystemApi::send(HttpMethod method, std::string path, HttpBody body, HttpCallback onAnswer) {
  std::string url = kApiAddr + path;
  HttpClient& client = http();
  return track(method == HttpMethod::Patch
                   ? client.patch(access_, std::move(url), HttpHeaders{}, std::move(body), std::move(onAnswer))
                   : client.post(access_, std::move(url), HttpHeaders{}, std::move(body), std::move(onAnswer)));
}

// senderID is the signed-in user; left out when nobody is signed in.
Value SystemApi::friendBody(std::string_view recipientID) const {
  // The identity is looked up for each body, so a request carries the user signed in at the time
  // of the call.
  Value body = Value::map({{"recipientID", recipientID}});
  if (const auto& identity = world_.platform().http().identity()) body.asMap()->set("senderID", identity->userId);
  return body;
}

// Returns no handle, so the result is seen through the callback alone: an error for a bad status
// or an undecodable body, otherwise the decoded value with no error.
void SystemApi::pokeUser(std::optional<std::string_view> username, ErrCallback<Value> callback) {
  if (!username) return;
  send(HttpMethod::Post, "/dev/poke/" + pathSegment(*username), Value::map(), [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, apiError(statusError(r.status, "can't send poke.")), std::nullopt);
    auto d = decode(r);
    if (d.error) return call(callback, apiError(decodeError(d)), std::nullopt);
    call(callback, std::nullopt, std::move(d.value));
  });
}

// The callback is checked before the username because a missing username is reported through it.
// In that case the returned handle is a default one and no request is sent.
RequestHandle SystemApi::checkUsername(std::optional<std::string_view> username,
                                       OkCallback<UsernameCheckRecord> callback) {
  require(callback, "system_api:checkUsername(username, callback) - callback must be a function");
  if (!username) {
    call(callback, false, std::nullopt, kNotString);
    return {};
  }
  Value body = Value::map({{"username", *username}});
  return send(HttpMethod::Post, "/checks/username", body, [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, false, std::nullopt, "http status not 200");
    auto d = decode(r);
    if (d.error) return call(callback, false, std::nullopt, decodeError(d));
    // true says only that the answer arrived and was decoded; what the service found out about the
    // name is in the record.
    call(callback, true, UsernameCheckRecord::fromValue(d.value), std::nullopt);
  });
}

// Checks the callback, then the four texts, before building the body. Success needs more than
// status 200: the answer must also decode and yield a credentials record.
RequestHandle SystemApi::signUp(std::optional<std::string_view> username, std::optional<std::string_view> key,
                                std::optional<std::string_view> dob, std::optional<std::string_view> password,
                                ErrCallback<CredentialsRecord> callback) {
  require(callback, "system_api:signUp(username, key, dob, password, callback) - callback must be a function");
  // The table points at the parameters instead of copying them, and its order decides which
  // message is given. With key and dob both absent, the callback runs once, with "2nd arg must be
  // a string".
  const std::pair<const std::optional<std::string_view>*, const char*> args[] = {
      {&username, kNotString}, {&key, "2nd arg must be a string"}, {&dob, "3rd arg must be a string"},
      {&password, "4th arg must be a string"}};
  for (const auto& [arg, message] : args) {
    if (!*arg) {
      call(callback, apiError(message), std::nullopt);
      return {};
    }
  }
  // Reading the four optionals without a test is allowed here because the loop has returned if one
  // of them was absent.
  Value body = Value::map({{"username", *username}, {"key", *key}, {"dob", *dob}, {"password", *password}});
  return send(HttpMethod::Post, "/users", body, [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, apiError("http status not 200"), std::nullopt);
    auto d = decode(r);
    if (d.error) return call(callback, apiError(decodeError(d)), std::nullopt);
    auto credentials = CredentialsRecord::fromValue(d.value.get("credentials"));
    if (!credentials) return call(callback, apiError("credentials missing"), std::nullopt);
    call(callback, std::nullopt, std::move(credentials));
  });
}

// Passes on the "message" field of the decoded answer as the result.
RequestHandle SystemApi::postSecret(std::optional<std::string_view> secret, OkCallback<std::string> callback) {
  require(callback, "system_api:postSecret(secret, callback) - callback must be a function");
  if (!secret) {
    call(callback, false, std::nullopt, kNotString);
    return {};
  }
  return send(HttpMethod::Post, "/secret", Value::map({{"secret", *secret}}), [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, false, std::nullopt, "http status not 200");
    auto d = decode(r);
    if (d.error) return call(callback, false, std::nullopt, decodeError(d));
    call(callback, true, apifield::text(d.value, "message"), std::nullopt);
  });
}

// Shared end of the three friend operations. Success rests on the status alone: the body is not
// decoded, so a 200 with unreadable content still reports true.
RequestHandle SystemApi::friendRequest(std::string path, Value body, OkDoneCallback callback) {
  return send(HttpMethod::Post, std::move(path), std::move(body), [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, false, "http status not 200");
    call(callback, true, std::nullopt);
  });
}

RequestHandle SystemApi::sendFriendRequest(std::optional<std::string_view> userID, OkDoneCallback callback) {
  require(callback, "api:sendFriendRequest(userID, callback) - callback must be a function");
  if (!userID) {
    call(callback, false, kNotString);
    // By now the callback has already received false and the message, so the caller gets both the
    // callback and this exception, and no handle.
    throw ScriptError("api:sendFriendRequest(userID, callback) - userID must be a string");
  }
  return friendRequest("/friend-request", friendBody(*userID),
                       std::move(callback));
}

RequestHandle SystemApi::cancelFriendRequest(std::optional<std::string_view> recipientID, OkDoneCallback callback) {
  require(callback, "api:cancelFriendRequest(recipientID, callback) - callback must be a function");
  if (!recipientID) {
    call(callback, false, kNotString);
    return {};
  }
  return friendRequest("/friend-request-cancel",
                       friendBody(*recipientID), std::move(callback));
}

// usrID travels as senderID, since here the other user is the one who sent the request. friendBody
// would not fit, as it stores the signed-in user under that key.
RequestHandle SystemApi::replyToFriendRequest(std::optional<std::string_view> usrID, std::optional<bool> accept,
                                              OkDoneCallback callback) {
  require(callback, "api:replyToFriendRequest(usrID, accept, callback) - callback must be a function");
  if (!usrID) {
    call(callback, false, kNotString);
    return {};
  }
  // Tests whether accept was given, not its value: false is a valid reply and is sent.
  if (!accept) {
    call(callback, false, "2nd arg must be a boolean");
    return {};
  }
  return friendRequest("/friend-request-reply", Value::map({{"senderID", *usrID}, {"accept", *accept}}),
                       std::move(callback));
}

// Common path of the world and item drafts; R selects the record type and normalise adjusts it in
// place. The handler captures callback, failure and normalise by value because it can run after
// draft has returned.
template <class R>
RequestHandle SystemApi::draft(HttpMethod method, std::string path, Value body, std::string failure,
                               void (*normalise)(R&), ErrCallback<R> callback) {
  return send(method, std::move(path), std::move(body), [callback, failure, normalise](const HttpResponse& r) {
    if (r.status != 200) return call(callback, error(r.status, failure), std::nullopt);
    auto d = decode(r);
    if (d.error) return call(callback, error(r.status, "could not decode response"), std::nullopt);
    auto result = record<R>(d.value);
    // An empty result skips normalise and is still passed on without an error, so a callback must
    // be ready for both arguments to be absent.
    if (result) normalise(*result);
    call(callback, std::nullopt, std::move(result));
  });
}

RequestHandle SystemApi::createWorld(const WorldDraftFields& data, ErrCallback<WorldRecord> callback) {
  return draft<WorldRecord>(HttpMethod::Post, "/worlddrafts", data.toValue(), "could not create world",
                            normaliseWorld, std::move(callback));
}

// Differs from createWorld in the method, the ID in the path and the failure text; the answer
// takes the same route through draft and normaliseWorld.
RequestHandle SystemApi::patchWorld(std::string_view worldID, const WorldDraftFields& data,
                                    ErrCallback<WorldRecord> callback) {
  return draft<WorldRecord>(HttpMethod::Patch, "/worlddrafts/" + pathSegment(worldID), data.toValue(),
                            "could not modify world", normaliseWorld, std::move(callback));
}

RequestHandle SystemApi::createItem(const ItemDraftFields& data, ErrCallback<ItemRecord> callback) {
  return draft<ItemRecord>(HttpMethod::Post, "/itemdrafts", data.toValue(), "could not create item",
                           normaliseItemDraft, std::move(callback));
}

RequestHandle SystemApi::patchItem(std::string_view itemID, const ItemDraftFields& data,
                                   ErrCallback<ItemRecord> callback) {
  return draft<ItemRecord>(HttpMethod::Patch, "/itemdrafts/" + pathSegment(itemID), data.toValue(),
                           "could not modify item", normaliseItemDraft, std::move(callback));
}

namespace {

// The like body: the JSON text of {"value": addLike}, sent as it is.
std::string likeBody(bool addLike) { return JsonCodec::encode(Value::map({{"value", addLike}})); }

// Builds the answer handler for both like operations. The failure text is kept inside the handler,
// and success is told by an absent error alone.
HttpCallback likeAnswer(std::string failure, ErrOnlyCallback callback) {
  return [callback, failure](const HttpResponse& r) {
    if (r.status != 200) return call(callback, ApiOperations::error(r.status, failure));
    call(callback, std::nullopt);
  };
}

}  // namespace

// Adding and withdrawing a like use the same PATCH and path; only the value in the body differs.
RequestHandle SystemApi::likeWorld(std::string_view worldID, bool addLike, ErrOnlyCallback callback) {
  return send(HttpMethod::Patch, "/worlds/" + pathSegment(worldID) + "/likes", likeBody(addLike),
              likeAnswer("could not modify world's likes", std::move(callback)));
}

RequestHandle SystemApi::likeItem(std::string_view itemID, bool addLike, ErrOnlyCallback callback) {
  return send(HttpMethod::Patch, "/items/" + pathSegment(itemID) + "/likes", likeBody(addLike),
              likeAnswer("could not modify item's likes", std::move(callback)));
}

// The flag mirrors the error: false comes with an error, true without one.
RequestHandle SystemApi::updateAvatar(const AvatarRecord& data,
                                      std::function<void(std::optional<ApiError>, bool)> callback) {
  return send(HttpMethod::Patch, "/users/self/avatar", data.toValue(), [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, apiError(statusError(r.status, "can't update avatar.")), false);
    call(callback, std::nullopt, true);
  });
}

RequestHandle SystemApi::patchUserInfo(const UserInfoPatch& info, ErrOnlyCallback callback) {
  require(callback, "system_api:patchUserInfo(info, callback): callback should be a function");
  // Only the entries of info go into the body, so fields the caller left out are not mentioned to
  // the service. An empty info still sends a request, with an empty map.
  Value body = Value::map();
  for (const auto& [k, v] : info) body.asMap()->set(k, v);
  return send(HttpMethod::Patch, "/users/self", body, [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, apiError(statusError(r.status, "can't update user info")));
    call(callback, std::nullopt);
  });
}

}  // namespace oblar
