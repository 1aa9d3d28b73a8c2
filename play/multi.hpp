// Multiplayer synchronisation over world events. The owner of an object syncs it: the fields
// of its configuration go out under a name when a watched field changed (at most once per
// SYNC_DELAY_TRIGGER ms) and otherwise every SYNC_DELAY_FORCED ms. Every other player links
// a local object to that name: the object is wrapped in a physics box that takes each
// received state at once, and the object glides to the box in SMOOTH_TIME ms of ticks. Player
// actions carry a name and free data. Once loaded, every arriving player is wired: the local
// player's body and head are synced, the others' linked.
//
// A peer drives only what it owns: "p_<ID>" and "ph_<ID>" count only from the player of that
// ID, any other linked name from the owner given to `link`, else from the first sender
// accepted after `link`. Every wire value is checked and a bad message is dropped whole.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/localevent.hpp"
#include "platform/network.hpp"
#include "platform/players.hpp"
#include "platform/scene_object.hpp"

namespace oblar {

class World;

// What `sync` sends and when. The caller's table is completed in place and kept, so a table
// used again arrives with what the first `sync` filled in.
struct SyncConfig {
  // The field paths to send, in order; default Rotation, Motion, Position, Velocity.
  std::optional<std::vector<std::string>> keys;
  // The fields whose change causes a send; default those of Motion, Rotation, Velocity and
  // Position the object has. An empty list leaves only the SYNC_DELAY_FORCED rule.
  std::optional<std::vector<std::string>> triggers;
  // Who receives the messages; default the other players.
  std::optional<Recipients> targets;

  // Written by the module: the wire keys of `keys`, and per trigger whether its field offers
  // change notification (watched through it alone) or is compared each tick.
  std::vector<std::string> eventKeys;
  std::map<std::string, bool, std::less<>> notifying;
};

using SyncConfigPtr = std::shared_ptr<SyncConfig>;

// One synced name.
struct SyncedObject {
  std::string name;
  SceneObjectPtr object;
  SyncConfigPtr config;
  // Per trigger, its value at the last send.
  std::map<std::string, Value, std::less<>> prev;
  std::int64_t sentAt = 0;       // wall-clock ms
  std::int64_t triggeredAt = 0;  // wall-clock ms
  bool onSetTriggered = false;
  // The change-notification callbacks added, by field.
  std::vector<std::pair<WatchedField, std::size_t>> watchers;
};

// What a linked object carries (an extension of the object): the box that now holds it and
// its smoothing state.
struct LinkedState {
  std::weak_ptr<SceneObject> parentBox;
  // Ms since the last sync message while smoothing runs.
  std::optional<double> dt;
  // The object's world position minus the received one, taken at reception.
  std::optional<Vec3> delta;
  // The object's local rotation at reception.
  std::optional<Quaternion> localRotStart;
};

// The head a player's head channel follows: the head of its avatar body; null without one.
SceneObjectPtr playerHead(const PlayerObject& player);

class Multi {
 public:
  static constexpr std::string_view kName = "multi";
  static constexpr int SYNC_DELAY_TRIGGER = 66;
  static constexpr int SYNC_DELAY_FORCED = 5000;
  static constexpr int SMOOTH_TIME = 80;
  // The longest "on" and "pa" text a peer may send, and the most of a name a console line shows.
  static constexpr std::size_t kMaxWireText = 256;
  static constexpr std::size_t kMaxShownName = 64;

  using ActionCallback = std::function<void(const PlayerObjectPtr& sender, const Value& data)>;

  // Listens to Tick, OnPlayerJoin, OnPlayerLeave, DidReceiveEvent and AvatarLoaded.
  explicit Multi(World& world);
  ~Multi();
  Multi(const Multi&) = delete;
  Multi& operator=(const Multi&) = delete;

  // Starts sending the object under the name (replacing a record of that name). Raises
  // "multi.sync, unsupported Object field: <path>" for a key it cannot send, and registers
  // nothing then.
  void sync(const SceneObjectPtr& object, const std::string& name, const SyncConfigPtr& config = nullptr);
  // Makes the object the receiver of the name, wrapped in a new box. Messages count from
  // `owner` when given, else from the first sender accepted.
  void link(const SceneObjectPtr& object, const std::string& name, const PlayerObjectPtr& owner = nullptr);
  // Stops receiving and sending for the name; the box stays.
  void unlink(std::string_view name);
  // Sends the state of a synced name now; a linked name's box state goes to all players.
  void forceSync(std::string_view name);

  // Sends a player action to the other players; raises the network's error for data that
  // cannot travel.
  void action(const std::string& name, const Value& data);
  void playerAction(const std::string& name, const Value& data) { action(name, data); }
  // The one callback of an action name, called with the sender and the data.
  void onAction(const std::string& name, ActionCallback callback);
  void registerPlayerAction(const std::string& name, ActionCallback callback) {
    onAction(name, std::move(callback));
  }

  // Kept for old world scripts: each prints its deprecation line once.
  void initPlayer() { deprecated("initPlayer", 0); }
  void removePlayer() { deprecated("removePlayer", 1); }
  void receive() { deprecated("receive", 2); }
  void tick() { deprecated("tick", 3); }

  static std::string bodyChannel(int playerID) { return "p_" + std::to_string(playerID); }
  static std::string headChannel(int playerID) { return "ph_" + std::to_string(playerID); }
  // The player ID a "p_<ID>" or "ph_<ID>" name belongs to; absent for any other name.
  static std::optional<int> channelOwner(std::string_view name);
  // A name as a console line shows it: at most kMaxShownName bytes, control characters as "?".
  static std::string shownName(std::string_view name);
  // The wire key of a field path; absent for a path that cannot be sent.
  static std::optional<std::string_view> wireKey(std::string_view path);
  // The key of the first bad value of a message of this module; absent when all are good.
  static std::optional<std::string_view> badKey(const EventFields& fields);

  // The box and smoothing state of a linked object; null for another.
  static LinkedState* linkedStateOf(const SceneObject& object);
  const SyncedObject* synced(std::string_view name) const;
  SceneObjectPtr linked(std::string_view name) const;

 private:
  struct Linked {
    SceneObjectPtr object;
    std::optional<int> owner;
  };
  struct Wired {
    std::weak_ptr<SceneObject> head;
  };

  // multi.cpp
  void deprecated(std::string_view name, int index);
  void removeWatchers(SyncedObject& record);
  void onTick(double dt);
  void sendDue(std::int64_t t);
  void send(SyncedObject& record, std::int64_t t);
  void smooth(double dt);
  // multi_receive.cpp
  void onEvent(const Value& arg);
  void receiveEvent(const WorldEvent& event);
  void applySync(const WorldEvent& event, const PlayerObjectPtr& sender);
  void applyAction(const WorldEvent& event, const PlayerObjectPtr& sender);
  void warn(const PlayerObject& sender, std::string_view key, std::string_view why);
  // multi_players.cpp
  void onJoin(const Value& arg);
  void onLeave(const Value& arg);
  void onAvatarLoaded(const Value& arg);
  void wireHead(const PlayerObjectPtr& player, const SceneObjectPtr& head);
  static void unwrap(SceneObject& object);

  World& world_;
  Network& network_;
  std::map<std::string, std::shared_ptr<SyncedObject>, std::less<>> synced_;
  std::map<std::string, Linked, std::less<>> linked_;
  std::map<std::string, ActionCallback, std::less<>> actions_;
  std::map<int, Wired> wired_;
  // (sender ID, wire key) pairs already warned about.
  std::set<std::pair<int, std::string>> warned_;
  bool deprecatedShown_[4] = {};
  std::vector<LocalEventListenerPtr> listeners_;
};

}  // namespace oblar
