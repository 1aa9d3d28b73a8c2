// The kinematic integrator: gravity and box-against-block collision for dynamic objects.
//
// Each step, for every dynamic object in the scene: velocity += (gravity + acceleration) x dt;
// the object moves by (velocity + motion) x dt, along Y, then X, then Z, each move swept
// against the blocks of the static per-block shapes whose collision groups meet the object's
// collides-with groups. A blocked move stops at the contact (a small gap is kept; a box that
// starts less than that gap inside a block is put back out to it, so rounding never lets a
// box sink through the ground) and sets that velocity component to minus itself times the
// larger bounciness of the two (a bounce slower than |gravity| x dt stops); a blocked
// downward move puts the object on the ground, where its horizontal velocity loses (mean
// friction of both) x |gravity| x dt of speed.
// Collision boxes are taken in the object's space scaled by its world scale, without its
// rotation. Mass and visibility do not enter this model. Nothing is climbed: a step stops a
// box like a wall.
#pragma once

#include "platform/values.hpp"

namespace oblar {

class SceneObject;

class PhysicsIntegrator {
 public:
  // World units per second squared.
  Vec3 gravity{0, -250, 0};
  // The gap kept between a stopped box and a block, in world units.
  static constexpr double kContactGap = 1e-4;

  void step(SceneObject& root, double dt) const;
};

}  // namespace oblar
