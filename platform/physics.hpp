// Physics kinds and the physics settings every scene object carries.
//
// Disabled objects take no part. Triggers are hit by rays but stop nothing: a trigger by its
// collision box, a per-block trigger (a shape) by its blocks. A static per-block shape stops
// dynamic objects with its blocks. Dynamic objects are moved by the integrator
// (physics_integrator.hpp); rays hit them by their collision box.
#pragma once

#include <optional>

#include "platform/group_set.hpp"
#include "platform/values.hpp"

namespace oblar {

enum class PhysicsKind { Disabled, Trigger, TriggerPerBlock, StaticPerBlock, Dynamic };

// True for the kinds that rays test block by block.
inline bool isPerBlock(PhysicsKind k) { return k == PhysicsKind::TriggerPerBlock || k == PhysicsKind::StaticPerBlock; }

struct PhysicsState {
  PhysicsKind kind = PhysicsKind::Disabled;
  CollisionGroups groups;
  CollisionGroups collidesWith;
  std::optional<AxisBox> box;  // in the object's own space
  Vec3 velocity;               // changed by gravity, acceleration and collisions
  Vec3 motion;                 // moves the object as well, untouched by the integrator
  Vec3 acceleration;           // added to gravity
  double mass = 1;
  double friction = 0;
  double bounciness = 0;
  bool onGround = false;
};

}  // namespace oblar
