/*
 * Builds, places and picks the handles that axis gizmos are made of. _init() makes the camera and
 * the handle root and has buildHandles() fill the handles; setObject() puts them in the scene, and
 * _updateHandles() moves them to the target. For bars, down() picks a handle and stores two
 * planes, which dragPoint() uses until up() clears selectedHandle; while a handle is held, hiding
 * and turning are skipped.
 */
#include "editor/gizmo_base.hpp"

#include <cmath>

#include "platform/world.hpp"

namespace oblar {

namespace gizmo {

double component(const Vec3& v, int axis) { return axis == X ? v.x : axis == Y ? v.y : v.z; }

void setComponent(Vec3& v, int axis, double value) { (axis == X ? v.x : axis == Y ? v.y : v.z) = value; }

void applyLayer(SceneObject& object, int layer) {
  object.setLayers({layer});
  for (const auto& child : object.children()) applyLayer(*child, layer);
}

std::shared_ptr<EditableVoxelShape> cube(const RgbaColor& color, const Vec3& pivot) {
  auto shape = EditableVoxelShape::create();
  shape->addBlock(color, {0, 0, 0});
  shape->setPivot(pivot);
  return shape;
}

RgbaColor axisColor(int axis) {
  return axis == X ? RgbaColor::red() : axis == Y ? RgbaColor::blue() : RgbaColor::green();
}

std::shared_ptr<SceneCamera> overlayCamera(World& world, int layer) {
  auto camera = SceneCamera::create("GizmoCamera");
  camera->setLayers({layer});
  world.mainCamera()->addChild(camera);
  camera->setOn(true);
  return camera;
}

}  // namespace gizmo

void GizmoHandle::setVisible(bool visible) {
  auto root = root_.lock();
  if (!visible) {
    object->removeFromParent();
  } else if (root && object->parent() != root) {
    root->addChild(object);
  }
}

SubGizmo::~SubGizmo() {
  if (gizmoCamera) gizmoCamera->removeFromParent();
  if (gizmoObject) gizmoObject->removeFromParent();
}

void SubGizmo::_init() {
  if (initialised()) return;
  gizmoCamera = gizmo::overlayCamera(world_, layer_);
  std::weak_ptr<SubGizmo> weak = weak_from_this();
  gizmoCamera->setTick([weak](SceneObject&, double) {
    if (auto self = weak.lock()) self->_updateHandles();
  });
  gizmoObject = SceneObject::create("GizmoRoot");
  buildHandles();
  for (int axis = gizmo::X; axis <= gizmo::Z; ++axis) gizmo::applyLayer(*handles[axis]->object, layer_);
}

// initialised() looks at gizmoObject, so a gizmo without its camera still counts as built and
// _init() will not make another one.
void SubGizmo::releaseCamera() {
  if (!gizmoCamera) return;
  gizmoCamera->setOn(false);
  gizmoCamera->setTick(nullptr);
  gizmoCamera->removeFromParent();
  gizmoCamera.reset();
}

void SubGizmo::setObject(const SceneObjectPtr& object) {
  _init();
  object_ = object;
  auto companions = sceneCompanions();
  companions.push_back(gizmoObject);
  for (const auto& o : companions) {
    if (object_) {
      world_.root()->addChild(o);
    } else {
      o->removeFromParent();
    }
  }
  if (object_) _updateHandles();
}

void SubGizmo::setOrientation(Orientation orientation) {
  _init();
  orientation_ = orientation;
  _updateHandles();
}

void SubGizmo::setLayer(int layer) {
  // Before _init() only the number is kept; _init() applies it to the camera and the handles.
  layer_ = layer;
  if (!initialised()) return;
  if (gizmoCamera) gizmoCamera->setLayers({layer});
  for (int axis = gizmo::X; axis <= gizmo::Z; ++axis) gizmo::applyLayer(*handles[axis]->object, layer);
}

bool SubGizmo::up(const PointerInput&) {
  const bool held = static_cast<bool>(selectedHandle);
  selectedHandle.reset();
  return held;
}

Vec3 SubGizmo::anchorPoint() const {
  auto shape = std::dynamic_pointer_cast<VoxelShape>(object_);
  if (!shape) return object_->position();
  return shape->blockToWorld(shape->blockBox().center());
}

void SubGizmo::_updateHandles() {
  if (!object_ || !gizmoObject) return;
  gizmoObject->setRotation(orientation_ == gizmo::Orientation::Local ? object_->worldQuaternion()
                                                                     : Quaternion());
  orientHandles();
  gizmoObject->setPosition(anchorPoint());
  // Hiding or flipping a bar in the middle of a drag would change the direction the drag started
  // with.
  if (selectedHandle) return;
  const Vec3 v = (gizmoObject->position() - world_.mainCamera()->position()).normalized();
  for (int axis = gizmo::X; axis <= gizmo::Z; ++axis) {
    auto& handle = *handles[axis];
    // v points from the viewer to the root. A bar whose forward has dot 0.5 with it gives d =
    // 0.499 and is turned to point back towards the viewer; one almost square to the view, dot
    // 0.0005, gives -0.0005 and stays as it is.
    hideAndTurn(handle, Vec3::dot(forwardOf(handle), v) - 0.001);
  }
}

// --- bars -----------------------------------------------------------------------------------

std::shared_ptr<EditableVoxelShape> BarGizmo::makeBar(int axis) {
  auto bar = gizmo::cube(gizmo::axisColor(axis), {0.5, 0.5, 0});
  bar->setLocalScale({1, 1, 10});
  return bar;
}

// A bar within about 11 degrees of the line of sight (cosine 0.98) is hidden, since it is seen
// almost end-on.
void BarGizmo::hideAndTurn(GizmoHandle& handle, double d) {
  handle.object->setHidden(std::fabs(d) >= 0.98);
  if (d > 0) handle.object->setForward(-forwardOf(handle));
}

bool BarGizmo::down(const PointerInput& event) {
  if (!object_ || !initialised()) return false;
  const SceneRay ray(event.ray.origin, event.ray.direction);
  std::optional<RayImpact> impact;
  // The loop stops at the first axis that is hit, so X wins over a nearer Y; distance decides only
  // between a bar and its own children.
  for (int axis = gizmo::X; axis <= gizmo::Z && !impact; ++axis) {
    // The bar and its knob, when it has one.
    std::vector<SceneObjectPtr> parts{handles[axis]->object};
    for (const auto& c : handles[axis]->object->children()) parts.push_back(c);
    for (const auto& part : parts) {
      auto hit = ray.castAgainst(*part);
      if (hit && (!impact || hit->distance < impact->distance)) impact = hit;
    }
    if (impact) selectedHandle = handles[axis];
  }
  if (!impact) return false;
  impactPoint = ray.origin + ray.direction.normalized() * impact->distance;
  keepPressValue();
  const int held = selectedHandle->axis;
  // second and third are the two axes not held: X gives Y and Z, Y gives X and Z, Z gives Y and X.
  const int second = held == gizmo::Z ? gizmo::Y : held == gizmo::X ? gizmo::Y : gizmo::X;
  const int third = held == gizmo::Z ? gizmo::X : gizmo::Z;
  const Vec3 along = forwardOf(*selectedHandle);
  p.emplace(impactPoint, along, forwardOf(*handles[second]));
  p2.emplace(impactPoint, along, forwardOf(*handles[third]));
  return true;
}

std::optional<Vec3> BarGizmo::dragPoint(const PointerInput& event) const {
  if (!object_ || !selectedHandle || !p || !p2) return std::nullopt;
  const SceneRay ray(event.ray.origin, event.ray.direction);
  // A ray almost parallel to the plane would meet it very far away or not at all, and the handle
  // would jump.
  if (std::fabs(Vec3::dot(ray.direction.normalized(), p->normal)) < 1e-6) return std::nullopt;
  auto h1 = p->hit(ray);
  if (!h1) return std::nullopt;
  // Goes from the first hit along the second plane's normal, which drops what lies off the held
  // line: with X held at the origin and p spanned by X and Y, a hit at (3, 2, 0) becomes (3, 0,
  // 0).
  return p2->hit(SceneRay(*h1, p2->normal));
}

}  // namespace oblar
