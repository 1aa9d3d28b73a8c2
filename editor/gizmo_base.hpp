// What the move, rotate and scale gizmos share: the handle root that carries three handles,
// one a axis, an overlay camera that updates them every frame, the target, the snap step,
// the orientation and the render layer.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "editor/plane.hpp"
#include "platform/camera.hpp"
#include "platform/input.hpp"
#include "platform/scene_object.hpp"

namespace oblar {

class World;

namespace gizmo {
enum Mode : int { Move = 1, Rotate = 2, Scale = 3 };
enum class Orientation : int { Local = 1, World = 2 };
enum Axis : int { X = 1, Y = 2, Z = 3 };
// The component names of a Vec3, by axis.
inline constexpr std::array<const char*, 4> AxisName = {"", "X", "Y", "Z"};
constexpr int kDefaultLayer = 2;

double component(const Vec3& v, int axis);
void setComponent(Vec3& v, int axis, double value);
// Puts the object and every descendant on the layer.
void applyLayer(SceneObject& object, int layer);
// A one-block editable shape of the colour.
std::shared_ptr<EditableVoxelShape> cube(const RgbaColor& color, const Vec3& pivot);
// The axis colours: X red, Y blue, Z green.
RgbaColor axisColor(int axis);
// A camera under the main camera (same view) rendering only `layer`, switched on.
std::shared_ptr<SceneCamera> overlayCamera(World& world, int layer);
}  // namespace gizmo

// One handle: the object the pointer presses, marked with its axis.
class GizmoHandle {
 public:
  GizmoHandle(int axis_, SceneObjectPtr object_, std::weak_ptr<SceneObject> root)
      : axis(axis_), object(std::move(object_)), root_(std::move(root)) {}
  const int axis;
  const SceneObjectPtr object;
  // True puts the handle back under the handle root; false detaches it.
  void setVisible(bool visible);

 private:
  std::weak_ptr<SceneObject> root_;
};

class SubGizmo : public std::enable_shared_from_this<SubGizmo> {
 public:
  using Axis = gizmo::Axis;
  using Orientation = gizmo::Orientation;

  virtual ~SubGizmo();
  SubGizmo(const SubGizmo&) = delete;
  SubGizmo& operator=(const SubGizmo&) = delete;

  // Builds the camera, the handle root and the handles; runs once, on the first setObject or
  // setOrientation (the composite calls it itself).
  void _init();
  bool initialised() const { return static_cast<bool>(gizmoObject); }

  const SceneObjectPtr& object() const { return object_; }
  // Absent takes the handle root out of the scene; present puts it under the scene root and
  // updates the handles at once.
  void setObject(const SceneObjectPtr& object);
  Orientation orientation() const { return orientation_; }
  void setOrientation(Orientation orientation);
  int layer() const { return layer_; }
  void setLayer(int layer);

  // The per-frame update: the root follows the target; while idle each handle is hidden by
  // the kind's rule and (bars) turned to the viewer.
  void _updateHandles();

  // Each gives whether a handle was pressed, dragged or released.
  virtual bool down(const PointerInput& event) = 0;
  virtual bool drag(const PointerInput& event) = 0;
  bool up(const PointerInput& event);

  // Switches its own camera off and forgets it, so that the owner's camera drives the gizmo.
  void releaseCamera();

  // Snap step: world units (move, scale) or radians (rotate); 0 is off.
  double snap = 0;
  // The handle root: carries the handles; its scale is the gizmo's size factor.
  SceneObjectPtr gizmoObject;
  // Indexed by Axis (entry 0 unused).
  std::array<std::shared_ptr<GizmoHandle>, 4> handles;
  std::shared_ptr<SceneCamera> gizmoCamera;
  std::shared_ptr<GizmoHandle> selectedHandle;

 protected:
  SubGizmo(World& world, Orientation orientation) : world_(world), orientation_(orientation) {}
  virtual void buildHandles() = 0;
  // Objects the kind keeps in the scene with the handle root (the rotate gizmo's copies).
  virtual std::vector<SceneObjectPtr> sceneCompanions() const { return {}; }
  virtual void orientHandles() {}
  virtual void hideAndTurn(GizmoHandle& handle, double d) = 0;
  // The handle's forward direction, in world space.
  static Vec3 forwardOf(const GizmoHandle& handle) { return handle.object->forward(); }
  // The centre the handle root follows: a shape's block extent, else the target's position.
  Vec3 anchorPoint() const;

  World& world_;
  SceneObjectPtr object_;
  Orientation orientation_;
  int layer_ = gizmo::kDefaultLayer;
};

// The move and scale gizmos: three bars pressed in the order X, Y, Z and dragged along the
// line of the held bar, found through two planes through the press point.
class BarGizmo : public SubGizmo {
 public:
  bool down(const PointerInput& event) override;

  // Kept from the press: the impact point, and the planes spanned by the held axis and each
  // of the two others.
  Vec3 impactPoint;
  std::optional<PlaneInstance> p;
  std::optional<PlaneInstance> p2;

 protected:
  using SubGizmo::SubGizmo;
  // The bar of an axis: starts at the handle root and runs 10 units along its forward.
  std::shared_ptr<EditableVoxelShape> makeBar(int axis);
  void hideAndTurn(GizmoHandle& handle, double d) override;
  virtual void keepPressValue() = 0;
  // The point on the held axis's line under the pointer; absent without a target or a held
  // bar, or when the ray misses or grazes the drag plane.
  std::optional<Vec3> dragPoint(const PointerInput& event) const;
};

}  // namespace oblar
