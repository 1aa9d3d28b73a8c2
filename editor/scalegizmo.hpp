// The scale gizmo: three bars with a knob that scale the target along one axis.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "editor/gizmo_base.hpp"

namespace oblar {

class ScaleGizmo : public BarGizmo {
 public:
  // The smallest scale component a drag leaves.
  static constexpr double kMinScale = 0.01;

  static std::shared_ptr<ScaleGizmo> create(World& world);

  // Scales the target on the held axis (on all three when uniform) by how far the pointer
  // moved along the held bar, floored to the snap step, and calls onDrag with its scale.
  bool drag(const PointerInput& event) override { return drag(event, false); }
  bool drag(const PointerInput& event, bool isUniform);

  std::function<void(const Vec3& scale)> onDrag;
  // The target's scale at the press.
  Vec3 scaleAtPress;

 protected:
  using BarGizmo::BarGizmo;
  void buildHandles() override;
  void keepPressValue() override { scaleAtPress = object_->localScale(); }
};

class ScaleGizmoModule {
 public:
  static constexpr std::string_view kName = "scalegizmo";
  explicit ScaleGizmoModule(World& world) : world_(world) {}
  std::shared_ptr<ScaleGizmo> create() { return ScaleGizmo::create(world_); }

 private:
  World& world_;
};

}  // namespace oblar
