// The move gizmo: three bars that move the target along one axis.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "editor/gizmo_base.hpp"

namespace oblar {

class MoveGizmo : public BarGizmo {
 public:
  static std::shared_ptr<MoveGizmo> create(World& world);

  // Moves the target to where the pointer meets the held bar's line (floored to the snap step
  // on that axis) and calls onDrag with its position.
  bool drag(const PointerInput& event) override;

  std::function<void(const Vec3& position)> onDrag;
  // The target's position at the press.
  Vec3 positionAtPress;

 protected:
  using BarGizmo::BarGizmo;
  void buildHandles() override;
  void orientHandles() override;
  void keepPressValue() override { positionAtPress = object_->position(); }
};

class MoveGizmoModule {
 public:
  static constexpr std::string_view kName = "movegizmo";
  explicit MoveGizmoModule(World& world) : world_(world) {}
  std::shared_ptr<MoveGizmo> create() { return MoveGizmo::create(world_); }

 private:
  World& world_;
};

}  // namespace oblar
