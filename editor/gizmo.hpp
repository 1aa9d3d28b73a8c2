// The composite gizmo: a move, a rotate and a scale gizmo on one target, one of them active,
// driven by one overlay camera. Nothing is built until the first setter runs.
#pragma once

#include <memory>
#include <string_view>

#include "editor/movegizmo.hpp"
#include "editor/rotategizmo.hpp"
#include "editor/scalegizmo.hpp"

namespace oblar {

class Gizmo : public std::enable_shared_from_this<Gizmo> {
 public:
  using Mode = gizmo::Mode;
  using Orientation = gizmo::Orientation;

  // The three sub-gizmos, indexed by Mode value.
  struct SubGizmos {
    std::shared_ptr<MoveGizmo> move;
    std::shared_ptr<RotateGizmo> rotate;
    std::shared_ptr<ScaleGizmo> scale;
    // Null for a value that is not a Mode.
    SubGizmo* operator[](int mode) const;
  };

  static std::shared_ptr<Gizmo> create(World& world);
  ~Gizmo();
  Gizmo(const Gizmo&) = delete;
  Gizmo& operator=(const Gizmo&) = delete;

  bool initialised() const { return static_cast<bool>(gizmoCamera); }

  // Shows the sub-gizmo of the mode on the target; another value prints an error.
  void setMode(int mode);
  void setLayer(int layer);
  // The snap step of the mode's sub-gizmo: world units (Move, Scale) or radians (Rotate).
  void setSnap(int mode, double snap);
  // Hands the target to the active sub-gizmo only; absent takes the handles out of the scene.
  void setObject(const SceneObjectPtr& object);
  const SceneObjectPtr& getObject() const { return object; }
  void setAxisVisibility(bool xVisible, bool yVisible, bool zVisible);
  void setGizmoScale(double scale) { setGizmoScale(Vec3(scale, scale, scale)); }
  void setGizmoScale(const Vec3& scale);
  void setOrientation(Orientation orientation);

  // Forwarded to the active sub-gizmo; false while no setter has built the composite.
  bool down(const PointerInput& event);
  bool drag(const PointerInput& event);
  bool up(const PointerInput& event);

  SceneObjectPtr object;
  int mode = gizmo::Move;
  SubGizmos _gizmos;
  SubGizmo* activeGizmo = nullptr;
  std::shared_ptr<SceneCamera> gizmoCamera;
  int layer = gizmo::kDefaultLayer;

 private:
  explicit Gizmo(World& world) : world_(world) {}
  void init();

  World& world_;
};

class GizmoModule {
 public:
  static constexpr std::string_view kName = "gizmo";
  explicit GizmoModule(World& world) : world_(world) {}
  std::shared_ptr<Gizmo> create() { return Gizmo::create(world_); }

 private:
  World& world_;
};

}  // namespace oblar
