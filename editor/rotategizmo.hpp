// The rotate gizmo: three rings that turn the target about one of its own axes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "editor/gizmo_base.hpp"

namespace oblar {

class RotateGizmo : public SubGizmo {
 public:
  static constexpr int kRingSides = 16;

  static std::shared_ptr<RotateGizmo> create(World& world);
  ~RotateGizmo() override;

  // Holds the ring whose side the ray meets nearest.
  bool down(const PointerInput& event) override;
  // Turns the target, from its rotation at the press, by the angle the pointer swept about
  // the held ring's axis (floored to the snap step) and calls onDrag with its rotation.
  bool drag(const PointerInput& event) override;

  std::function<void(const EulerRotation& rotation)> onDrag;
  // Copies, at the press, of the handle root's and the target's position and rotation.
  SceneObjectPtr rootCopy;
  SceneObjectPtr targetCopy;
  // The impact point in the root copy's space, and the plane of the drag.
  Vec3 impactLocal;
  std::optional<PlaneInstance> p;

 protected:
  using SubGizmo::SubGizmo;
  void buildHandles() override;
  std::vector<SceneObjectPtr> sceneCompanions() const override;
  void hideAndTurn(GizmoHandle& handle, double d) override;
  // The held ring's axis among the target copy's directions.
  Vec3 copyAxis(int axis) const;
};

class RotateGizmoModule {
 public:
  static constexpr std::string_view kName = "rotategizmo";
  explicit RotateGizmoModule(World& world) : world_(world) {}
  std::shared_ptr<RotateGizmo> create() { return RotateGizmo::create(world_); }

 private:
  World& world_;
};

}  // namespace oblar
