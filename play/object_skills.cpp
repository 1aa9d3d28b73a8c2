/*
 * Makes registered objects hop up steps: on each Tick two horizontal rays leave the object along
 * its motion, one near its feet and one 1.5 blocks higher, and a near hit below with free space
 * above sets an upward speed. Registering works out the reach of those rays once, from the
 * collision box and the block height, so a box changed later needs registering again.
 */
#include "play/object_skills.hpp"

#include <algorithm>

#include "platform/map_shape.hpp"
#include "platform/ray.hpp"
#include "platform/world.hpp"

namespace oblar {

ObjectSkills::ObjectSkills(World& world)
    : world_(world), mapGroups_(world.map()->collisionGroups()), mapScale_(world.map()->blockHeight()) {
  tick_ = world.require<LocalEvent>().Listen(LocalEvent::Name::Tick, [this](const Args&) { climb(); });
}

ObjectSkills::~ObjectSkills() {
  // The Tick callback captures this, so it must not outlive the object.
  if (tick_) tick_->Remove();
}

void ObjectSkills::addStepClimbing(const SceneObjectPtr& object) {
  StepClimbingConfig config;
  addStepClimbing(object, config);
}

void ObjectSkills::addStepClimbing(const SceneObjectPtr& object, StepClimbingConfig& config) {
  const auto box = object ? object->collisionBox() : std::nullopt;
  if (!box) {
    world_.console().print("⚠️ can't add step climbing skill if object has no CollisionBox");
    return;
  }
  if (!config.collisionGroups) config.collisionGroups = mapGroups_;
  if (!config.mapScale) config.mapScale = mapScale_;
  if (!config.velocityImpulse) config.velocityImpulse = kDefaultVelocityImpulse;
  Vec3 min = box->min;
  Vec3 max = box->max;
  min.y = 0;
  max.y = 0;
  // With y flattened, a 4 by 4 footprint gives a radius of about 2.83; with blocks 5 high,
  // stepDistance is about 5.33 and the high ray starts 7.5 up.
  config.radius = (max - min).length() * 0.5;
  config.stepDistance = *config.radius + *config.mapScale * 0.5;
  config.stepAndAHalf = Vec3(0, 1.5 * *config.mapScale, 0);

  const SceneObject* key = object.get();
  auto it = std::find_if(stepClimbers_.begin(), stepClimbers_.end(), [key](const Climber& c) { return c.key == key; });
  if (it != stepClimbers_.end()) {
    *it = {key, object, config};
  } else {
    stepClimbers_.push_back({key, object, config});
  }
}

void ObjectSkills::removeStepClimbing(const SceneObject& object) {
  std::erase_if(stepClimbers_, [&object](const Climber& c) { return c.key == &object; });
}

std::optional<StepClimbingConfig> ObjectSkills::stepClimber(const SceneObject& object) const {
  for (const auto& c : stepClimbers_) {
    // The key is a bare address, which a new object may reuse after the climber died; the expired
    // check keeps it from inheriting those settings.
    if (c.key == &object && !c.object.expired()) return c.config;
  }
  return std::nullopt;
}

void ObjectSkills::climb() {
  // Climbers gone elsewhere are dropped; a snapshot lets a velocity watcher add or remove one.
  std::erase_if(stepClimbers_, [](const Climber& c) { return c.object.expired(); });
  const auto climbers = stepClimbers_;
  for (const auto& c : climbers) {
    if (auto object = c.object.lock()) climbOne(*world_.root(), *object, c.config);
  }
}

void ObjectSkills::climbOne(const SceneObject& root, SceneObject& object, const StepClimbingConfig& config) {
  Vec3 d = object.motion();
  d.y = 0;
  const Vec3 position = object.position();
  // The climber's own box never stops its rays.
  const auto low = SceneRay(position + STEP_CLIMBING_BASE_OFFSET, d).cast(root, *config.collisionGroups, &object);
  if (!low || low->distance >= *config.stepDistance) return;
  const auto high = SceneRay(position + *config.stepAndAHalf, d).cast(root, *config.collisionGroups, &object);
  // With a reach of 5.33, a low hit at 4 and a high hit at 5 is a wall, so no climb; a high hit at
  // 9 leaves room.
  if (high && high->distance <= *config.stepDistance) return;
  Vec3 v = object.velocity();
  // Y is replaced, not added to, so repeated Ticks at one step don't build up speed.
  v.y = *config.velocityImpulse;
  object.setVelocity(v);
}

}  // namespace oblar
