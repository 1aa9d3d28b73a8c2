// The player object: a physical scene object that walks on the map wearing its avatar. It keeps
// its body upright (a rotation keeps the yaw only), switches between walking and idling as its
// motion changes, keeps the head's pitch within 85 degrees, holds items on the head, on the
// back and in either hand, swings its arms, tells the block under it and casts the camera's
// ray. The `player` module builds one for every player: it is the factory and the avatar
// loader of the world's `Players`.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/localevent.hpp"
#include "platform/players.hpp"
#include "platform/ray.hpp"
#include "play/avatar.hpp"
#include "play/equipments.hpp"

namespace oblar {

class World;

// Where a player holds an item.
enum class HeldPlace { Hat, Backpack, LeftHand, RightHand };

class Player : public PlayerObject {
 public:
  // The platform's type code of a player.
  static constexpr int kTypeCode = 2;
  static constexpr int kDefaultID = 252;
  static constexpr std::string_view kUnknownName = "...";
  // The collision box in the object's own space.
  static constexpr AxisBox kCollisionBox{{-4.5, 0, -4.5}, {4.5, 29, 4.5}};
  static constexpr double kScale = 0.5;
  // The platform's player-shadow setting.
  static constexpr int kShadowSetting = 4;

  // A player object with the physical set-up, the upright guard and the walk and idle switch;
  // no avatar yet.
  static std::shared_ptr<Player> create(World& world, const PlayerInfo& info);

  // Writable identity, starting from the network's (see PlayerObject).
  int ID() const { return id_; }
  void setID(int id) { id_ = id; }
  const std::string& username() const override { return username_; }
  const std::string& userID() const override { return userID_; }
  const std::string& Username() const { return username_; }
  void setUsername(std::string name) { username_ = std::move(name); }
  const std::string& UserID() const { return userID_; }
  void setUserID(std::string id) { userID_ = std::move(id); }
  bool IsLocal() const { return isLocal(); }
  // Sign-in names the network's identity and the writable one.
  void setIdentity(std::string userID, std::string username) override;

  // The avatar worn; null until the avatar loading assigns one. Writing null changes nothing.
  // A new body replaces the previous one, which leaves the player; callbacks on the previous
  // head's rotations follow to the new head.
  AvatarBodyPtr Avatar() const { return avatarBodyOf(*this); }
  void setAvatar(AvatarBodyPtr body);
  // Called after each change of the avatar. Gives an id for removal.
  std::size_t addAvatarObserver(std::function<void(Player&)> observer);
  void removeAvatarObserver(std::size_t id);

  const AxisBox& BoundingBox() const { return boundingBox_; }
  void setBoundingBox(const AxisBox& box) { boundingBox_ = box; }
  // Written to every descendant, then stored.
  bool Shadow() const { return shadow_; }
  void setShadow(bool on);
  const RenderLayers& Layers() const { return layers_; }
  void setLayers(const RenderLayers& layers);
  int shadowSetting() const { return shadowSetting_; }

  // Read through the current avatar; null (or absent) while there is none.
  std::shared_ptr<VoxelShape> Head() const;
  AnimationsPtr animations() const;
  const EquipmentTable* equipments() const;
  // The block under the player within 0.5 (a ray straight down from its position), false
  // (nullopt inside) when the hit is farther, absent when nothing is below.
  std::optional<std::optional<VoxelBlock>> BlockUnderneath() const;

  // Takes off what the place holds, then wears the shape there (null only takes off). Before
  // the carrying part exists nothing changes and a warning is printed.
  void EquipHat(const std::shared_ptr<VoxelShape>& shape);
  void EquipBackpack(const std::shared_ptr<VoxelShape>& shape);
  void EquipLeftHand(const std::shared_ptr<VoxelShape>& shape);
  void EquipRightHand(const std::shared_ptr<VoxelShape>& shape);
  void SwapHands();
  void SwingLeft();
  void SwingRight();
  // The item held in a place, null when none.
  std::shared_ptr<VoxelShape> heldItem(HeldPlace place) const;

  // The impact of a ray along the main camera's forward line, started where that line crosses
  // the vertical plane through the local player that holds the camera's right direction;
  // absent when nothing is hit. The same whatever player it is called on.
  std::optional<RayImpact> CastRay(const CollisionGroups& filter = CollisionGroups::all()) const;
  std::optional<RayImpact> CastRay(const SceneObject& only) const;
  // Where that ray starts, absent without a local player.
  std::optional<SceneRay> cameraRay() const;

  // "ID", "Username", "UserID", "IsLocal", "Shadow", "Avatar", "Head", "Rotation" and
  // "LocalRotation" (a rotation, vector or list of numbers: the yaw only) besides the object's.
  std::optional<Value> getField(std::string_view name) const override;
  bool setField(std::string_view name, const Value& value) override;

 private:
  struct HeldSlot {
    std::shared_ptr<VoxelShape> item;
  };
  struct PitchCap {
    double lastAngle = 0;
    bool busy = false;
  };

  Player(World& world, const PlayerInfo& info);
  void setUp();
  void keepYaw(double yaw, bool local);
  void guardUpright(WatchedField field);
  void switchWalkIdle();
  void installPitchCap(SceneObject& head);
  void capPitch(SceneObject& head);
  double headAngleToDown(const SceneObject& head) const;

  void equip(HeldPlace place, const std::shared_ptr<VoxelShape>& shape, std::string_view caller);
  void takeOff(HeldPlace place);
  void swing(const char* animation, const char* hand, const char* arm);
  SceneObjectPtr carrier(HeldPlace place) const;

  World& world_;
  int id_;
  std::string username_;
  std::string userID_;
  AxisBox boundingBox_ = kCollisionBox;
  bool shadow_ = true;
  RenderLayers layers_{1};
  int shadowSetting_ = kShadowSetting;
  HeldSlot held_[4];
  // One-shot bypasses of the upright guard: Rotation, LocalRotation.
  bool bypass_[2] = {false, false};
  std::shared_ptr<PitchCap> cap_;
  std::vector<std::pair<std::size_t, std::function<void(Player&)>>> avatarObservers_;
  std::size_t nextObserver_ = 1;
};

using PlayerPtr = std::shared_ptr<Player>;

// What an item held by a player kept from before: restored when it is taken off.
struct HeldItemSave {
  PhysicsKind physics = PhysicsKind::Disabled;
  CollisionGroups collisionGroups;
  CollisionGroups collidesWithGroups;
};

// The `player` module. Once loaded it builds every arriving player and loads their avatars.
class PlayerModule {
 public:
  static constexpr std::string_view kName = "player";
  static constexpr double PLAYER_BOUNCINESS = 0;
  static constexpr double PLAYER_FRICTION = 0;
  static constexpr double PLAYER_MASS = 1.0;
  static constexpr int MAP_DEFAULT_COLLISION_GROUP = 1;
  static constexpr int PLAYER_DEFAULT_COLLISION_GROUP = 2;
  static constexpr int OBJECT_DEFAULT_COLLISION_GROUP = 3;

  explicit PlayerModule(World& world);
  ~PlayerModule();
  PlayerModule(const PlayerModule&) = delete;
  PlayerModule& operator=(const PlayerModule&) = delete;

  // Builds a player and starts its avatar loading; a local one puts the main camera in third
  // person on it. Absent values: ID 252, "...", "...", not local.
  PlayerPtr operator()(std::optional<int> playerID = std::nullopt, std::optional<std::string> username = std::nullopt,
                       std::optional<std::string> userID = std::nullopt, std::optional<bool> isLocal = std::nullopt);
  // The module's fields cannot be written: raises "Player is read-only.".
  [[noreturn]] void set(std::string_view key, const Value& value);

  // What Players calls: builds the object (and sets up the camera for the local one).
  PlayerPtr build(const PlayerInfo& info);
  // Whether building the local player puts the main camera in third person on it (on at load).
  // A world whose own camera comes first (the hub's idle camera before sign-in) turns it off
  // and sets the mode itself when it hands the camera over.
  void setLocalCamera(bool on) { localCamera_ = on; }
  // The avatar loading: a new body under the player, assigned at once, then AvatarLoaded
  // with the player once the body has its colours and wearables (or its record failed). A
  // body replaced before that announces nothing.
  void loadAvatar(const PlayerObjectPtr& player);

 private:
  World& world_;
  bool localCamera_ = true;
};

}  // namespace oblar
