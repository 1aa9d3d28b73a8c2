// Explosions: every voxel shape of an object flies apart as a physics copy that leaves the
// scene 5 seconds later. Directions and speeds come from the world's random source.
#pragma once

#include <string_view>

#include "platform/scene_object.hpp"

namespace oblar {

class World;

class Explode {
 public:
  static constexpr std::string_view kName = "explode";
  // Seconds a copy stays in the scene.
  static constexpr double kCopyLife = 5;
  static constexpr double kBounciness = 0.1;

  explicit Explode(World& world) : world_(world) {}

  // Walks the object and its descendants, the object first, depth first; each shape met
  // (its children left out of the copy, the walk meets them) gets a read-only copy under the
  // scene root at the shape's world scale, position and rotation, thrown at 50 to 150 units a
  // second. The sources are left as they are.
  void shapes(const SceneObjectPtr& object);

 private:
  World& world_;
};

}  // namespace oblar
