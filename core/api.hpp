// The public web-API client: every request of the app to the platform's web service, with the
// answers decoded into records and errors. A failed request never raises; its outcome reaches
// the callback, called at most once and never after its handle was cancelled.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/api_records.hpp"
#include "platform/http.hpp"

namespace oblar {

class World;
class Api;

// (ok, result, errorText): on failure ok is false and errorText says why.
template <class T>
using OkCallback = std::function<void(bool ok, std::optional<T> result, std::optional<std::string> errorText)>;
// (ok, errorText) for calls whose success carries nothing.
using OkDoneCallback = std::function<void(bool ok, std::optional<std::string> errorText)>;
// (err, result): failure is an error being present.
template <class T>
using ErrCallback = std::function<void(std::optional<ApiError> err, std::optional<T> result)>;
using ErrOnlyCallback = std::function<void(std::optional<ApiError> err)>;

class ImageQuad;
class VoxelShape;

// The result of an image request: a 50 x 50 quad showing the image, a voxel shape, or a URL.
using AiImage = std::variant<std::shared_ptr<ImageQuad>, std::shared_ptr<VoxelShape>, std::string>;

// Where a voxel shape built from an image answer stands: its pivot, in the shape's block units,
// and a collision box one unit wide, deep and high on the bottom centre of its old box.
struct AiShapeFit {
  Vec3 pivot;
  AxisBox collisionBox;
};
AiShapeFit aiShapeFit(const AxisBox& collisionBox, const Vec3& shapeSize);

// The operations that every web-API client answers, public and privileged alike. getServers
// and getItem read the kApiAddr of the client they are called on; every other operation reads
// the public client's.
class ApiOperations {
 public:
  ApiOperations(const ApiOperations&) = delete;
  ApiOperations& operator=(const ApiOperations&) = delete;

  RequestHandle searchUser(std::string_view searchText, OkCallback<std::vector<UserRecord>> callback);
  RequestHandle getFriends(OkCallback<std::vector<std::string>> callback);
  // The number of friends; (false, 0, absent) when the list could not be read.
  RequestHandle getFriendCount(OkCallback<std::size_t> callback);
  RequestHandle getSentFriendRequests(OkCallback<std::vector<std::string>> callback);
  RequestHandle getReceivedFriendRequests(OkCallback<std::vector<std::string>> callback);
  // fields asks for extra record fields by name ("created", "nbFriends", "bio", ...).
  RequestHandle getUserInfo(std::optional<std::string_view> id, OkCallback<UserRecord> callback,
                            const std::vector<std::string>& fields = {});
  RequestHandle getMinAppVersion(ErrCallback<std::string> callback);
  RequestHandle getItems(const DraftFilter& filter, ErrCallback<std::vector<ItemRecord>> callback);
  RequestHandle getWorlds(const DraftFilter& filter, ErrCallback<std::vector<WorldRecord>> callback);
  RequestHandle getWorld(std::string_view worldID, ErrCallback<WorldRecord> callback);
  RequestHandle getServers(std::string_view worldID, ErrCallback<std::vector<ServerRecord>> callback);
  RequestHandle getItem(std::string_view itemId, ErrCallback<ItemRecord> callback);

  // A username gives the user's ID.
  RequestHandle getUserId(std::optional<std::string_view> username, ErrCallback<std::string> callback);
  // Shorter than 36 bytes is a username, resolved first; otherwise a user ID.
  void getAvatar(std::string_view usernameOrId, ErrCallback<AvatarRecord> callback);
  // The signed-in user's balance, or a named user's.
  void getBalance(ErrCallback<BalanceRecord> callback);
  void getBalance(std::string_view username, ErrCallback<BalanceRecord> callback);
  // Temperature 0.7 unless given.
  void aiChatCompletions(std::optional<std::vector<AiMessage>> messages, ErrCallback<AiMessage> callback);
  void aiChatCompletions(std::optional<std::vector<AiMessage>> messages, double temperature,
                         ErrCallback<AiMessage> callback);
  // No handle when the output is refused.
  RequestHandle aiImageGenerations(std::string prompt, ErrCallback<AiImage> callback);
  RequestHandle aiImageGenerations(std::string prompt, const AiImageOptions& options, ErrCallback<AiImage> callback);

  // Local checks, no request.
  static NameCheck checkItemName(std::string_view itemName, std::optional<std::string_view> username = {});
  static NameCheck checkWorldName(std::string_view worldName);
  static ApiError error(int statusCode, std::string message) { return {statusCode, std::move(message)}; }

 protected:
  ApiOperations(World& world, Api& api) : world_(world), api_(api) {}
  virtual ~ApiOperations() = default;

  // This client's kApiAddr.
  virtual const std::string& ownAddress() const = 0;
  const std::string& publicAddress() const;
  HttpClient& http() const;
  RequestHandle track(const RequestHandle& handle) { return requests_.add(handle); }

  // A GET of a list of drafts under listKey, each normalised.
  template <class R>
  RequestHandle getDrafts(std::string path, const char* listKey, void (*normalise)(R&),
                          ErrCallback<std::vector<R>> callback);

  World& world_;
  Api& api_;

 private:
  RequestHandle getIdList(std::string path, bool statusInText, OkCallback<std::vector<std::string>> callback);
  void getUserThen(std::string_view username, std::function<void(std::string id)> next,
                   std::function<void(ApiError)> fail);
  void sendChat(std::vector<AiMessage> messages, double temperature, ErrCallback<AiMessage> callback);

  RequestGroup requests_;
};

class Api final : public ApiOperations {
 public:
  static constexpr std::string_view kName = "api";
  explicit Api(World& world);
  ~Api() override;

  // The API server's base address; taken from the platform's web client at load. Read at each
  // request, so changing it redirects later requests.
  std::string kApiAddr;
  // The address the launcher configures when it is given none: the local web service
  // (oblar-devserver) on its default port.
  static constexpr std::string_view kDefaultApiAddr = "http://127.0.0.1:8642";

  // Only on the public client.
  RequestHandle getPublishedWorlds(const PublishedWorldsConfig& config, ErrCallback<std::vector<WorldRecord>> callback);
  RequestHandle getWorldThumbnail(std::string_view worldID, ErrCallback<ByteData> callback);

 protected:
  const std::string& ownAddress() const override { return kApiAddr; }

 private:
  std::size_t poller_ = 0;
};

}  // namespace oblar
