// The privileged web-API client of the system screens: the account flow and what acts for the
// signed-in user, sent through the privileged POST and PATCH. Every public operation answers
// through it too, with the public behaviour (getPublishedWorlds and getWorldThumbnail stay on
// the public client only).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api.hpp"

namespace oblar {

class SystemAccess;

class SystemApi final : public ApiOperations {
 public:
  static constexpr std::string_view kName = "system_api";
  // Raises when the access is not the world's platform's own.
  SystemApi(World& world, const SystemAccess& access);

  // Its own copy of the public client's address, taken at load; its own requests use it.
  std::string kApiAddr;
  static constexpr std::string_view toString() { return "system api module"; }

  // No username: nothing at all. The callback is optional.
  void pokeUser(std::optional<std::string_view> username, ErrCallback<Value> callback = {});
  RequestHandle checkUsername(std::optional<std::string_view> username, OkCallback<UsernameCheckRecord> callback);
  // A failed request is an error; so is an answer without both credentials.
  RequestHandle signUp(std::optional<std::string_view> username, std::optional<std::string_view> key,
                       std::optional<std::string_view> dob, std::optional<std::string_view> password,
                       ErrCallback<CredentialsRecord> callback);
  RequestHandle postSecret(std::optional<std::string_view> secret, OkCallback<std::string> callback);
  // Without a user ID: reported through the callback, nothing sent.
  RequestHandle sendFriendRequest(std::optional<std::string_view> userID, OkDoneCallback callback);
  RequestHandle cancelFriendRequest(std::optional<std::string_view> recipientID, OkDoneCallback callback);
  RequestHandle replyToFriendRequest(std::optional<std::string_view> usrID, std::optional<bool> accept,
                                     OkDoneCallback callback);
  RequestHandle createWorld(const WorldDraftFields& data, ErrCallback<WorldRecord> callback);
  RequestHandle patchWorld(std::string_view worldID, const WorldDraftFields& data, ErrCallback<WorldRecord> callback);
  RequestHandle likeWorld(std::string_view worldID, bool addLike, ErrOnlyCallback callback);
  RequestHandle likeItem(std::string_view itemID, bool addLike, ErrOnlyCallback callback);
  RequestHandle createItem(const ItemDraftFields& data, ErrCallback<ItemRecord> callback);
  RequestHandle patchItem(std::string_view itemID, const ItemDraftFields& data, ErrCallback<ItemRecord> callback);
  // (absent, true) or (error, false).
  RequestHandle updateAvatar(const AvatarRecord& data, std::function<void(std::optional<ApiError>, bool)> callback);
  RequestHandle patchUserInfo(const UserInfoPatch& info, ErrOnlyCallback callback);

  // Copy market: fixed sample data of one item, called back before returning; no request.
  static void getCopies(std::string_view itemId, const Value& filters, ErrCallback<std::vector<CopyListing>> callback);
  static void listCopy(std::string_view itemId, double price, double duration, ErrCallback<CopyListing> callback);
  static void mintCopy(std::string_view itemId, ErrCallback<CopyListing> callback);
  static void buyCopy(std::string_view copyId, ErrCallback<CopyListing> callback);
  static void listItem(double price, double maxSupply, ErrCallback<ListedItem> callback);
  static void getCopyTransactions(std::string_view copyId, ErrCallback<std::vector<CopyTransaction>> callback);
  static void getTransactions(ErrCallback<std::vector<CopyTransaction>> callback);

 protected:
  const std::string& ownAddress() const override { return kApiAddr; }

 private:
  RequestHandle send(HttpMethod method, std::string path, HttpBody body, HttpCallback onAnswer);
  RequestHandle friendRequest(std::string path, Value body, OkDoneCallback callback);
  template <class R>
  RequestHandle draft(HttpMethod method, std::string path, Value body, std::string failure,
                      void (*normalise)(R&), ErrCallback<R> callback);
  Value friendBody(std::string_view recipientID) const;

  const SystemAccess& access_;
};

}  // namespace oblar
