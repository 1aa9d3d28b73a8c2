/*
 * Scales an object by dragging one of three bars, adding the pointer's shift since the press to
 * the scale recorded then, so successive drags do not accumulate.
 */
#include "editor/scalegizmo.hpp"

#include <algorithm>
#include <cmath>

namespace oblar {

std::shared_ptr<ScaleGizmo> ScaleGizmo::create(World& world) {
  return std::shared_ptr<ScaleGizmo>(new ScaleGizmo(world, gizmo::Orientation::World));
}

void ScaleGizmo::buildHandles() {
  const Vec3 directions[] = {{}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = gizmo::X; axis <= gizmo::Z; ++axis) {
    auto bar = makeBar(axis);
    auto knob = gizmo::cube(gizmo::axisColor(axis), {0.5, 0.5, 0.5});
    // At the bar's far end, 10 units along it and 2.5 units a side: the bar's own space is
    // stretched tenfold along its length.
    knob->setLocalScale({2.5, 2.5, 0.25});
    bar->addChild(knob);
    knob->setLocalPosition({0, 0, 1});
    gizmoObject->addChild(bar);
    bar->setForward(directions[axis]);
    handles[axis] = std::make_shared<GizmoHandle>(axis, bar, gizmoObject);
  }
}

bool ScaleGizmo::drag(const PointerInput& event, bool isUniform) {
  auto h2 = dragPoint(event);
  if (!h2) return false;
  const int axis = selectedHandle->axis;
  // Only movement along the held bar counts; sideways movement drops out of the dot product.
  const double shift = Vec3::dot(*h2 - impactPoint, p->first);
  Vec3 candidate = scaleAtPress;
  if (isUniform) {
    candidate += Vec3::one() * shift;
  } else {
    gizmo::setComponent(candidate, axis, gizmo::component(candidate, axis) + shift);
  }
  auto parent = object_->parent();
  // The snap step grows with the parent's scale: snap 0.5 under a parent scaled by 2 gives a step
  // of 1, so 2.7 becomes 2.
  const double step = snap * (parent ? gizmo::component(parent->localScale(), axis) : 1);
  if (step > 0) {
    gizmo::setComponent(candidate, axis, std::floor(gizmo::component(candidate, axis) / step) * step);
  }
  // Comes after snapping, because the floor can give zero or less; such a component ends at 0.01.
  candidate = {std::max(candidate.x, kMinScale), std::max(candidate.y, kMinScale),
               std::max(candidate.z, kMinScale)};
  if (gizmo::component(candidate, axis) != gizmo::component(object_->localScale(), axis)) {
    object_->setLocalScale(candidate);
  }
  if (auto cb = onDrag) cb(object_->localScale());
  return true;
}

}  // namespace oblar
