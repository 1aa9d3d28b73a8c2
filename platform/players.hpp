// The players of a world: the local player slot, the player lists, arrivals and departures
// (announced on the bus as OnPlayerJoin and OnPlayerLeave, then handed to the world's
// onPlayerJoin and onPlayerLeave hooks), the avatar-loading hook and the platform's walk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene_object.hpp"
#include "platform/world_hooks.hpp"

namespace oblar {

class World;

// Who a player is, as the server tells it.
struct PlayerInfo {
  int id = 0;
  std::string username;
  std::string userID;
  bool isLocal = false;
};

// The scene object that stands for a player. The app's player module builds its own kind of
// it through the factory of `Players`. `info()` and `id()` stay the network's identity (the
// lists and the senders of network events); the username and user ID are the ones the player
// object shows, which the app's kind may change.
class PlayerObject : public SceneObject {
 public:
  static std::shared_ptr<PlayerObject> create(const PlayerInfo& info);
  std::string_view typeName() const override { return "Player"; }

  const PlayerInfo& info() const { return info_; }
  int id() const { return info_.id; }
  virtual const std::string& username() const { return info_.username; }
  virtual const std::string& userID() const { return info_.userID; }
  bool isLocal() const { return info_.isLocal; }
  // The launcher names the local player once credentials are stored after it arrived. The
  // app's kind names its writable identity as well.
  virtual void setIdentity(std::string userID, std::string username) {
    info_.userID = std::move(userID);
    info_.username = std::move(username);
  }

 protected:
  // Unnamed: a username must not pass for a body part in named-descendant look-ups.
  explicit PlayerObject(const PlayerInfo& info) : SceneObject({}), info_(info) {}

 private:
  PlayerInfo info_;
};

using PlayerObjectPtr = std::shared_ptr<PlayerObject>;

// The players of a world in arrival order; `OtherPlayerList` leaves the local player out.
class PlayerList {
 public:
  using const_iterator = std::vector<PlayerObjectPtr>::const_iterator;
  const_iterator begin() const { return players_.begin(); }
  const_iterator end() const { return players_.end(); }
  std::size_t size() const { return players_.size(); }
  bool empty() const { return players_.empty(); }
  PlayerObjectPtr find(int id) const;
  // By the network's username.
  PlayerObjectPtr findByUsername(std::string_view username) const;

 private:
  friend class Players;
  std::vector<PlayerObjectPtr> players_;
};

class OtherPlayerList : public PlayerList {};

class Players {
 public:
  static constexpr std::string_view kName = "players";
  using Factory = std::function<PlayerObjectPtr(const PlayerInfo&)>;
  using AvatarLoader = std::function<void(const PlayerObjectPtr&)>;

  explicit Players(World& world);

  // The local player once it has arrived, else null.
  const PlayerObjectPtr& localPlayer() const { return local_; }
  const PlayerList& playerList() const { return all_; }
  const OtherPlayerList& otherPlayerList() const { return others_; }

  // Builds every arriving player's object (the app's player module). Default: a PlayerObject.
  void setFactory(Factory factory) { factory_ = std::move(factory); }
  // The platform's avatar loading: given a player, builds its avatar, assigns it and sends
  // AvatarLoaded. Run for each arrival before it is announced; `loadAvatar` runs it again.
  void setAvatarLoader(AvatarLoader loader) { avatarLoader_ = std::move(loader); }
  void loadAvatar(const PlayerObjectPtr& player);

  // An arrival: builds the object, loads its avatar, lists it, announces OnPlayerJoin and
  // calls the onPlayerJoin hook. A player ID already present is ignored. Gives the new object.
  PlayerObjectPtr arrive(const PlayerInfo& info);
  // A departure: unlists the player, announces OnPlayerLeave and calls the onPlayerLeave
  // hook. Unknown IDs are ignored.
  void depart(int id);

  // Units a second at full tilt of the pad.
  static constexpr double kWalkSpeed = 50;
  // The platform's pad handler (what onDirPad holds when a world starts): the local player's
  // horizontal motion becomes the pad direction (x right, y forward, length at most 1) turned
  // by its yaw, times kWalkSpeed. Without a local player it does nothing.
  void walk(double x, double y);

 private:
  void unlist(PlayerList& list, const PlayerObjectPtr& p);
  void callHook(const WorldHooks::PlayerHook& hook, const PlayerObjectPtr& player);

  World& world_;
  Factory factory_;
  AvatarLoader avatarLoader_;
  PlayerObjectPtr local_;
  PlayerList all_;
  OtherPlayerList others_;
};

}  // namespace oblar
