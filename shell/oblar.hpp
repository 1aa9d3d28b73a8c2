// The hub world script: the world the app starts in. It preloads the five map chunks, keeps
// the user from moving until authentication completes, turns and bobs the camera above the map
// behind the title screen, and then gives the pad and the jump back, loads the local avatar,
// switches to third person and drops the player into the map, respawning them after a fall.
//
// Loading the module is loading the script: it sets the world configuration and the hooks;
// the launcher then preloads the items and runs the start hook.
#pragma once

#include <functional>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

#include "platform/scene_object.hpp"
#include "platform/values.hpp"

namespace oblar {

class VoxelShape;
class World;

class Oblar {
 public:
  static constexpr std::string_view kName = "oblar";
  static constexpr double MAP_SCALE = 5.5;
  static constexpr double kCameraPositionY = 90;
  static constexpr double kBobSpeed = 0.2;
  static constexpr double kBobAmplitude = 5;
  static constexpr double kTurnSpeed = 0.1;
  static constexpr double kRespawnHeight = -500;
  static constexpr double kJumpVelocity = 100;
  static constexpr Vec3 kSpawnPoint{139 * MAP_SCALE, 75 * MAP_SCALE, 68 * MAP_SCALE};
  static constexpr EulerRotation kSpawnRotation{0.06, -0.75 * std::numbers::pi, 0};
  static constexpr Vec3 kIdleCameraStart{139 * MAP_SCALE, kCameraPositionY * MAP_SCALE, 68 * MAP_SCALE};

  // One map chunk: its item, whether the shape is editable, its grid position, and whether its
  // inner faces between see-through blocks are drawn.
  struct Chunk {
    std::string_view item;
    bool editable;
    Vec3 gridPosition;
    bool skipInnerSeeThroughFaces;
  };
  static const std::vector<Chunk>& chunkTable();

  // The account menu: `shown` once the player is in the map after authentication.
  class Account {
   public:
    bool shown() const { return shown_; }
    void showAvatar();
    void hideAvatar();

   private:
    friend class Oblar;
    explicit Account(Oblar& hub) : hub_(hub) {}
    Oblar& hub_;
    bool shown_ = false;
  };

  explicit Oblar(World& world);
  Oblar(const Oblar&) = delete;
  Oblar& operator=(const Oblar&) = delete;

  Account account{*this};

  // Puts a player at the spawn point, facing the spawn yaw, still, with physics on.
  void dropPlayer(const SceneObjectPtr& player);
  // The bob phase of the idle camera, in radians, at most pi.
  double moveDT() const { return moveDT_; }
  // The chunks built at start, in table order (a missing item leaves its entry out).
  const std::vector<std::shared_ptr<VoxelShape>>& chunks() const { return chunks_; }

 private:
  void start();
  void tick(double dt);
  void authComplete();
  void jump();
  void buildChunks();

  World& world_;
  std::function<void(double, double)> keptPadHandler_;
  std::vector<std::shared_ptr<VoxelShape>> chunks_;
  double moveDT_ = 0;
};

}  // namespace oblar
