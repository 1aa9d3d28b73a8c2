/*
 * Moves fields of an object from their current values to targets over a duration, along a chosen
 * curve. Starting an easing only registers an instance; set() then records a field's start and end
 * and makes sure the shared driver is ticking. On each tick the driver advances the registered
 * instances, writes the interpolated fields, then runs onUpdate and, after the last step, onDone.
 * Instances refer to their object weakly, so an easing ends once its object is gone.
 */
#include "core/ease.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/scene_object.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace curves {

double linear(double v) { return v; }
double inSine(double v) { return 1 - std::cos(v * std::numbers::pi / 2); }
double outSine(double v) { return std::sin(v * std::numbers::pi / 2); }
double inOutSine(double v) { return -(std::cos(std::numbers::pi * v) - 1) / 2; }
double inQuad(double v) { return v * v; }
double outQuad(double v) { return 1 - (1 - v) * (1 - v); }
// The halves meet at 0.5: the second gives 1 - 1 / 2 = 0.5, the limit of the first.
double inOutQuad(double v) { return v < 0.5 ? 2 * v * v : 1 - std::pow(2 - 2 * v, 2) / 2; }
double inBack(double v) { return c3 * v * v * v - c1 * v * v; }
double outBack(double v) { return 1 + c3 * std::pow(v - 1, 3) + c1 * std::pow(v - 1, 2); }

double inElastic(double v) {
  // At 0 the power factor is still 2^-10, so the ends are returned directly to make them exact.
  if (v == 0) return 0;
  if (v == 1) return 1;
  return -(std::pow(2, 10 * v - 10) * std::sin((10 * v - 10.75) * c4));
}

double outElastic(double v) {
  if (v == 0) return 0;
  if (v == 1) return 1;
  return std::pow(2, -10 * v) * std::sin((10 * v - 0.75) * c4) + 1;
}

}  // namespace curves

Value interpolateValue(const Value& from, const Value& to, double v) {
  // Values of different kinds cannot be blended, so the result jumps to the target. Progress is
  // not clamped: for numbers from 10 to 20, v = 1.1 gives 21, which lets a curve overshoot.
  if (from.kind() != to.kind()) return to;
  if (auto a = from.asNumber()) return *a + (*to.asNumber() - *a) * v;
  if (auto a = from.asVec3()) return Vec3::lerp(*a, *to.asVec3(), v);
  if (auto a = from.asRotation()) return EulerRotation::lerp(*a, *to.asRotation(), v);
  if (auto a = from.asColor()) return RgbaColor::lerp(*a, *to.asColor(), v);
  return to;
}

namespace {

bool isEasable(Value::Kind kind) {
  using K = Value::Kind;
  return kind == K::Number || kind == K::Vec3 || kind == K::Rotation || kind == K::Color;
}

// A list of exactly three numbers, as a Vec3.
std::optional<Vec3> threeNumbers(const Value& v) {
  auto list = v.asList();
  if (!list || list->items.size() != 3) return std::nullopt;
  auto x = list->items[0].asNumber(), y = list->items[1].asNumber(), z = list->items[2].asNumber();
  if (!x || !y || !z) return std::nullopt;
  return Vec3(*x, *y, *z);
}

// The target as the field's kind, or the mismatch error.
Value matchTarget(const Value& field, const Value& target) {
  // Equal kinds pass even when they cannot be eased; set() refuses those afterwards. A list such
  // as {1, 2, 3} is accepted for a Vec3 or Rotation field.
  if (field.kind() == target.kind()) return target;
  if (auto v = threeNumbers(target)) {
    if (field.kind() == Value::Kind::Vec3) return *v;
    if (field.kind() == Value::Kind::Rotation) return EulerRotation(*v);
  }
  throw ScriptError("ease: can't ease from " + field.kindName() + " to " + target.kindName());
}

}  // namespace

struct EaseInstance::Driver : std::enable_shared_from_this<Driver> {
  explicit Driver(World& w) : world(w), object(SceneObject::create("ease")) {}

  void start();
  void tick(double dt);
  void advance(EaseInstance& instance, FieldAccess& target, double dt);

  World& world;
  std::uint64_t nextID = 1;
  std::map<std::uint64_t, EaseInstancePtr> instances;
  SceneObjectPtr object;
};

void EaseInstance::Driver::start() {
  // An installed tick marks the driver as started, so repeated calls from set() do not attach the
  // object again.
  if (object->tick()) return;
  world.root()->addChild(object);
  // The driver owns the object and the object owns this function, so a strong capture would form a
  // cycle that keeps both alive.
  object->setTick([weak = weak_from_this()](SceneObject&, double dt) {
    if (auto self = weak.lock()) self->tick(dt);
  });
}

void EaseInstance::Driver::tick(double dt) {
  // Callbacks may start or cancel easings: walk a snapshot of the ids.
  std::vector<std::uint64_t> ids;
  ids.reserve(instances.size());
  for (const auto& entry : instances) ids.push_back(entry.first);
  // Ids are looked up again because a callback may have erased them; easings started during this
  // walk wait for the next tick.
  for (auto id : ids) {
    auto it = instances.find(id);
    if (it == instances.end()) continue;
    // This copy keeps the instance alive through advance(), even if a callback cancels it and the
    // map drops its reference.
    EaseInstancePtr instance = it->second;
    auto target = instance->object_.lock();
    if (!target) {
      instances.erase(it);  // the object is gone
      continue;
    }
    advance(*instance, *target, dt);
  }
}

void EaseInstance::Driver::advance(EaseInstance& instance, FieldAccess& target, double dt) {
  instance.dt_ += dt;
  // Written as a negation so that a zero duration ends at once, without a division by zero. With
  // duration 0.5 and steps of 0.2, progress is 0.4, 0.8 and then exactly 1.0.
  const bool last = !(instance.dt_ < instance.duration_);
  const double v = instance.fn_(last ? 1.0 : instance.dt_ / instance.duration_);
  // Index loop: a field write may assign through this instance again.
  for (std::size_t i = 0; i < instance.fields_.size(); ++i) {
    // Name and value are copied out before the write, since a nested set() may replace this entry
    // or grow the vector.
    const std::string name = instance.fields_[i].name;
    const Value value = interpolateValue(instance.fields_[i].from, instance.fields_[i].to, v);
    target.setField(name, value);
  }
  // Runs from a copy, so a callback that replaces onUpdate does not destroy the function being
  // executed.
  if (auto onUpdate = instance.onUpdate) {
    try {
      onUpdate(target);
    } catch (...) {
      if (last) instances.erase(instance.id_);  // never repeat a failed last step
      throw;
    }
  }
  // The instance leaves the map before onDone runs, so an exception there cannot repeat the step.
  // If onUpdate cancelled the easing, erase finds nothing and onDone is skipped.
  if (!last || instances.erase(instance.id_) == 0) return;  // runs on, or cancelled meanwhile
  if (auto onDone = instance.onDone) onDone(target);
}

// The start value is read here, not at the first tick, so the object must be alive and the field
// not nil. All checks come before any change to the instance.
EaseInstance& EaseInstance::set(std::string_view field, const Value& target) {
  auto object = object_.lock();
  std::optional<Value> current = object ? object->getField(field) : std::nullopt;
  if (!current || current->isNil()) throw ScriptError("ease: can't ease from nil field");
  if (target.isNil()) throw ScriptError("ease: can't ease to nil value");
  Value to = matchTarget(*current, target);
  if (!isEasable(current->kind())) throw ScriptError("ease: type not supported");
  Field entry{std::string(field), *current, std::move(to)};
  auto same = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return f.name == field; });
  // Setting a field again replaces its entry, with the present value as the new start; the elapsed
  // time is not reset.
  if (same != fields_.end()) {
    *same = std::move(entry);
  } else {
    fields_.push_back(std::move(entry));
  }
  if (auto driver = driver_.lock()) driver->start();
  return *this;
}

Ease::Ease(World& world) : driver_(std::make_shared<EaseInstance::Driver>(world)) {}

Ease::~Ease() { driver_->object->removeFromParent(); }

// The map keeps the instance alive even if the caller drops the result. Time does not run for it
// until some set() has started the driver.
EaseInstancePtr Ease::start(curves::Curve fn, const std::shared_ptr<FieldAccess>& object, double duration,
                            const EaseConfig& config) {
  const std::uint64_t id = driver_->nextID++;
  EaseInstancePtr instance(new EaseInstance(id, object, duration, fn, driver_));
  instance->onDone = config.onDone;
  instance->onUpdate = config.onUpdate;
  driver_->instances.emplace(id, instance);
  return instance;
}

// Erases without calling onDone and leaves fields at their last written values. Entries whose
// object is gone are swept out as well.
void Ease::cancel(const FieldAccess& object) {
  std::erase_if(driver_->instances, [&](const auto& entry) {
    auto eased = entry.second->object_.lock();
    return !eased || eased.get() == &object;
  });
}

// Defines one Ease method per curve; the shared name selects both the method and the function in
// curves.
#define OBLAR_EASE_CURVE(name)                                                            \
  EaseInstancePtr Ease::name(const std::shared_ptr<FieldAccess>& object, double duration, \
                             const EaseConfig& config) {                                  \
    return start(curves::name, object, duration, config);                                 \
  }
OBLAR_EASE_CURVE(linear)
OBLAR_EASE_CURVE(inSine)
OBLAR_EASE_CURVE(outSine)
OBLAR_EASE_CURVE(inOutSine)
OBLAR_EASE_CURVE(inQuad)
OBLAR_EASE_CURVE(outQuad)
OBLAR_EASE_CURVE(inOutQuad)
OBLAR_EASE_CURVE(inBack)
OBLAR_EASE_CURVE(outBack)
OBLAR_EASE_CURVE(inElastic)
OBLAR_EASE_CURVE(outElastic)
#undef OBLAR_EASE_CURVE

}  // namespace oblar
