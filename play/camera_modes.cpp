/*
 * Puts a camera into one of four modes (free, satellite, first person, third person) and keeps it
 * there. A script table becomes a CameraModeConfig, `settle` fills in the defaults, and `insert`
 * ends the camera's former mode before the new one is set up. Satellite and third person then
 * place the camera again on each Tick, while first person hangs it on the target and follows
 * avatar changes through an observer. Hiding an avatar also depends on the AvatarLoaded events
 * collected since construction, because wearables may arrive later than the body.
 */
#include "play/camera_modes.hpp"

#include <algorithm>

#include "platform/camera.hpp"
#include "platform/input.hpp"
#include "platform/map_shape.hpp"
#include "platform/ray.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "play/player.hpp"

namespace oblar {

namespace {

std::string called(std::string_view setter) { return "camera_modes:" + std::string(setter) + "(config)"; }

[[noreturn]] void noTarget(std::string_view setter) {
  throw ScriptError(called(setter) + " - config.target can't be nil");
}

// Runs before the table is read, since `fromValue` turns anything else into an empty configuration
// without complaint.
void requireTable(const Value& config, std::string_view setter) {
  if (!config.isMap()) throw ScriptError(called(setter) + " - config should be a table");
}

bool hasTarget(const CameraModeConfig& config) { return !std::holds_alternative<std::monostate>(config.target); }

// Shows or hides an object's own blocks, when it is there.
void hideSelf(const SceneObjectPtr& o, bool hidden) {
  if (o) o->setHiddenSelf(hidden);
}
void hideTree(const SceneObjectPtr& o, bool hidden) {
  if (o) o->setHidden(hidden);
}

// Visits the worn objects and the extra parts recorded with them, so both change visibility
// together. Slots may be empty, and a player without an equipment table has nothing to visit.
void forEachWearable(const Player& player, const std::function<void(const SceneObjectPtr&)>& fn) {
  const EquipmentTable* table = player.equipments();
  if (!table) return;
  for (const auto& [slot, equipment] : *table) {
    if (!equipment) continue;
    fn(equipment);
    if (auto* info = Equipments::infoOf(*equipment); info && info->attachedParts) {
      for (const auto& part : *info->attachedParts) fn(part);
    }
  }
}

SceneObjectPtr hairOf(const Player& player) {
  const EquipmentTable* table = player.equipments();
  if (!table) return nullptr;
  auto it = table->find("hair");
  return it == table->end() ? nullptr : it->second;
}

// Hidden and shown as whole trees. Head and Body are left out because they need their own blocks
// hidden while their children stay visible.
constexpr const char* kLimbs[] = {"RightArm", "LeftArm", "RightLeg", "LeftLeg"};

}  // namespace

// --- configuration -------------------------------------------------------------------------------

CameraModeConfig CameraModeConfig::fromValue(const Value& table) {
  CameraModeConfig out;
  auto map = table.asMap();
  if (!map) return out;
  if (auto camera = map->get("camera").asObjectOf<SceneObject>()) out.camera = camera;
  const Value target = map->get("target");
  // The target may be an object, a vector or a list of exactly three numbers: {1, 2, 3} gives
  // Vec3(1, 2, 3), while {1, 2} leaves the target unset, which the modes that need one report as
  // an error.
  if (auto object = target.asObjectOf<SceneObject>()) {
    out.target = object;
  } else if (auto point = target.asVec3()) {
    out.target = *point;
  } else if (auto list = target.asList(); list && list->items.size() == 3) {
    auto x = list->items[0].asNumber(), y = list->items[1].asNumber(), z = list->items[2].asNumber();
    if (x && y && z) out.target = Vec3(*x, *y, *z);
  }
  out.distance = map->get("distance").asNumber();
  out.showPointer = map->get("showPointer").asBool();
  out.minZoomDistance = map->get("minZoomDistance").asNumber();
  out.maxZoomDistance = map->get("maxZoomDistance").asNumber();
  return out;
}

// With `strictCamera`, a given object that is not a camera raises an error; without it, the main
// camera takes its place. An absent camera means the main camera in both cases.
CameraModes::Settings CameraModes::settle(const CameraModeConfig& config, bool showPointerDefault,
                                          bool strictCamera) const {
  Settings s;
  s.camera = config.camera ? std::dynamic_pointer_cast<SceneCamera>(config.camera) : world_.mainCamera();
  if (!s.camera) {
    if (strictCamera) throw ScriptError("camera_modes - internal error (2)");
    s.camera = world_.mainCamera();
  }
  if (auto* object = std::get_if<SceneObjectPtr>(&config.target)) {
    s.targetObject = *object;
    s.targetIsPlayer = std::dynamic_pointer_cast<Player>(*object) != nullptr;
  } else if (auto* point = std::get_if<Vec3>(&config.target)) {
    s.targetPoint = *point;
  }
  s.distance = config.distance.value_or(kDefaultDistance);
  s.showPointer = config.showPointer.value_or(showPointerDefault);
  s.minZoom = config.minZoomDistance.value_or(kDefaultMinZoom);
  s.maxZoom = config.maxZoomDistance.value_or(kDefaultMaxZoom);
  return s;
}

// --- the module ------------------------------------------------------------------------------------

CameraModes::CameraModes(World& world) : world_(world), bus_(world.require<LocalEvent>()) {
  // Records which body the player wore when its avatar finished loading, so that `avatarLoaded`
  // can tell that body from a later one.
  loadedListener_ = bus_.Listen(LocalEvent::Name::AvatarLoaded, [this](const Args& args) {
    prune();
    auto player = args.empty() ? nullptr : args[0].asObjectOf<SceneObject>();
    if (!player) return;
    loadedAvatars_.push_back({player, avatarBodyOf(*player)});
  });
}

// The listeners and observers capture `this`, so they must all be gone before the module is.
CameraModes::~CameraModes() {
  for (auto& [camera, entry] : cameras_) clear(entry);
  for (auto& [key, wait] : waits_) wait.second->Remove();
  if (loadedListener_) loadedListener_->Remove();
}

// Drops the records of players, bodies and cameras that no longer exist. Listeners are removed
// before their entry is erased, as the entry holds what is needed to reach them.
void CameraModes::prune() {
  std::erase_if(loadedAvatars_, [](const Loaded& l) { return l.player.expired() || l.body.expired(); });
  for (auto it = waits_.begin(); it != waits_.end();) {
    if (it->second.first.expired()) {
      it->second.second->Remove();
      it = waits_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = cameras_.begin(); it != cameras_.end();) {
    if (it->second.camera.expired()) {
      clear(it->second);
      it = cameras_.erase(it);
    } else {
      ++it;
    }
  }
}

bool CameraModes::avatarLoaded(const SceneObject& player) const {
  auto body = avatarBodyOf(player);
  // Without this return, a null body would equal the expired body of an old record and count as
  // loaded.
  if (!body) return false;
  return std::any_of(loadedAvatars_.begin(), loadedAvatars_.end(), [&](const Loaded& l) {
    return l.player.lock().get() == &player && l.body.lock() == body;
  });
}

std::size_t CameraModes::pendingWaits() const { return waits_.size(); }

std::optional<CameraModes::Kind> CameraModes::modeOf(const SceneCamera& camera) const {
  auto it = cameras_.find(&camera);
  return it == cameras_.end() ? std::nullopt : std::optional<Kind>(it->second.kind);
}

// Absent for a camera in any mode but third person, the one mode that creates a zoom.
std::optional<double> CameraModes::zoomDistance(const SceneCamera& camera) const {
  auto it = cameras_.find(&camera);
  if (it == cameras_.end() || !it->second.zoom) return std::nullopt;
  return *it->second.zoom;
}

std::vector<LocalEventListenerPtr> CameraModes::listenersOf(const SceneCamera& camera) const {
  auto it = cameras_.find(&camera);
  return it == cameras_.end() ? std::vector<LocalEventListenerPtr>{} : it->second.listeners;
}

// Leaves the entry reusable: listeners and observer are gone, and a second call does nothing.
void CameraModes::clear(Entry& entry) {
  for (auto& listener : entry.listeners) listener->Remove();
  entry.listeners.clear();
  if (auto player = entry.observed.lock()) player->removeAvatarObserver(entry.observer);
  entry.observed.reset();
}

CameraModes::Entry& CameraModes::insert(Kind kind, const std::shared_ptr<SceneCamera>& camera) {
  // Entries are keyed by address, and a new camera may get the address of a destroyed one, so
  // stale entries go first.
  prune();
  if (auto it = cameras_.find(camera.get()); it != cameras_.end()) {
    clear(it->second);
    cameras_.erase(it);
  }
  // A tick left on the camera would go on moving it against the new mode.
  camera->setTick({});
  Entry& entry = cameras_[camera.get()];
  entry.kind = kind;
  entry.camera = camera;
  camera->setPhysicsKind(PhysicsKind::Disabled);
  camera->setCollisionGroups(CollisionGroups{});
  camera->setCollidesWithGroups(CollisionGroups{});
  return entry;
}

// --- hiding and showing the avatar ------------------------------------------------------------------

void CameraModes::hideAvatar(const Player& player, bool wearables) {
  // The head hides only its own blocks, because in first person the camera is its child. The same
  // holds for Body, the root of the other parts: hiding its tree would take the head along.
  if (auto head = player.Head()) {
    head->setHidden(false);
    head->setHiddenSelf(true);
  }
  hideSelf(findBodyPart(player, "Body"), true);
  for (const char* limb : kLimbs) hideTree(findBodyPart(player, limb), true);
  if (wearables) forEachWearable(player, [](const SceneObjectPtr& o) { o->setHiddenSelf(true); });
}

void CameraModes::showAvatar(const Player& player) {
  if (auto head = player.Head()) {
    head->setHidden(false);
    head->setHiddenSelf(false);
  }
  hideSelf(findBodyPart(player, "Body"), false);
  for (const char* limb : kLimbs) hideTree(findBodyPart(player, limb), false);
  forEachWearable(player, [](const SceneObjectPtr& o) { o->setHiddenSelf(false); });
}

void CameraModes::hideAvatarOf(const Player& player) {
  // Wearables are hidden now only if the current body has finished loading and the equipment table
  // exists. Otherwise the body parts are hidden at once and the wearables follow on AvatarLoaded.
  const bool loaded = avatarLoaded(player) && player.equipments();
  hideAvatar(player, loaded);
  if (!loaded) waitForAvatar(player);
}

void CameraModes::waitForAvatar(const Player& player) {
  prune();
  // One wait per player is enough; third person can get here on each Tick while the avatar is
  // still loading.
  if (waits_.count(&player)) return;
  const SceneObject* key = &player;
  std::weak_ptr<SceneObject> weak = std::const_pointer_cast<SceneObject>(player.shared_from_this());
  auto listener = bus_.Listen(LocalEvent::Name::AvatarLoaded, [this, key, weak](const Args& args) {
    auto target = weak.lock();
    if (!target || args.empty() || args[0].asObjectOf<SceneObject>() != target) return;
    // Taking the node out of the map ends the wait, yet keeps the listener pointer alive until
    // this handler returns.
    auto node = waits_.extract(key);
    if (!node.empty()) node.mapped().second->Remove();
    forEachWearable(static_cast<const Player&>(*target), [](const SceneObjectPtr& o) { o->setHiddenSelf(true); });
  });
  waits_[key] = {weak, listener};
}

// --- the modes ------------------------------------------------------------------------------------------

void CameraModes::setFree(const CameraModeConfig& config) {
  // KeepWorld leaves the camera where it stood, even when it is taken off a head after first
  // person.
  Settings s = settle(config, true, true);
  insert(Kind::Free, s.camera);
  world_.root()->addChild(s.camera, KeepWorld::Yes);
}

void CameraModes::placeSatellite(const Settings& s) {
  if (!s.camera->isFree()) return;
  Vec3 point;
  if (s.targetPoint) {
    point = *s.targetPoint;
  } else if (auto target = s.targetObject.lock()) {
    point = target->position();
  } else {
    return;
  }
  // Only the position changes; the rotation stays with whoever turns the camera. With the point at
  // (0, 10, 0), forward (0, 0, 1) and distance 30, the camera lands at (0, 10, -30).
  s.camera->setPosition(point - s.camera->forward() * s.distance);
}

void CameraModes::setSatellite(const CameraModeConfig& config) {
  if (!hasTarget(config)) noTarget("setSatellite");
  Settings s = settle(config, true, false);
  Entry& entry = insert(Kind::Satellite, s.camera);
  world_.root()->addChild(s.camera, KeepWorld::Yes);
  placeSatellite(s);
  std::weak_ptr<SceneCamera> weakCamera = s.camera;
  // The listener's copy of the settings must not own the camera: the entry would then keep it
  // alive and `prune` could never see it expire. Each Tick borrows it and lets go again.
  s.camera.reset();
  entry.listeners.push_back(bus_.Listen(LocalEvent::Name::Tick, [this, s, weakCamera](const Args&) mutable {
    s.camera = weakCamera.lock();
    if (s.camera) placeSatellite(s);
    s.camera.reset();
  }));
}

void CameraModes::attachFirstPerson(const Settings& s) {
  auto target = s.targetObject.lock();
  if (!target) return;
  auto* player = s.targetIsPlayer ? static_cast<Player*>(target.get()) : nullptr;
  SceneObjectPtr parent = target;
  // Falls back to the player itself while there is no head; the observer attaches the camera again
  // when an avatar comes.
  if (player && player->Head()) parent = player->Head();
  parent->addChild(s.camera);
  s.camera->setLocalPosition(Vec3::zero());
  s.camera->setLocalRotation(EulerRotation());
}

void CameraModes::setFirstPerson(const CameraModeConfig& config) {
  if (!hasTarget(config)) noTarget("setFirstPerson");
  Settings s = settle(config, false, false);
  // A point passes the first check but cannot carry a camera, so it gets the same error. Both
  // checks run before `insert`, which leaves the former mode intact on failure.
  if (!s.targetObject.lock()) noTarget("setFirstPerson");
  Entry& entry = insert(Kind::FirstPerson, s.camera);
  attachFirstPerson(s);
  s.showPointer ? world_.pointer().show() : world_.pointer().hide();
  auto player = s.targetIsPlayer ? std::static_pointer_cast<Player>(s.targetObject.lock()) : nullptr;
  if (!player) return;
  hideAvatarOf(*player);
  // A new avatar takes the camera into its head, hidden like the one before.
  std::weak_ptr<SceneCamera> weakCamera = s.camera;
  s.camera.reset();
  entry.observed = player;
  entry.observer = player->addAvatarObserver([this, s, weakCamera](Player& p) mutable {
    s.camera = weakCamera.lock();
    if (!s.camera) return;
    attachFirstPerson(s);
    hideAvatarOf(p);
    s.camera.reset();
  });
}

void CameraModes::placeThirdPerson(const Settings& s, double zoom) {
  auto target = s.targetObject.lock();
  if (!target || !s.camera->isFree()) return;
  const auto& camera = *s.camera;
  Vec3 start = target->position();
  const Player* player = s.targetIsPlayer ? static_cast<const Player*>(target.get()) : nullptr;
  if (player) {
    // The rotation has to be set before the backward ray below, which follows the camera's own
    // direction.
    if (auto head = player->Head()) s.camera->setRotation(head->worldQuaternion());
    // Starts from the top of the collision box in world units: a box reaching 30 at scale 0.5 adds
    // 15.
    if (auto box = player->collisionBox()) start.y += box->max.y * player->lossyScale().y;
  }
  const CollisionGroups& mapGroups = world_.map()->collisionGroups();
  const SceneObject& root = *world_.root();
  auto above = SceneRay(start, Vec3::up()).cast(root, mapGroups);
  // Rises by kMaxLift at most, or just to the map block overhead when that is nearer.
  start.y += above && above->distance < kMaxLift ? above->distance : kMaxLift;
  s.camera->setPosition(start);
  auto behind = SceneRay(start, camera.backward()).cast(root, mapGroups);
  if (player) {
    // The wanted zoom decides this, not the distance shortened by a wall. Hair is hidden
    // separately because `hideAvatarOf` may still be waiting to hide the wearables.
    if (zoom < kHideAvatarDistance) {
      hideAvatarOf(*player);
      hideSelf(hairOf(*player), true);
    } else {
      showAvatar(*player);
      hideSelf(hairOf(*player), false);
    }
  }
  // With a zoom of 40, a wall 20 behind gives kWallMargin * 20, while a wall at 50 leaves the full
  // 40.
  const double distance = behind && behind->distance < zoom ? kWallMargin * behind->distance : zoom;
  s.camera->setPosition(start + camera.backward() * distance);
}

void CameraModes::setThirdPerson(const CameraModeConfig& config) {
  if (!hasTarget(config)) noTarget("setThirdPerson");
  Settings s = settle(config, true, false);
  Entry& entry = insert(Kind::ThirdPerson, s.camera);
  world_.root()->addChild(s.camera);
  s.showPointer ? world_.pointer().show() : world_.pointer().hide();
  // The entry is the sole owner of the zoom; both listeners hold it weakly and do nothing once the
  // entry is gone.
  entry.zoom = std::make_shared<double>(kStartZoom);
  std::weak_ptr<double> zoom = entry.zoom;
  const double minZoom = s.minZoom, maxZoom = s.maxZoom;
  entry.listeners.push_back(bus_.Listen(LocalEvent::Name::PointerWheel, [zoom, minZoom, maxZoom](const Args& args) {
    auto z = zoom.lock();
    auto delta = args.empty() ? std::nullopt : args[0].asNumber();
    if (!z || !delta) return;
    *z += *delta * kWheelStep;
    // The minimum is applied last and so wins over a smaller maximum: with minimum 10 and maximum
    // 5, a zoom of 7 becomes 5, then 10.
    if (*z > maxZoom) *z = maxZoom;
    if (*z <= minZoom) *z = minZoom;
  }));
  std::weak_ptr<SceneCamera> weakCamera = s.camera;
  s.camera.reset();
  entry.listeners.push_back(bus_.Listen(LocalEvent::Name::Tick, [this, s, weakCamera, zoom](const Args&) mutable {
    s.camera = weakCamera.lock();
    auto z = zoom.lock();
    if (s.camera && z) placeThirdPerson(s, *z);
    s.camera.reset();
  }));
}

// --- script tables ----------------------------------------------------------------------------------------

void CameraModes::setFree(const Value& config) {
  requireTable(config, "setFree");
  setFree(CameraModeConfig::fromValue(config));
}

void CameraModes::setSatellite(const Value& config) {
  requireTable(config, "setSatellite");
  setSatellite(CameraModeConfig::fromValue(config));
}

void CameraModes::setFirstPerson(const Value& config) {
  requireTable(config, "setFirstPerson");
  setFirstPerson(CameraModeConfig::fromValue(config));
}

// A value that is not a table becomes an empty configuration here, so it raises the missing target
// error instead of the table error.
void CameraModes::setThirdPerson(const Value& config) { setThirdPerson(CameraModeConfig::fromValue(config)); }

}  // namespace oblar
