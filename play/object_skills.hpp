// Step climbing for objects that walk: an object moving against a step (an obstacle at its feet
// with free space 1.5 map blocks higher) is given an upward speed on each Tick.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/localevent.hpp"
#include "platform/scene_object.hpp"

namespace oblar {

class World;

// What a climber climbs with. The caller's table is completed in place: the three settings
// take the defaults they lack, and the module writes the three thresholds of the collision box
// of the object last added with it.
struct StepClimbingConfig {
  // What the rays are cast against; default the map's collision groups.
  std::optional<CollisionGroups> collisionGroups;
  // The height of one map block; default the map's Y scale.
  std::optional<double> mapScale;
  // The upward speed given at a step.
  std::optional<double> velocityImpulse;

  // Half the horizontal diagonal of the collision box.
  std::optional<double> radius;
  // radius + mapScale * 0.5.
  std::optional<double> stepDistance;
  // (0, 1.5 * mapScale, 0).
  std::optional<Vec3> stepAndAHalf;
};

class ObjectSkills {
 public:
  static constexpr std::string_view kName = "object_skills";
  // Where the low ray starts, relative to the object's position.
  static constexpr Vec3 STEP_CLIMBING_BASE_OFFSET{0, 0.1, 0};
  static constexpr double kDefaultVelocityImpulse = 30;

  // Reads the map's collision groups and Y scale once, and listens to Tick for all climbers.
  explicit ObjectSkills(World& world);
  ~ObjectSkills();
  ObjectSkills(const ObjectSkills&) = delete;
  ObjectSkills& operator=(const ObjectSkills&) = delete;

  // Registers the object, or replaces its settings. An object without a collision box is
  // refused with a console warning. Each climber keeps its own copy of the completed settings.
  // The object is held weakly: it climbs as long as someone else keeps it.
  void addStepClimbing(const SceneObjectPtr& object, StepClimbingConfig& config);
  void addStepClimbing(const SceneObjectPtr& object);
  // Unregisters the object; one never added changes nothing.
  void removeStepClimbing(const SceneObject& object);

  // The settings the object climbs with; absent when it is not a climber.
  std::optional<StepClimbingConfig> stepClimber(const SceneObject& object) const;

 private:
  struct Climber {
    const SceneObject* key;
    std::weak_ptr<SceneObject> object;
    StepClimbingConfig config;
  };
  void climb();
  static void climbOne(const SceneObject& root, SceneObject& object, const StepClimbingConfig& config);

  World& world_;
  CollisionGroups mapGroups_;
  double mapScale_;
  std::vector<Climber> stepClimbers_;
  LocalEventListenerPtr tick_;
};

}  // namespace oblar
