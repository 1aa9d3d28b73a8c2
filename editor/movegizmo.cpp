/*
 * Builds a bar for each axis and turns pointer movement since the press into a new target
 * position, snapped along the held bar in world or target space.
 */
#include "editor/movegizmo.hpp"

#include <cmath>

namespace oblar {

std::shared_ptr<MoveGizmo> MoveGizmo::create(World& world) {
  return std::shared_ptr<MoveGizmo>(new MoveGizmo(world, gizmo::Orientation::World));
}

void MoveGizmo::buildHandles() {
  for (int axis = gizmo::X; axis <= gizmo::Z; ++axis) {
    auto bar = makeBar(axis);
    gizmoObject->addChild(bar);
    handles[axis] = std::make_shared<GizmoHandle>(axis, bar, gizmoObject);
  }
}

void MoveGizmo::orientHandles() {
  handles[gizmo::X]->object->setForward(gizmoObject->right());
  handles[gizmo::Y]->object->setForward(gizmoObject->up());
  handles[gizmo::Z]->object->setForward(gizmoObject->forward());
}

bool MoveGizmo::drag(const PointerInput& event) {
  auto h2 = dragPoint(event);
  if (!h2) return false;
  const int axis = selectedHandle->axis;
  const bool local = orientation_ == gizmo::Orientation::Local;
  Vec3 candidate = positionAtPress + (*h2 - impactPoint);
  if (snap > 0) {
    Vec3 c = local ? object_->worldToLocal(candidate) : candidate;
    // Floors rather than rounds: with a step of 0.5, 1.9 becomes 1.5 and -0.2 becomes -0.5.
    gizmo::setComponent(c, axis, std::floor(gizmo::component(c, axis) / snap) * snap);
    candidate = local ? object_->localToWorld(c) : c;
  }
  auto inFrame = [&](const Vec3& v) { return local ? object_->worldToLocal(v) : v; };
  // Compares the held axis alone, in the frame used for snapping, so the target stays put until
  // that coordinate changes. onDrag is called either way.
  if (gizmo::component(inFrame(candidate), axis) != gizmo::component(inFrame(object_->position()), axis)) {
    object_->setPosition(candidate);
    gizmoObject->setPosition(candidate);
  }
  if (auto cb = onDrag) cb(object_->position());
  return true;
}

}  // namespace oblar
