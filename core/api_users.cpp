/*
 * Asks the web API about users and friends with GET requests and hands the outcome to a callback
 * as a success flag, a result and an optional error text. The id lists share one helper, and the
 * friend count is taken from the friends list. A status other than 200 or text that does not
 * decode ends in a failure call. The caller gets the handle of the request.
 */
#include "core/api.hpp"

#include <cmath>

#include "core/api_answer.hpp"
#include "core/api_url.hpp"

namespace oblar {

using namespace apianswer;

RequestHandle ApiOperations::searchUser(std::string_view searchText, OkCallback<std::vector<UserRecord>> callback) {
  require(callback, "api:searchUser(searchText, callback) - callback must be a function");
  const std::string url = publicAddress() + "/user-search-others/" + pathSegment(searchText);
  return track(http().get(url, [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, false, std::nullopt, "http status not 200");
    // The empty key means that the answer itself is the list. Valid JSON that is not a list still
    // reports success, with absent records.
    auto read = recordListFromJson<UserRecord>(r.text(), "");
    if (read.error) return call(callback, false, std::nullopt, "json decode error:" + *read.error);
    call(callback, true, std::move(read.records), std::nullopt);
  }));
}

RequestHandle ApiOperations::getIdList(std::string path, bool statusInText,
                                       OkCallback<std::vector<std::string>> callback) {
  return track(http().get(publicAddress() + path, [callback, statusInText](const HttpResponse& r) {
    if (r.status != 200) {
      std::string text = "http status not 200";
      // Status 404 gives "http status not 200: 404"; of the callers here, only getFriends asks for
      // this form.
      if (statusInText) text += ": " + std::to_string(r.status);
      return call(callback, false, std::nullopt, std::move(text));
    }
    auto d = decode(r);
    if (d.error) return call(callback, false, std::nullopt, decodeError(d));
    call(callback, true, texts(d.value), std::nullopt);
  }));
}

RequestHandle ApiOperations::getFriends(OkCallback<std::vector<std::string>> callback) {
  require(callback, "api:getFriends(callback) - callback must be a function");
  return getIdList("/friend-relations", true, std::move(callback));
}

RequestHandle ApiOperations::getFriendCount(OkCallback<std::size_t> callback) {
  // Checked here because getFriends receives the lambda below, which is never empty, so its own
  // check would not notice a missing callback.
  require(callback, "api:getFriendCount(callback) - callback must be a function");
  return getFriends([callback](bool ok, std::optional<std::vector<std::string>> ids, std::optional<std::string>) {
    // A failure gives a count of 0 and drops the error text; an absent list on success also counts
    // as 0.
    if (!ok) return call(callback, false, std::size_t{0}, std::nullopt);
    call(callback, true, ids ? ids->size() : 0, std::nullopt);
  });
}

RequestHandle ApiOperations::getSentFriendRequests(OkCallback<std::vector<std::string>> callback) {
  require(callback, "api:getSentFriendRequests(callback) - callback must be a function");
  return getIdList("/friend-requests-sent", false, std::move(callback));
}

RequestHandle ApiOperations::getReceivedFriendRequests(OkCallback<std::vector<std::string>> callback) {
  require(callback, "api:getReceivedFriendRequests(callback) - callback must be a function");
  return getIdList("/friend-requests-received", false, std::move(callback));
}

RequestHandle ApiOperations::getUserInfo(std::optional<std::string_view> id, OkCallback<UserRecord> callback,
                                         const std::vector<std::string>& fields) {
  require(callback, "api:getUserInfo(id, callback, fields) - callback must be a function");
  // Without an id no request is made: the callback runs before this method returns, and the handle
  // is a default one.
  if (!id) {
    call(callback, false, std::nullopt, "1st arg must be a string");
    return {};
  }
  Query query;
  // The key repeats, one pair per field: bio and x give "?f=bio&f=x".
  for (const auto& f : fields) query.add("f", f);
  const std::string url = publicAddress() + "/users/" + pathSegment(*id) + query.text();
  return track(http().get(url, [callback](const HttpResponse& r) {
    if (r.status != 200) return call(callback, false, std::nullopt, "http status not 200");
    auto d = decode(r);
    if (d.error) return call(callback, false, std::nullopt, decodeError(d));
    auto user = record<UserRecord>(d.value);
    if (user && user->nbFriends) user->nbFriends = std::floor(*user->nbFriends);
    call(callback, true, std::move(user), std::nullopt);
  }));
}

}  // namespace oblar
