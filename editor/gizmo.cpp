/*
 * Builds three sub-gizmos on demand and keeps one of them active on the shared target. Every
 * setter runs init() first, which makes the overlay camera and the sub-gizmos once; the camera's
 * tick then updates the active one. Layer, scale, orientation and axis visibility go to all three,
 * while the target and pointer input reach activeGizmo alone.
 */
#include "editor/gizmo.hpp"

#include "platform/world.hpp"

namespace oblar {

SubGizmo* Gizmo::SubGizmos::operator[](int m) const {
  if (m == gizmo::Move) return move.get();
  if (m == gizmo::Rotate) return rotate.get();
  if (m == gizmo::Scale) return scale.get();
  return nullptr;
}

std::shared_ptr<Gizmo> Gizmo::create(World& world) { return std::shared_ptr<Gizmo>(new Gizmo(world)); }

Gizmo::~Gizmo() {
  // The main camera holds it as a child, so dropping this pointer alone would leave it in the
  // scene.
  if (gizmoCamera) gizmoCamera->removeFromParent();
}

void Gizmo::init() {
  if (initialised()) return;
  gizmoCamera = gizmo::overlayCamera(world_, layer);
  _gizmos.move = world_.require<MoveGizmoModule>().create();
  _gizmos.rotate = world_.require<RotateGizmoModule>().create();
  _gizmos.scale = world_.require<ScaleGizmoModule>().create();
  for (int m = gizmo::Move; m <= gizmo::Scale; ++m) {
    // The layer is set first so that _init() builds on it; _init() also makes a camera of its own,
    // which releaseCamera() then removes so that a single tick does the updating.
    _gizmos[m]->setLayer(layer);
    _gizmos[m]->_init();
    _gizmos[m]->releaseCamera();
  }
  // A shared pointer in the tick would form a cycle, since this object owns the camera that holds
  // it.
  std::weak_ptr<Gizmo> weak = weak_from_this();
  gizmoCamera->setTick([weak](SceneObject&, double) {
    auto self = weak.lock();
    if (self && self->activeGizmo) self->activeGizmo->_updateHandles();
  });
  activeGizmo = _gizmos[mode];
}

void Gizmo::setMode(int m) {
  init();
  if (m == mode) return;
  SubGizmo* next = _gizmos[m];
  if (!next) {
    world_.console().print("Error: parameter of gizmo:setMode is not a gizmo.Mode value");
    return;
  }
  // Takes the old handles out of the scene; a wrong mode has already returned above and left
  // everything as it was.
  activeGizmo->setObject(nullptr);
  next->setObject(object);
  activeGizmo = next;
  mode = m;
}

void Gizmo::setLayer(int l) {
  init();
  layer = l;
  gizmoCamera->setLayers({l});
  for (int m = gizmo::Move; m <= gizmo::Scale; ++m) _gizmos[m]->setLayer(l);
}

void Gizmo::setSnap(int m, double snap) {
  init();
  if (SubGizmo* g = _gizmos[m]) g->snap = snap;
}

void Gizmo::setObject(const SceneObjectPtr& o) {
  init();
  object = o;
  activeGizmo->setObject(o);
}

void Gizmo::setAxisVisibility(bool xVisible, bool yVisible, bool zVisible) {
  init();
  const bool visible[] = {false, xVisible, yVisible, zVisible};
  for (int m = gizmo::Move; m <= gizmo::Scale; ++m) {
    for (int axis = gizmo::X; axis <= gizmo::Z; ++axis) _gizmos[m]->handles[axis]->setVisible(visible[axis]);
  }
}

void Gizmo::setGizmoScale(const Vec3& scale) {
  init();
  for (int m = gizmo::Move; m <= gizmo::Scale; ++m) _gizmos[m]->gizmoObject->setLocalScale(scale);
}

void Gizmo::setOrientation(Orientation orientation) {
  init();
  for (int m = gizmo::Move; m <= gizmo::Scale; ++m) _gizmos[m]->setOrientation(orientation);
}

bool Gizmo::down(const PointerInput& event) { return activeGizmo && activeGizmo->down(event); }
bool Gizmo::drag(const PointerInput& event) { return activeGizmo && activeGizmo->drag(event); }
bool Gizmo::up(const PointerInput& event) { return activeGizmo && activeGizmo->up(event); }

}  // namespace oblar
