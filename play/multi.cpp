/*
 * Sends the fields of synced objects as world events and glides linked objects towards the boxes
 * that hold them. `sync` and `link` fill two tables by name; each tick first sends the synced
 * records that are due, then moves the linked objects whose smoothing runs. A field watcher only
 * marks its record as changed, and the sending is left to the tick, which also compares the
 * triggers that cannot be watched. The constructor's listeners drive all this, and the destructor
 * takes them off again.
 */
#include "play/multi.hpp"

#include <array>
#include <cmath>

#include "platform/script.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

struct PathKey {
  std::string_view path;
  std::string_view key;
};

// `sync` refuses a path that is not in this table. Single axes have their own keys, so a
// configuration can send just one angle.
constexpr std::array<PathKey, 11> kPathKeys = {{
    {"Position", "p"},
    {"Rotation", "r"},
    {"Rotation.X", "rx"},
    {"Rotation.Y", "ry"},
    {"Rotation.Z", "rz"},
    {"LocalRotation", "lr"},
    {"LocalRotation.X", "lrx"},
    {"LocalRotation.Y", "lry"},
    {"LocalRotation.Z", "lrz"},
    {"Motion", "m"},
    {"Velocity", "v"},
}};

const std::vector<std::string> kDefaultKeys = {"Rotation", "Motion", "Position", "Velocity"};
constexpr std::array<std::string_view, 4> kDefaultTriggers = {"Motion", "Rotation", "Velocity", "Position"};

// The fields whose writes can be watched.
std::optional<WatchedField> watchable(std::string_view field) {
  // LocalPosition can be watched but has no wire key, so it works as a trigger and not as a key.
  // Axis paths such as "Rotation.X" are absent here and get compared in `sendDue`.
  if (field == "Position") return WatchedField::Position;
  if (field == "LocalPosition") return WatchedField::LocalPosition;
  if (field == "Rotation") return WatchedField::Rotation;
  if (field == "LocalRotation") return WatchedField::LocalRotation;
  if (field == "Velocity") return WatchedField::Velocity;
  if (field == "Motion") return WatchedField::Motion;
  return std::nullopt;
}

// A field the object lacks reads as nil, which `send` leaves out of the message.
Value fieldOf(const SceneObject& object, std::string_view path) { return object.getField(path).value_or(Value()); }

}  // namespace

Multi::Multi(World& world) : world_(world), network_(world.require<Network>()) {
  auto& bus = world.require<LocalEvent>();
  using N = LocalEvent::Name;
  listeners_.push_back(bus.Listen(N::Tick, [this](const Args& a) { onTick(a.empty() ? 0 : a[0].asNumber().value_or(0)); }));
  listeners_.push_back(bus.Listen(N::OnPlayerJoin, [this](const Args& a) { onJoin(a.empty() ? Value() : a[0]); }));
  listeners_.push_back(bus.Listen(N::OnPlayerLeave, [this](const Args& a) { onLeave(a.empty() ? Value() : a[0]); }));
  listeners_.push_back(bus.Listen(N::DidReceiveEvent, [this](const Args& a) { onEvent(a.empty() ? Value() : a[0]); }));
  listeners_.push_back(bus.Listen(N::AvatarLoaded, [this](const Args& a) { onAvatarLoaded(a.empty() ? Value() : a[0]); }));
}

Multi::~Multi() {
  // The listeners capture `this`, so they must be gone before the members are destroyed.
  for (auto& l : listeners_) l->Remove();
  for (auto& [name, record] : synced_) removeWatchers(*record);
}

std::optional<std::string_view> Multi::wireKey(std::string_view path) {
  for (const auto& pk : kPathKeys) {
    if (pk.path == path) return pk.key;
  }
  return std::nullopt;
}

std::optional<int> Multi::channelOwner(std::string_view name) {
  std::string_view digits;
  if (name.starts_with("ph_")) {
    digits = name.substr(3);
  } else if (name.starts_with("p_")) {
    digits = name.substr(2);
  } else {
    return std::nullopt;
  }
  // The decimal form of an ID: digits only, no leading zero, within an int.
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  // Nine digits reach 999999999 at most, so the sum fits a 32-bit int. "ph_42" runs through 0, 4
  // and 42; "p_0" gives 0, while "p_07" was turned away above.
  int id = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  return id;
}

std::string Multi::shownName(std::string_view name) {
  if (name.size() > kMaxShownName) {
    // `name[cut]` is the first byte left out. With a three-byte character at bytes 62 to 64, the
    // cut steps back from 64 to its lead byte at 62, and 62 bytes stay.
    std::size_t cut = kMaxShownName;
    // Never cut inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) {
      out += '?';
    } else if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      out += '?';  // a C1 control character
      // Skips the second byte of the pair, so the two bytes give a single "?".
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

LinkedState* Multi::linkedStateOf(const SceneObject& object) { return object.extension<LinkedState>(); }

// The pointer is good only until the name is synced again or unlinked.
const SyncedObject* Multi::synced(std::string_view name) const {
  auto it = synced_.find(name);
  return it == synced_.end() ? nullptr : it->second.get();
}

SceneObjectPtr Multi::linked(std::string_view name) const {
  auto it = linked_.find(name);
  return it == linked_.end() ? nullptr : it->second.object;
}

// --- sync, link, unlink --------------------------------------------------------------------

void Multi::sync(const SceneObjectPtr& object, const std::string& name, const SyncConfigPtr& given) {
  if (!object) throw ScriptError("multi.sync, object is required");
  auto config = given ? given : std::make_shared<SyncConfig>();
  const auto& keys = config->keys ? *config->keys : kDefaultKeys;
  // The keys are resolved into a local list first, so a throw leaves the configuration, the object
  // and the table untouched.
  std::vector<std::string> eventKeys;
  for (const auto& path : keys) {
    auto key = wireKey(path);
    if (!key) throw ScriptError("multi.sync, unsupported Object field: " + path);
    eventKeys.emplace_back(*key);
  }
  if (!config->keys) config->keys = kDefaultKeys;
  config->eventKeys = std::move(eventKeys);
  if (!config->triggers) {
    std::vector<std::string> triggers;
    for (auto field : kDefaultTriggers) {
      const auto kind = fieldOf(*object, field).kind();
      if (kind == Value::Kind::Vec3 || kind == Value::Kind::Rotation) triggers.emplace_back(field);
    }
    config->triggers = std::move(triggers);
  }
  if (!config->targets) config->targets = Recipients::others();

  auto record = std::make_shared<SyncedObject>();
  record->name = name;
  record->object = object;
  record->config = config;
  // The record holds the object and the object holds the callback, so a strong capture would close
  // a cycle that keeps both alive.
  std::weak_ptr<SyncedObject> weak = record;
  for (const auto& trigger : *config->triggers) {
    auto field = watchable(trigger);
    config->notifying[trigger] = field.has_value();
    if (!field) continue;
    auto id = object->addOnSet(*field, [weak](SceneObject&) {
      if (auto r = weak.lock()) r->onSetTriggered = true;
    });
    record->watchers.emplace_back(*field, id);
  }
  // The old watchers are removed by their own ids, so the ones just added stay even when the same
  // object is synced again.
  if (auto it = synced_.find(name); it != synced_.end()) removeWatchers(*it->second);
  // A new record has `sentAt` 0, far behind the wall clock, so the next tick sends it without
  // waiting for a change.
  synced_[name] = std::move(record);
}

void Multi::removeWatchers(SyncedObject& record) {
  for (auto [field, id] : record.watchers) record.object->removeOnSet(field, id);
  record.watchers.clear();
}

void Multi::link(const SceneObjectPtr& object, const std::string& name, const PlayerObjectPtr& owner) {
  if (!object) throw ScriptError("multi.link, object is required");
  auto box = SceneObject::create();
  box->setPhysicsKind(object->physicsKind());
  if (object->physicsKind() != PhysicsKind::Disabled) {
    if (auto cb = object->collisionBox()) {
      // The box itself is not scaled, so the object's scale goes into the bounds: a maximum of 10
      // at scale 0.5 becomes 5.
      const double s = object->localScale().x;
      box->setCollisionBox(AxisBox{cb->min * s, cb->max * s});
    }
    box->setCollisionGroups(object->collisionGroups());
    box->setCollidesWithGroups(object->collidesWithGroups());
    box->setBounciness(object->bounciness());
    box->setFriction(object->friction());
  }
  auto parent = object->parent();
  if (!parent) parent = world_.root();
  parent->addChild(box);
  // The box takes over the object's local pose before that pose is zeroed below; in the other
  // order the place would be lost.
  box->setLocalPosition(object->localPosition());
  box->setLocalRotation(object->localQuaternion());

  // From here on the box alone takes part in physics, and the object only follows it as its child.
  object->setPhysicsKind(PhysicsKind::Disabled);
  object->setCollisionGroups({});
  object->setCollidesWithGroups({});
  box->addChild(object);
  // Zero offset and rotation inside the box are the rest pose to which `smooth` brings the object
  // back.
  object->setLocalPosition(Vec3());
  object->setLocalRotation(EulerRotation());

  object->emplaceExtension<LinkedState>().parentBox = box;
  // An ID in the name outranks the argument: "p_7" belongs to player 7 whoever is passed as owner.
  std::optional<int> ownerID = channelOwner(name);
  if (!ownerID && owner) ownerID = owner->id();
  linked_[name] = {object, ownerID};
}

void Multi::unlink(std::string_view name) {
  // `smooth` visits only objects in this table, so a glide under way for this name stops where it
  // is.
  if (auto it = linked_.find(name); it != linked_.end()) linked_.erase(it);
  if (auto it = synced_.find(name); it != synced_.end()) {
    removeWatchers(*it->second);
    synced_.erase(it);
  }
}

void Multi::forceSync(std::string_view name) {
  if (auto it = synced_.find(name); it != synced_.end()) {
    send(*it->second, world_.platform().wallClock().nowMs());
    return;
  }
  // Reached only for a name that is not synced. The box's state is sent, not the object's, since
  // the object may still be gliding.
  auto it = linked_.find(name);
  if (it == linked_.end()) return;
  auto* state = linkedStateOf(*it->second.object);
  auto box = state ? state->parentBox.lock() : nullptr;
  if (!box) return;
  EventFields fields{{"mt", true}, {"a", 1}, {"on", std::string(name)}};
  fields["p"] = box->position();
  fields["m"] = box->motion();
  fields["v"] = box->velocity();
  network_.send(fields, Recipients::all());
}

// --- actions, deprecations ---------------------------------------------------------------

void Multi::action(const std::string& name, const Value& data) {
  EventFields fields{{"mt", true}, {"a", 2}, {"pa", name}};
  // Nil data leaves the key out of the message altogether.
  if (!data.isNil()) fields["pu"] = data;
  network_.send(fields, Recipients::others());
}

void Multi::onAction(const std::string& name, ActionCallback callback) {
  if (callback) {
    actions_[name] = std::move(callback);
  } else {
    // An empty callback unregisters the name, so the table holds only callbacks that can be
    // called.
    actions_.erase(name);
  }
}

void Multi::deprecated(std::string_view name, int index) {
  // `exchange` sets the flag and returns its old value, so a second call ends here. The index must
  // be 0 to 3, the bounds of the flag array.
  if (std::exchange(deprecatedShown_[index], true)) return;
  world_.console().print("⚠️ multi." + std::string(name) + " is deprecated, no need to call it anymore!");
}

// --- sending and smoothing ---------------------------------------------------------------

void Multi::onTick(double dt) {
  sendDue(world_.platform().wallClock().nowMs());
  smooth(dt);
}

void Multi::sendDue(std::int64_t t) {
  // A send may run watchers or scripts that sync or unlink: walk a snapshot.
  std::vector<std::shared_ptr<SyncedObject>> records;
  records.reserve(synced_.size());
  for (const auto& [name, record] : synced_) records.push_back(record);
  for (const auto& r : records) {
    // A change made during the wait is not lost, as its mark stays set. After a triggered send at
    // 1000, a write at 1030 is still held at 1066 and goes out on a tick at 1067.
    if (t - r->triggeredAt <= SYNC_DELAY_TRIGGER) continue;
    bool triggered = false;
    if (r->onSetTriggered) {
      r->onSetTriggered = false;
      triggered = true;
    } else {
      for (const auto& trigger : *r->config->triggers) {
        // Watched triggers report through the flag above, so only the others are compared with
        // their value at the last send. A missing previous value counts as a change.
        if (r->config->notifying[trigger]) continue;
        auto it = r->prev.find(trigger);
        if (it == r->prev.end() || !(it->second == fieldOf(*r->object, trigger))) {
          triggered = true;
          break;
        }
      }
    }
    if (triggered) r->triggeredAt = t;
    // Any send restarts this interval, triggered or not. An unchanged record sent at 1000 is still
    // skipped at 6000 and sent again from 6001.
    if (!triggered && t - r->sentAt <= SYNC_DELAY_FORCED) continue;
    send(*r, t);
  }
}

void Multi::send(SyncedObject& r, std::int64_t t) {
  r.sentAt = t;
  EventFields fields{{"mt", true}, {"a", 1}, {"on", r.name}};
  const auto& keys = *r.config->keys;
  // The caller may still hold the configuration and alter its keys, so the walk ends with the
  // shorter of the two lists.
  for (std::size_t i = 0; i < keys.size() && i < r.config->eventKeys.size(); ++i) {
    auto v = fieldOf(*r.object, keys[i]);
    if (!v.isNil()) fields[r.config->eventKeys[i]] = std::move(v);
  }
  network_.send(fields, *r.config->targets);
  // Recorded after forced sends too, so the next comparison starts from the latest message.
  for (const auto& trigger : *r.config->triggers) r.prev[trigger] = fieldOf(*r.object, trigger);
}

void Multi::smooth(double dt) {
  const double msDT = std::floor(dt * 1000);
  // Position writes run watchers, which may link or unlink: walk a snapshot.
  std::vector<SceneObjectPtr> objects;
  objects.reserve(linked_.size());
  for (const auto& [name, linked] : linked_) objects.push_back(linked.object);
  for (const auto& object : objects) {
    auto* s = linkedStateOf(*object);
    if (!s || !s->dt || *s->dt >= SMOOTH_TIME) continue;
    auto box = s->parentBox.lock();
    // Capping at SMOOTH_TIME makes the last step exactly 1. Ticks of 16 ms give 0.2, 0.4, 0.6, 0.8
    // and 1.
    s->dt = std::min<double>(*s->dt + msDT, SMOOTH_TIME);
    const double p = *s->dt / SMOOTH_TIME;
    const bool done = p >= 1;
    if (s->delta && box) {
      if (done) {
        object->setLocalPosition(Vec3());
      } else {
        // The offset shrinks around the box's present position, so the object keeps up with a
        // moving box. An offset of 10 is down to 8 at 0.2.
        object->setPosition(box->position() + *s->delta * (1 - p));
      }
    }
    if (s->localRotStart) {
      if (done) {
        object->setLocalRotation(EulerRotation());
      } else {
        // Turns from the rotation at reception towards none, the box's own orientation.
        object->setLocalRotation(Quaternion::slerp(*s->localRotStart, Quaternion(), p));
      }
    }
    if (done) {
      // Without `dt` the object is passed over until smoothing is started again.
      s->dt.reset();
      s->delta.reset();
      s->localRotStart.reset();
    }
  }
}

}  // namespace oblar
