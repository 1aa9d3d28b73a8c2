/*
 * Moves the dynamic objects of a scene by one time step and stops them at solid blocks. A step
 * walks the tree once to gather bodies and block shapes, then takes one body after another: it
 * derives the velocity, sweeps the box axis by axis, and writes position and velocity back at the
 * end. Sweeps run in each shape's block coordinates, where a block is a unit cube; a hit time is a
 * fraction of the move, so it holds in world space unconverted.
 */
#include "platform/physics_integrator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/voxel_shape.hpp"

namespace oblar {

namespace {

double& at(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
double at(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

struct Collider {
  std::shared_ptr<VoxelShape> shape;
  Affine toBlocks;  // world -> block coordinates
};

struct Scene {
  std::vector<SceneObjectPtr> bodies;
  std::vector<Collider> colliders;

  void collect(const SceneObjectPtr& o) {
    if (o->physicsKind() == PhysicsKind::Dynamic) bodies.push_back(o);
    if (o->physicsKind() == PhysicsKind::StaticPerBlock) {
      auto shape = std::dynamic_pointer_cast<VoxelShape>(o);
      auto inverse = o->worldTransform().inverse();
      if (shape && inverse && shape->blockCount() > 0) {
        Affine toBlocks = *inverse;
        toBlocks.t = toBlocks.t + shape->pivot();
        colliders.push_back({shape, toBlocks});
      }
    }
    for (const auto& c : o->children()) collect(c);
  }
};

// Time of impact (0..1) of box b moving by d against the unit cube at c; absent when it does
// not meet it on the way or starts inside it. A box that starts less than `-earliest` of the
// move inside the cube (rounding, not a real overlap) touches it at that negative time.
std::optional<double> sweepCube(const AxisBox& b, const Vec3& d, const BlockCoords& c, double earliest) {
  const Vec3 lo = c.toVec3(), hi = lo + Vec3::one();
  double enter = -std::numeric_limits<double>::infinity();
  double exit = std::numeric_limits<double>::infinity();
  for (int a = 0; a < 3; ++a) {
    const double da = at(d, a);
    if (da == 0) {
      // Without movement on this axis the extents must overlap for a hit; merely touching does not
      // count, so a box can slide along a wall.
      if (!(at(b.min, a) < at(hi, a) && at(b.max, a) > at(lo, a))) return std::nullopt;
      continue;
    }
    // t1 is when the leading face reaches the cube, t2 when the trailing face leaves it: box 0 to
    // 1, cube 3 to 4, moving by 4, gives 0.5 and 1.
    double t1 = (da > 0 ? at(lo, a) - at(b.max, a) : at(hi, a) - at(b.min, a)) / da;
    double t2 = (da > 0 ? at(hi, a) - at(b.min, a) : at(lo, a) - at(b.max, a)) / da;
    enter = std::max(enter, t1);
    exit = std::min(exit, t2);
  }
  if (enter >= exit || enter < earliest || enter > 1) return std::nullopt;
  return enter;
}

struct SweepHit {
  double time = 1;
  const VoxelShape* shape = nullptr;
};

// The earliest contact of the world box moving by `move` among the colliders.
SweepHit sweep(const AxisBox& worldBox, const Vec3& move, const std::vector<Collider>& colliders,
               const SceneObject& body) {
  SweepHit best;
  // Turns the gap into a fraction of the move: for a move of 0.5 it is -0.0002. The caller skips
  // zero moves, so the length is not zero.
  const double earliest = -PhysicsIntegrator::kContactGap / move.length();
  for (const auto& col : colliders) {
    if (!col.shape->collisionGroups().intersects(body.collidesWithGroups())) continue;
    // An object's own descendants travel with it, so they must not block it.
    if (body.isAncestorOf(*col.shape)) continue;
    const AxisBox b = transformBox(col.toBlocks, worldBox);
    const Vec3 d = col.toBlocks.linear(move);
    const AxisBox shapeBox = col.shape->blockBox();
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      const double from = std::min(at(b.min, a), at(b.min, a) + at(d, a));
      const double to = std::max(at(b.max, a), at(b.max, a) + at(d, a));
      // Limits the search to blocks between the start and end of the move: a span of 1.2 to 2.5
      // gives blocks 1 and 2, since the upper bound is excluded.
      lo[a] = int(std::max(std::floor(from), at(shapeBox.min, a)));
      hi[a] = int(std::min(std::ceil(to), at(shapeBox.max, a)));
    }
    for (int x = lo[0]; x < hi[0]; ++x) {
      for (int y = lo[1]; y < hi[1]; ++y) {
        for (int z = lo[2]; z < hi[2]; ++z) {
          if (col.shape->paletteIndexAt({x, y, z}) == 0) continue;
          auto t = sweepCube(b, d, {x, y, z}, earliest);
          if (t && *t < best.time) best = {*t, col.shape.get()};
        }
      }
    }
  }
  return best;
}

AxisBox bodyBox(const SceneObject& body, const AxisBox& local) {
  const Vec3 p = body.position(), s = body.lossyScale();
  const Vec3 a = p + local.min * s, b = p + local.max * s;
  return {{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
          {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
}

}  // namespace

void PhysicsIntegrator::step(SceneObject& root, double dt) const {
  if (!(dt > 0)) return;
  Scene scene;
  scene.collect(root.shared_from_this());
  const double g = gravity.length();
  for (const auto& body : scene.bodies) {
    PhysicsState& st = body->physics_;
    st.onGround = false;
    Vec3 v = st.velocity + (gravity + st.acceleration) * dt;
    const Vec3 wanted = (v + st.motion) * dt;
    const Vec3 start = body->position();
    Vec3 moved;
    auto local = body->collisionBox();
    double groundFriction = 0;
    // Y goes first, so X and Z are swept from the height reached; `moved` carries each axis's
    // result into the next box.
    for (int axis : {1, 0, 2}) {
      const double d = at(wanted, axis);
      if (d == 0) continue;
      if (!local) {
        at(moved, axis) = d;
        continue;
      }
      AxisBox box = bodyBox(*body, *local);
      box.min += moved;
      box.max += moved;
      Vec3 move;
      at(move, axis) = d;
      SweepHit hit = sweep(box, move, scene.colliders, *body);
      if (!hit.shape) {
        at(moved, axis) += d;
        continue;
      }
      // A hit halfway through a move of -4 leaves 2 - 0.0001 = 1.9999 downwards; a negative time
      // makes the reach negative, which turns the move upwards, out of the block.
      const double reach = hit.time * std::fabs(d) - kContactGap;
      // A box that started a rounding error inside is put back out at the gap.
      if (reach > 1e-12 || hit.time < 0) at(moved, axis) += (d > 0 ? reach : -reach);
      // A bounce slower than one frame of gravity dies out, so a resting body stays at rest.
      const double bounced = -at(v, axis) * std::max(st.bounciness, hit.shape->bounciness());
      // With gravity 250 and dt 0.016 the limit is 4: a fall at 100 with bounciness 0.5 leaves at
      // 50, while one at 6 stops.
      at(v, axis) = std::fabs(bounced) > g * dt ? bounced : 0;
      if (axis == 1 && d < 0) {
        st.onGround = true;
        groundFriction = hit.shape->friction();
      }
    }
    if (st.onGround && g > 0) {
      const double mu = (st.friction + groundFriction) / 2;
      const Vec3 flat{v.x, 0, v.z};
      const double speed = flat.length();
      // Frictions of 0.2 and 0.6 give 0.4 x 250 x 0.016 = 1.6, so a speed of 5 drops to 3.4; the
      // clamp at zero keeps friction from reversing the motion.
      const double slowed = std::max(0.0, speed - mu * g * dt);
      if (speed > 0) {
        v.x *= slowed / speed;
        v.z *= slowed / speed;
      }
    }
    if (moved != Vec3::zero()) body->setPosition(start + moved);
    if (v != st.velocity) body->setVelocity(v);
  }
}

}  // namespace oblar
