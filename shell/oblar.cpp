/*
 * Runs the start world in two phases split by account.shown(): first an idle camera that turns and
 * bobs over the map, then play with the local player. The constructor lists the items to preload
 * and installs the hooks, so start() can later build shapes from what was preloaded. start() also
 * registers authComplete() with the menu, which gives back the controls and calls showAvatar().
 * The player may join before or after that moment, so showAvatar() and the join hook can each
 * attach the third person camera.
 */
#include "shell/oblar.hpp"

#include <cmath>

#include "platform/camera.hpp"
#include "platform/input.hpp"
#include "platform/map_shape.hpp"
#include "platform/players.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world.hpp"
#include "platform/world_services.hpp"
#include "play/camera_modes.hpp"
#include "play/controls.hpp"
#include "play/object_skills.hpp"
#include "play/player.hpp"
#include "shell/ambience.hpp"
#include "shell/menu.hpp"
#include "ui/crosshair.hpp"

namespace oblar {

namespace {

// The idle camera starts facing as the player will, looking down on the map a little, so the
// map shows behind the title screen.
constexpr double kIdleCameraPitch = 0.45;

// The player's third person on the main camera: wheel zoom, pulled in before walls.
void thirdPerson(World& world, const SceneObjectPtr& target) {
  CameraModeConfig config;
  config.camera = world.mainCamera();
  config.target = target;
  world.require<CameraModes>().setThirdPerson(config);
}

// The player object keeps only the yaw of a rotation written to it.
void turnPlayer(SceneObject& player, const EulerRotation& r) { player.setRotation(EulerRotation(0, r.y, 0)); }

const PlayerObjectPtr& localPlayer(World& world) { return world.require<Players>().localPlayer(); }

}  // namespace

// Positions are in grid units and are multiplied by MAP_SCALE when placed: {8, 20, -100} becomes
// (44, 110, -550). When the last field is true, buildChunks() adds the flag that skips inner
// see-through faces.
const std::vector<Oblar::Chunk>& Oblar::chunkTable() {
  static const std::vector<Chunk> kChunks = {
      {"hub_collosseum_chunk", false, {0, 0, 0}, true},
      {"hub_scifi_chunk", true, {8, 20, -100}, true},
      {"hub_medieval_chunk", false, {-10, -6, 92}, true},
      {"hub_floating_islands_chunk", false, {141, -4, 0}, true},
      {"hub_volcano_chunk", false, {116, 13, -76}, false},
  };
  return kChunks;
}

Oblar::Oblar(World& world) : world_(world) {
  // The local player is the player module's; the idle camera owns the main camera until
  // sign-in, so its arrival leaves the camera alone.
  world.require<PlayerModule>().setLocalCamera(false);
  WorldConfig config;
  for (const auto& c : chunkTable()) config.preloadedItems.names.emplace_back(c.item);
  world.require<WorldServices>().setWorldConfig(std::move(config));

  WorldHooks& hooks = world.hooks();
  // Saved before it is cleared, because authComplete() puts this same handler back.
  keptPadHandler_ = hooks.onDirPad.get();
  hooks.onDirPad = nullptr;
  hooks.onAction1 = nullptr;
  hooks.onAction2 = [] {};
  hooks.onStart = [this] { start(); };
  hooks.onTick = [this](double dt) { tick(dt); };
  hooks.onPlayerJoin = [this](const SceneObjectPtr& player) {
    auto p = std::dynamic_pointer_cast<PlayerObject>(player);
    if (!p || !p->isLocal()) return;
    world_.require<ObjectSkills>().addStepClimbing(p);
    dropPlayer(p);
    // Signed in before the player came: its avatar came with it, the camera follows now.
    if (account.shown()) thirdPerson(world_, p);
  };
  hooks.onPlayerLeave = [this](const SceneObjectPtr& player) {
    if (player) world_.require<ObjectSkills>().removeStepClimbing(*player);
  };
}

void Oblar::start() {
  Ambience& ambience = world_.require<Ambience>();
  ambience.set(ambience.noon);
  world_.require<Controls>().setButtonIcon("action1", Value("⬆️"));
  world_.require<ObjectSkills>();
  buildChunks();
  moveDT_ = 0;
  world_.require<Crosshair>().hide();
  const auto& camera = world_.mainCamera();
  camera->setFree();
  // The start lies straight above the spawn point: same x and z, with a height of 90 * 5.5 = 495
  // against 412.5.
  camera->setPosition(kIdleCameraStart);
  camera->setRotation(EulerRotation(kIdleCameraPitch, kSpawnRotation.y, 0));
  world_.pointer().show();
  // authComplete() is registered only when the menu module is loaded; otherwise nothing here gives
  // the controls back.
  if (auto* menu = world_.loaded<MenuModule>()) menu->menu().OnAuthComplete([this] { authComplete(); });
}

void Oblar::buildChunks() {
  const auto& services = world_.require<WorldServices>();
  const auto& map = world_.map();
  for (const auto& c : chunkTable()) {
    auto shape = services.preloadedShape(c.item, c.editable);
    if (!shape) continue;
    shape->setPhysicsKind(PhysicsKind::StaticPerBlock);
    // The chunks take the map's collision groups, friction and bounciness, so they behave like the
    // map they extend.
    shape->setCollisionGroups(map->collisionGroups());
    shape->setCollidesWithGroups(map->collidesWithGroups());
    shape->setFriction(map->friction());
    shape->setBounciness(map->bounciness());
    shape->setLocalScale(Vec3(MAP_SCALE, MAP_SCALE, MAP_SCALE));
    shape->setPivot(Vec3(0, 0, 0));
    if (c.skipInnerSeeThroughFaces) shape->setDrawFlags(shape->drawFlags() | kDrawSkipInnerSeeThroughFaces);
    world_.root()->addChild(shape);
    shape->setPosition(Vec3(c.gridPosition.x * MAP_SCALE, c.gridPosition.y * MAP_SCALE, c.gridPosition.z * MAP_SCALE));
    chunks_.push_back(shape);
  }
}

void Oblar::tick(double dt) {
  if (account.shown()) {
    const auto& player = localPlayer(world_);
    if (player && player->position().y < kRespawnHeight) dropPlayer(player);
    return;
  }
  // The phase wraps by a whole turn once it passes pi, so the sine stays continuous: 3.2 becomes
  // about -3.08.
  moveDT_ += kBobSpeed * dt;
  while (moveDT_ > std::numbers::pi) moveDT_ -= 2 * std::numbers::pi;
  const auto& camera = world_.mainCamera();
  Vec3 p = camera->position();
  // The height is computed from the phase, not added to the old height, so it cannot drift. It
  // swings between 85 * 5.5 = 467.5 and 95 * 5.5 = 522.5.
  camera->setPosition(Vec3(p.x, (kCameraPositionY + kBobAmplitude * std::sin(moveDT_)) * MAP_SCALE, p.z));
  // Adding to the yaw turns about the world's vertical axis (yaw is applied last).
  EulerRotation r = camera->rotation();
  camera->setRotation(EulerRotation(r.x, r.y + kTurnSpeed * dt, r.z));
}

void Oblar::authComplete() {
  WorldHooks& hooks = world_.hooks();
  hooks.onDirPad = keptPadHandler_;
  hooks.onAction1 = [this] { jump(); };
  account.showAvatar();
}

void Oblar::jump() {
  const auto& player = localPlayer(world_);
  // Without ground contact nothing happens, so repeated presses in the air do not stack. Below,
  // just the vertical speed is replaced and the horizontal speed carries into the jump.
  if (!player || !player->isOnGround()) return;
  const Vec3 v = player->velocity();
  player->setVelocity(Vec3(v.x, kJumpVelocity, v.z));
}

void Oblar::dropPlayer(const SceneObjectPtr& player) {
  if (!player) return;
  // Adding to the root again matters after hideAvatar(), which detaches the player. The velocity
  // is cleared further down so that a respawn does not keep the speed of the fall.
  world_.root()->addChild(player);
  player->setPosition(kSpawnPoint);
  turnPlayer(*player, kSpawnRotation);
  player->setVelocity(Vec3(0, 0, 0));
  player->setPhysicsKind(PhysicsKind::Dynamic);
}

void Oblar::Account::showAvatar() {
  if (shown_) return;
  // Set before the player is looked up: if the player has not joined yet, the join hook sees
  // shown() and attaches the camera itself.
  shown_ = true;
  World& world = hub_.world_;
  const auto& player = localPlayer(world);
  if (!player) return;
  world.require<Players>().loadAvatar(player);
  thirdPerson(world, player);
  hub_.dropPlayer(player);
}

void Oblar::Account::hideAvatar() {
  if (!shown_) return;
  // From here tick() turns and bobs the camera again, so the camera has to be freed from following
  // the player.
  shown_ = false;
  World& world = hub_.world_;
  CameraModeConfig config;
  config.camera = world.mainCamera();
  world.require<CameraModes>().setFree(config);
  if (const auto& player = localPlayer(world)) player->removeFromParent();
}

}  // namespace oblar
