/*
 * Lets the user turn an object by dragging one of three rings. A press picks the nearest ring and
 * records the position and rotation of the handles and the target; each drag then measures the
 * whole angle since the press and applies it to the recorded rotation. Drags therefore depend on
 * an earlier successful press and do not add up rounding errors.
 */
#include "editor/rotategizmo.hpp"

#include <cmath>
#include <numbers>

#include "editor/polygonbuilder.hpp"
#include "platform/world.hpp"

namespace oblar {

std::shared_ptr<RotateGizmo> RotateGizmo::create(World& world) {
  return std::shared_ptr<RotateGizmo>(new RotateGizmo(world, gizmo::Orientation::Local));
}

RotateGizmo::~RotateGizmo() {
  // The list is empty when the handles were never built.
  for (const auto& o : sceneCompanions()) o->removeFromParent();
}

void RotateGizmo::buildHandles() {
  const double radius[] = {0, 7, 6.9, 6.8};
  const double quarter = std::numbers::pi / 2;
  // Outlines are built in the XY plane, so the X and Y rings need a quarter turn to stand across
  // their axes. Index 0 is a filler, as axes count from 1.
  const EulerRotation turn[] = {{}, {0, quarter, 0}, {quarter, 0, 0}, {0, 0, 0}};
  auto& builder = world_.require<PolygonBuilder>();
  for (int axis = gizmo::X; axis <= gizmo::Z; ++axis) {
    auto ring = builder.create({kRingSides, gizmo::axisColor(axis), radius[axis], 1});
    ring->setLocalRotation(turn[axis]);
    gizmoObject->addChild(ring);
    handles[axis] = std::make_shared<GizmoHandle>(axis, ring, gizmoObject);
  }
  rootCopy = SceneObject::create("GizmoRootAtPress");
  targetCopy = SceneObject::create("GizmoTargetAtPress");
}

std::vector<SceneObjectPtr> RotateGizmo::sceneCompanions() const {
  if (!rootCopy) return {};
  return {rootCopy, targetCopy};
}

void RotateGizmo::hideAndTurn(GizmoHandle& handle, double d) {
  handle.object->setHidden(std::fabs(d) <= 0.04);
}

Vec3 RotateGizmo::copyAxis(int axis) const {
  return axis == gizmo::X ? targetCopy->right() : axis == gizmo::Y ? targetCopy->up() : targetCopy->forward();
}

bool RotateGizmo::down(const PointerInput& event) {
  if (!object_ || !initialised()) return false;
  const SceneRay ray(event.ray.origin, event.ray.direction);
  std::optional<RayImpact> nearest;
  std::shared_ptr<GizmoHandle> ring;
  for (int axis = gizmo::X; axis <= gizmo::Z; ++axis) {
    for (const auto& side : handles[axis]->object->children()) {
      auto hit = ray.castAgainst(*side);
      if (hit && (!nearest || hit->distance < nearest->distance)) {
        nearest = hit;
        ring = handles[axis];
      }
    }
  }
  if (!nearest) return false;
  selectedHandle = ring;
  const Vec3 impact = ray.origin + ray.direction.normalized() * nearest->distance;
  rootCopy->setPosition(gizmoObject->position());
  rootCopy->setRotation(gizmoObject->worldQuaternion());
  targetCopy->setPosition(object_->position());
  targetCopy->setRotation(object_->worldQuaternion());
  // Kept in the root copy's space, so a drag can rebuild the starting arm from that copy.
  impactLocal = rootCopy->worldToLocal(impact);
  const int axis = ring->axis;
  // The two directions other than the held axis span the plane, so its normal runs along that
  // axis.
  if (axis == gizmo::X) p.emplace(impact, targetCopy->forward(), targetCopy->up());
  if (axis == gizmo::Y) p.emplace(impact, targetCopy->right(), targetCopy->forward());
  if (axis == gizmo::Z) p.emplace(impact, targetCopy->right(), targetCopy->up());
  return true;
}

bool RotateGizmo::drag(const PointerInput& event) {
  if (!object_ || !selectedHandle || !p) return false;
  auto h = p->hit(SceneRay(event.ray.origin, event.ray.direction));
  if (!h) return false;
  Vec3 axis = copyAxis(selectedHandle->axis);
  // Turning the axis round also negates the angle, so without snapping the result is the same.
  // With snapping it decides which way the floor goes: at a step of 0.5, 0.7 becomes 0.5 but -0.7
  // becomes -1.
  if (Vec3::dot(world_.mainCamera()->forward(), axis) < 0) axis = -axis;
  const Vec3 centre = rootCopy->position();
  const Vec3 a = rootCopy->localToWorld(impactLocal) - centre;
  const Vec3 b = *h - centre;
  double angle = std::atan2(Vec3::dot(axis, Vec3::cross(a, b)), Vec3::dot(a, b));
  if (snap > 0) angle = std::floor(angle / snap) * snap;
  object_->setRotation(Quaternion::axisAngle(axis, angle) * targetCopy->worldQuaternion());
  if (auto cb = onDrag) cb(object_->rotation());
  return true;
}

}  // namespace oblar
