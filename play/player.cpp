/*
 * Implements the player object and the module that builds it. Much of the behaviour runs through
 * set-watchers installed on the player and its head: writing a rotation keeps the body upright,
 * writing motion switches between walk and idle, and turning the head keeps its pitch within
 * limits. Head, animations and equipment are looked up through the current avatar, so setAvatar
 * must carry the head's watchers over. The module registers its factory and avatar loader with
 * Players, and loading attaches a body at once while AvatarLoaded is announced from the body's
 * didLoad.
 */
#include "play/player.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/camera.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "play/camera_modes.hpp"

namespace oblar {

namespace {

constexpr double kDegree = std::numbers::pi / 180;
// Leaves 5 degrees to straight down or up; the thresholds in capPitch match this margin.
constexpr double kPitchLimit = 85 * kDegree;

int guardIndex(WatchedField field) { return field == WatchedField::Rotation ? 0 : 1; }

double angleBetween(const Vec3& a, const Vec3& b) {
  const double la = a.length(), lb = b.length();
  if (la == 0 || lb == 0) return 0;
  // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN; the clamp
  // prevents that.
  return std::acos(std::clamp(Vec3::dot(a, b) / (la * lb), -1.0, 1.0));
}

// The yaw a written rotation value carries: Y of a rotation or a vector, the second entry of
// a list; absent otherwise.
std::optional<double> yawOf(const Value& value) {
  if (auto r = value.asRotation()) return r->y;
  if (auto v = value.asVec3()) return v->y;
  // A list such as {10, 1.5, 20} gives 1.5; a second entry that is no number gives nothing.
  if (auto list = value.asList(); list && list->items.size() >= 2) return list->items[1].asNumber();
  return std::nullopt;
}

}  // namespace

// --- building ---------------------------------------------------------------------------------

Player::Player(World& world, const PlayerInfo& info)
    : PlayerObject(info), world_(world), id_(info.id), username_(info.username), userID_(info.userID) {}

std::shared_ptr<Player> Player::create(World& world, const PlayerInfo& info) {
  auto player = std::shared_ptr<Player>(new Player(world, info));
  // Set-up needs shared_from_this(), which works only once a shared_ptr owns the player, so it
  // can't run in the constructor.
  player->setUp();
  return player;
}

void Player::setUp() {
  setCollisionGroups(CollisionGroups{PlayerModule::PLAYER_DEFAULT_COLLISION_GROUP});
  setCollidesWithGroups(
      CollisionGroups{PlayerModule::MAP_DEFAULT_COLLISION_GROUP, PlayerModule::OBJECT_DEFAULT_COLLISION_GROUP});
  cap_ = std::make_shared<PitchCap>();
  // The player holds these callbacks itself; a strong pointer in them would be a cycle that keeps
  // it alive for good.
  std::weak_ptr<Player> weak = std::static_pointer_cast<Player>(shared_from_this());
  for (WatchedField field : {WatchedField::Rotation, WatchedField::LocalRotation}) {
    addOnSet(field, [weak, field](SceneObject&) {
      if (auto self = weak.lock()) self->guardUpright(field);
    });
  }
  setLocalScale(Vec3(kScale, kScale, kScale));
  setMass(PlayerModule::PLAYER_MASS);
  setFriction(PlayerModule::PLAYER_FRICTION);
  setBounciness(PlayerModule::PLAYER_BOUNCINESS);
  setPhysicsKind(PhysicsKind::Dynamic);
  setCollisionBox(kCollisionBox);
  addOnSet(WatchedField::Motion, [weak](SceneObject&) {
    if (auto self = weak.lock()) self->switchWalkIdle();
  });
}

void Player::setIdentity(std::string userID, std::string username) {
  userID_ = userID;
  username_ = username;
  PlayerObject::setIdentity(std::move(userID), std::move(username));
}

// --- yaw only ---------------------------------------------------------------------------------

void Player::keepYaw(double yaw, bool local) {
  // The write fires the watcher that calls guardUpright; with x and z at zero it passes through
  // unchanged.
  const EulerRotation upright(0, yaw, 0);
  local ? setLocalRotation(upright) : setRotation(upright);
}

void Player::guardUpright(WatchedField field) {
  // One flag per field, so a correction of Rotation doesn't swallow a write to LocalRotation.
  // Writing (0.2, 1, 0) sets the flag and writes (0, 1, 0); the nested call clears the flag and
  // returns.
  bool& bypass = bypass_[guardIndex(field)];
  if (bypass) {
    bypass = false;
    return;
  }
  const bool local = field == WatchedField::LocalRotation;
  const EulerRotation r = local ? localRotation() : rotation();
  if (r.x == 0 && r.z == 0) return;
  bypass = true;
  keepYaw(r.y, local);
}

std::optional<Value> Player::getField(std::string_view name) const {
  if (name == "ID") return Value(id_);
  if (name == "Username") return Value(username_);
  if (name == "UserID") return Value(userID_);
  if (name == "IsLocal") return Value(isLocal());
  if (name == "Shadow") return Value(shadow_);
  if (name == "Avatar") return Avatar() ? Value(SceneObjectPtr(Avatar())) : Value();
  if (name == "Head") return Head() ? Value(SceneObjectPtr(Head())) : Value();
  return PlayerObject::getField(name);
}

// The result says whether the value was accepted, not whether anything changed: an Avatar that is
// no body, a nil rotation and the read-only names return true and do nothing.
bool Player::setField(std::string_view name, const Value& value) {
  if (name == "ID") {
    auto n = value.asNumber();
    // A fraction is cut off: 7.9 becomes 7.
    if (n) id_ = static_cast<int>(*n);
    return n.has_value();
  }
  if (name == "Username" || name == "UserID") {
    const std::string* text = value.asText();
    if (text) (name == "Username" ? username_ : userID_) = *text;
    return text != nullptr;
  }
  if (name == "Shadow") {
    auto b = value.asBool();
    if (b) setShadow(*b);
    return b.has_value();
  }
  if (name == "Avatar") {
    if (auto body = value.asObjectOf<AvatarBody>()) setAvatar(body);
    return true;
  }
  if (name == "Rotation" || name == "LocalRotation") {
    if (value.isNil()) return true;
    auto yaw = yawOf(value);
    // Pitch and roll are dropped before the write, so the field never holds a tilted value even
    // briefly.
    if (yaw) keepYaw(*yaw, name == "LocalRotation");
    return yaw.has_value();
  }
  if (name == "IsLocal" || name == "Head") return true;  // read-only: the write changes nothing
  return PlayerObject::setField(name, value);
}

// --- fields through the avatar ---------------------------------------------------------------

std::shared_ptr<VoxelShape> Player::Head() const {
  auto body = Avatar();
  return body ? body->head() : nullptr;
}

AnimationsPtr Player::animations() const {
  auto body = Avatar();
  return body ? body->animations() : nullptr;
}

// Null without an avatar; the result belongs to the current body, so fetch it again after the
// avatar changes.
const EquipmentTable* Player::equipments() const {
  auto body = Avatar();
  return body ? Equipments::equipmentsOf(*body) : nullptr;
}

void Player::setShadow(bool on) {
  std::vector<SceneObject*> stack;
  for (const auto& c : children()) stack.push_back(c.get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // The qualified call runs the base version even where a descendant overrides it, since this
    // walk visits the children itself. The player is left out of the walk.
    o->SceneObject::setShadow(on);
    for (const auto& c : o->children()) stack.push_back(c.get());
  }
  shadow_ = on;
}

void Player::setLayers(const RenderLayers& layers) {
  std::vector<SceneObject*> stack;
  for (const auto& c : children()) stack.push_back(c.get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // Same walk as in setShadow: descendants present now are set, and the value is then kept in
    // layers_.
    o->SceneObject::setLayers(layers);
    for (const auto& c : o->children()) stack.push_back(c.get());
  }
  layers_ = layers;
}

// --- walk and idle ---------------------------------------------------------------------------

void Player::switchWalkIdle() {
  auto anims = animations();
  if (!anims) return;
  auto walk = anims->get("Walk");
  auto idle = anims->get("Idle");
  // An exact comparison: the slightest motion counts as walking.
  const bool still = motion() == Vec3::zero();
  auto& start = still ? idle : walk;
  auto& end = still ? walk : idle;
  // Motion may be written again while the clip runs, and restarting it would make it stutter. When
  // the wanted clip is missing, the other one keeps playing.
  if (!start || start->isPlaying()) return;
  if (end && end->isPlaying()) end->stop();
  start->play();
}

// --- the avatar and the head-pitch cap ---------------------------------------------------------

void Player::setAvatar(AvatarBodyPtr body) {
  // Null is ignored, so an avatar can be replaced but not cleared here.
  if (!body) return;
  auto previous = Avatar();
  if (previous == body) return;
  // Taken before setAvatarBody, after which the old body is no longer reachable through the
  // player.
  auto oldHead = previous ? previous->head() : nullptr;
  if (previous && previous->parent().get() == this) removeChild(previous);
  setAvatarBody(*this, body);
  auto newHead = body->head();
  if (!oldHead && newHead) {
    // Also reached when the previous body had no head, so the first head to appear gets a fresh
    // cap.
    installPitchCap(*newHead);
  } else if (oldHead && newHead && oldHead != newHead) {
    for (WatchedField field : {WatchedField::Rotation, WatchedField::LocalRotation}) {
      // Moves more than the cap: watchers that others put on the old head follow too. Installing a
      // fresh cap as well would run it twice.
      for (auto& cb : oldHead->onSetCallbacks(field)) newHead->addOnSet(field, cb);
    }
  }
  // Works on a copy so an observer may add or remove observers; one added now first runs at the
  // next change, and one removed now may still run this time.
  auto observers = avatarObservers_;
  for (const auto& [id, observer] : observers) observer(*this);
}

std::size_t Player::addAvatarObserver(std::function<void(Player&)> observer) {
  avatarObservers_.emplace_back(nextObserver_, std::move(observer));
  // Returns the id just stored and advances past it, so a removed id is not handed out again.
  return nextObserver_++;
}

void Player::removeAvatarObserver(std::size_t id) {
  std::erase_if(avatarObservers_, [id](const auto& o) { return o.first == id; });
}

// 0 is straight down along the player's own axis, 90 degrees is level and 180 is straight up.
double Player::headAngleToDown(const SceneObject& head) const { return angleBetween(head.forward(), down()); }

void Player::installPitchCap(SceneObject& head) {
  // Seeded now because the first write may already flip the head backwards, and capPitch then
  // needs an earlier angle to pick a side.
  cap_->lastAngle = headAngleToDown(head);
  std::weak_ptr<Player> weak = std::static_pointer_cast<Player>(shared_from_this());
  // Takes the head as its argument instead of capturing one, which lets setAvatar hand the same
  // callback to another head.
  auto cap = [weak](SceneObject& h) {
    if (auto self = weak.lock()) self->capPitch(h);
  };
  head.addOnSet(WatchedField::Rotation, cap);
  head.addOnSet(WatchedField::LocalRotation, cap);
}

void Player::capPitch(SceneObject& head) {
  PitchCap& cap = *cap_;
  // The correction below writes LocalRotation, which fires this watcher again; the flag stops that
  // recursion.
  if (cap.busy) return;
  const double a = headAngleToDown(head);
  // Negative when the head faces behind the player, meaning the pitch went past vertical.
  const double d = Vec3::dot(head.forward(), forward());
  cap.busy = true;
  auto pitch = [&](double x) {
    head.setLocalRotation(EulerRotation(x, 0, 0));
    cap.lastAngle = headAngleToDown(head);
  };
  if (d < 0) {
    // Past vertical the angle no longer tells how the head got there, so the last one decides. A
    // head pitched 70 degrees down has angle 20; turned to 110 it again has angle 20 but faces
    // back, and since 20 < 90 it returns to 85 down.
    pitch(cap.lastAngle < std::numbers::pi / 2 ? kPitchLimit : -kPitchLimit);
  } else if (a < 5 * kDegree + 0.001) {
    pitch(kPitchLimit);
  } else if (a > 175 * kDegree) {
    pitch(-kPitchLimit);
  } else {
    cap.lastAngle = a;
  }
  cap.busy = false;
}

// --- the block underneath and the camera's ray ---------------------------------------------------

std::optional<std::optional<VoxelBlock>> Player::BlockUnderneath() const {
  const SceneRay ray(position(), Vec3(0, -1, 0));
  // The player's own box holds the ray's start, so the player is left out, whoever it is.
  auto hit = ray.cast(*world_.root(), CollisionGroups::all(), this);
  // Two levels of optional: the outer is empty when the ray hits nothing, the inner when the hit
  // is more than 0.5 below. The explicit type matters, since std::nullopt would empty the outer
  // one.
  if (!hit) return std::nullopt;
  if (hit->distance > 0.5) return std::optional<VoxelBlock>();
  return hit->block;
}

std::optional<SceneRay> Player::cameraRay() const {
  auto* players = world_.loaded<Players>();
  const PlayerObjectPtr local = players ? players->localPlayer() : nullptr;
  if (!local) return std::nullopt;
  const auto& camera = *world_.mainCamera();
  const Vec3 from = camera.position();
  const Vec3 forward = camera.forward();
  // Normal of the upright plane through the local player that faces the camera. Starting the ray
  // there skips whatever stands between camera and player.
  const Vec3 n = Vec3::cross(local->up(), camera.right());
  const double along = Vec3::dot(forward, n);
  // A forward line parallel to the plane never crosses it: the ray starts at the camera.
  if (std::abs(along) < 1e-9) return SceneRay(from, forward);
  // With the camera at (0, 10, -20) looking along +z and the player at the origin, n is (0, 0, -1)
  // and the quotient -20 / -1 = 20, so the ray starts at (0, 10, 0).
  return SceneRay(from + forward * (Vec3::dot(local->position() - from, n) / along), forward);
}

std::optional<RayImpact> Player::CastRay(const CollisionGroups& filter) const {
  auto ray = cameraRay();
  if (!ray) return std::nullopt;
  // No null checks are needed: cameraRay() gave a ray, so Players is loaded and has a local
  // player.
  auto* players = world_.loaded<Players>();
  return ray->cast(*world_.root(), filter, players->localPlayer().get());
}

std::optional<RayImpact> Player::CastRay(const SceneObject& only) const {
  auto ray = cameraRay();
  if (!ray) return std::nullopt;
  auto* players = world_.loaded<Players>();
  // The local player and everything attached to it are left out, as in the filter version.
  if (&only == players->localPlayer().get() || players->localPlayer()->isAncestorOf(only)) return std::nullopt;
  return ray->castAgainst(only);
}

// --- swings ----------------------------------------------------------------------------------

void Player::swing(const char* animation, const char* hand, const char* arm) {
  auto anims = animations();
  if (!anims) return;
  auto swingAnim = anims->get(animation);
  // Leaves before any group is switched off, so a missing swing doesn't freeze the arm in Walk and
  // Idle.
  if (!swingAnim) return;
  for (const char* name : {"Walk", "Idle"}) {
    if (auto a = anims->get(name)) {
      // Walk and Idle let go of the hand and arm so they don't compete with the swing for them.
      a->setGroupEnabled(hand, false);
      a->setGroupEnabled(arm, false);
    }
  }
  anims->setStanceDirty(true);
  swingAnim->play();
}

void Player::SwingRight() { swing("SwingRight", "RightHand", "RightArm"); }
void Player::SwingLeft() { swing("SwingLeft", "LeftHand", "LeftArm"); }

// --- the module --------------------------------------------------------------------------------

PlayerModule::PlayerModule(World& world) : world_(world) {
  world.require<LocalEvent>();
  world.require<AvatarModule>();
  auto& players = world.require<Players>();
  // Both callbacks capture this, which is why the destructor replaces them with empty ones.
  players.setFactory([this](const PlayerInfo& info) { return build(info); });
  players.setAvatarLoader([this](const PlayerObjectPtr& p) { loadAvatar(p); });
}

PlayerModule::~PlayerModule() {
  if (auto* players = world_.loaded<Players>()) {
    players->setFactory({});
    players->setAvatarLoader({});
  }
}

void PlayerModule::set(std::string_view, const Value&) { throw ScriptError("Player is read-only."); }

PlayerPtr PlayerModule::build(const PlayerInfo& info) {
  auto player = Player::create(world_, info);
  if (info.isLocal && localCamera_) {
    CameraModeConfig config;
    config.camera = world_.mainCamera();
    config.target = SceneObjectPtr(player);
    world_.require<CameraModes>().setThirdPerson(config);
  }
  return player;
}

PlayerPtr PlayerModule::operator()(std::optional<int> playerID, std::optional<std::string> username,
                                   std::optional<std::string> userID, std::optional<bool> isLocal) {
  PlayerInfo info{playerID.value_or(Player::kDefaultID), username.value_or(std::string(Player::kUnknownName)),
                  userID.value_or(std::string(Player::kUnknownName)), isLocal.value_or(false)};
  auto player = build(info);
  // A player built by this call gets its avatar requested here, as build() doesn't load one.
  world_.require<Players>().loadAvatar(player);
  return player;
}

void PlayerModule::loadAvatar(const PlayerObjectPtr& player) {
  if (!player) return;
  const std::string& id = player->userID();
  const bool knownID = !id.empty() && id != Player::kUnknownName;
  // The user ID is preferred; an empty or placeholder one falls back to the username.
  auto body = world_.require<AvatarModule>().get(knownID ? id : player->username());
  std::weak_ptr<PlayerObject> weakPlayer = player;
  std::weak_ptr<AvatarBody> weakBody = body;
  // The body holds this callback, so a strong pointer to the body would keep it alive in a cycle.
  body->didLoad = [this, weakPlayer, weakBody](std::optional<std::string>, const AvatarBodyPtr&) {
    auto p = weakPlayer.lock();
    auto b = weakBody.lock();
    // A later load may have replaced the body meanwhile; its late result is then not announced.
    if (!p || !b || avatarBodyOf(*p) != b) return;
    world_.announce(LocalEvent::Name::AvatarLoaded, {Value(SceneObjectPtr(p))});
  };
  // Attached before setAvatar runs its observers, so they find the new body already under the
  // player.
  player->addChild(body);
  if (auto typed = std::dynamic_pointer_cast<Player>(player)) {
    typed->setAvatar(body);
  } else {
    // Other player types get the same swap without observers or pitch cap; the old body must be
    // read before setAvatarBody replaces it.
    if (auto previous = avatarBodyOf(*player); previous && previous->parent() == player) player->removeChild(previous);
    setAvatarBody(*player, body);
  }
}

}  // namespace oblar
