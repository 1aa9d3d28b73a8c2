// Receiving: every value of a message is checked before any is applied, a message a peer may
// not send is dropped, and nothing a peer sends makes the listener fail.
#include <cmath>
#include <exception>

#include "play/multi.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const EulerRotation& r) { return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z); }

enum class Expect { Action, Text, Vector, Rotation, Number };

struct WireKey {
  std::string_view key;
  Expect expect;
};

constexpr WireKey kChecked[] = {
    {"a", Expect::Action},     {"on", Expect::Text},      {"pa", Expect::Text},      {"p", Expect::Vector},
    {"m", Expect::Vector},     {"v", Expect::Vector},     {"r", Expect::Rotation},   {"lr", Expect::Rotation},
    {"rx", Expect::Number},    {"ry", Expect::Number},    {"rz", Expect::Number},    {"lrx", Expect::Number},
    {"lry", Expect::Number},   {"lrz", Expect::Number},
};

bool good(const Value& v, Expect expect) {
  switch (expect) {
    case Expect::Action: {
      auto n = v.asNumber();
      return n && (*n == 1 || *n == 2);
    }
    case Expect::Text: return v.isText() && v.asText()->size() <= Multi::kMaxWireText;
    case Expect::Vector: return v.asVec3() && finite(*v.asVec3());
    case Expect::Rotation: return v.asRotation() && finite(*v.asRotation());
    case Expect::Number: return v.asNumber() && std::isfinite(*v.asNumber());
  }
  return false;
}

const Value* find(const EventFields& fields, std::string_view key) {
  auto it = fields.find(key);
  return it == fields.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<std::string_view> Multi::badKey(const EventFields& fields) {
  for (const auto& [key, expect] : kChecked) {
    const Value* v = find(fields, key);
    if (v && !good(*v, expect)) return key;
  }
  const Value* a = find(fields, "a");
  if (!a) return "a";
  if (*a->asNumber() == 1 && !find(fields, "on")) return "on";
  if (*a->asNumber() == 2 && !find(fields, "pa")) return "pa";
  return std::nullopt;
}

void Multi::onEvent(const Value& arg) {
  auto event = arg.asObjectOf<WorldEvent>();
  if (!event) return;
  // Whatever a peer sends, this listener must not fail: the bus would switch it off.
  try {
    receiveEvent(*event);
  } catch (const std::exception& e) {
    world_.console().print(std::string("❌ multi: ") + e.what());
  }
}

void Multi::receiveEvent(const WorldEvent& event) {
  const auto& fields = event.fields();
  const Value* mt = find(fields, "mt");
  if (!mt || !mt->isTrue()) return;
  // The network names the sender; a message from nobody is nobody's to apply.
  const auto& sender = event.sender();
  if (!sender) return;
  if (auto bad = badKey(fields)) return warn(*sender, *bad, "bad value");
  if (*find(fields, "a")->asNumber() == 1) {
    applySync(event, sender);
  } else {
    applyAction(event, sender);
  }
}

void Multi::warn(const PlayerObject& sender, std::string_view key, std::string_view why) {
  if (!warned_.emplace(sender.id(), std::string(key)).second) return;
  world_.console().print("⚠️ multi: dropped a message from player " + std::to_string(sender.id()) + " (" +
                         std::string(why) + " for \"" + std::string(key) + "\")");
}

void Multi::applySync(const WorldEvent& event, const PlayerObjectPtr& sender) {
  const auto& fields = event.fields();
  const std::string& name = *find(fields, "on")->asText();
  // A player's channels are that player's alone, linked here or not.
  if (auto id = channelOwner(name); id && *id != sender->id()) return warn(*sender, "on", "not the owner");
  auto it = linked_.find(name);
  if (it == linked_.end()) {
    world_.console().print(shownName(name) + " NOT FOUND");
    return;
  }
  Linked& linked = it->second;
  if (linked.owner && *linked.owner != sender->id()) return warn(*sender, "on", "not the owner");
  SceneObject& object = *linked.object;
  auto* state = linkedStateOf(object);
  auto box = state ? state->parentBox.lock() : nullptr;
  if (!box) return;
  linked.owner = sender->id();
  state->dt = 0;

  auto vec = [&](std::string_view key) {
    const Value* v = find(fields, key);
    return v ? *v->asVec3() : Vec3();
  };
  if (const Value* p = find(fields, "p")) {
    state->delta = object.position() - *p->asVec3();
    box->setPosition(*p->asVec3());
  }
  box->setMotion(vec("m"));
  box->setVelocity(vec("v"));

  // A rotation group: the box turns at once, the object keeps its world rotation, so its
  // local rotation holds what is left to glide.
  auto turn = [&](std::string_view whole, std::string_view kx, std::string_view ky, std::string_view kz, bool world) {
    const Value* r = find(fields, whole);
    const Value* x = find(fields, kx);
    const Value* y = find(fields, ky);
    const Value* z = find(fields, kz);
    if (!r && !x && !y && !z) return false;
    const Quaternion kept = object.worldQuaternion();
    EulerRotation target = r ? *r->asRotation() : (world ? box->rotation() : box->localRotation());
    if (x) target.x = *x->asNumber();
    if (y) target.y = *y->asNumber();
    if (z) target.z = *z->asNumber();
    if (world) {
      box->setRotation(target);
    } else {
      box->setLocalRotation(target);
    }
    object.setRotation(kept);
    state->localRotStart = object.localQuaternion();
    return true;
  };
  if (!turn("r", "rx", "ry", "rz", true)) turn("lr", "lrx", "lry", "lrz", false);

  // An animated object (a player's walk) follows the sender's motion.
  object.setMotion(vec("m"));
}

void Multi::applyAction(const WorldEvent& event, const PlayerObjectPtr& sender) {
  const auto& fields = event.fields();
  auto it = actions_.find(*find(fields, "pa")->asText());
  if (it == actions_.end()) return;
  auto callback = it->second;
  const Value* pu = find(fields, "pu");
  const Value data = pu ? *pu : Value();
  world_.runGuarded([&] { callback(sender, data); });
}

}  // namespace oblar
