// The item editor's view of the item: the main camera driven from two camera states, one for
// the edit mode (`item`) and one for the points mode (`preview`). In a state the camera orbits
// a target point (satellite) or stands free. The primary drag turns it, a zoom value moves it
// in or out, the secondary drag pans in the edit mode and, when it ends, orbits the block at
// the screen centre. A highlight cube marks that block.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/input.hpp"
#include "platform/voxel_shape.hpp"

namespace oblar {

class World;

enum class EditorCameraMode { FREE = 1, SATELLITE = 2 };

struct CameraState {
  // The orbited point; absent until first set (before the first fit or points mode).
  std::optional<Vec3> target;
  double cameraDistance = 0;
  EditorCameraMode cameraMode = EditorCameraMode::SATELLITE;
  // Euler angles in radians.
  Vec3 cameraRotation;
  // Where the camera stands while FREE.
  Vec3 cameraPosition;
};

class ItemEditorCamera {
 public:
  using Shapes = std::vector<std::shared_ptr<EditableVoxelShape>>;

  static constexpr double kPitchLimit = 0.4999 * 3.14159265358979323846;
  static constexpr double kOrbitSpeed = 0.01;
  static constexpr double kZoomFactor = 0.05;
  static constexpr double kZoomMin = 5;
  static constexpr double kPanFactor = 0.1;
  static constexpr double kFitRatio = 0.8;
  static inline const Vec3 kStartRotation{0.32, -0.81, 0};
  static inline const Vec3 kStartPreviewRotationHand{0, -130 * 3.14159265358979323846 / 180, 0};

  // `shapes` is the editor's list, read at each cast; `refreshDrawMode` redraws the shapes
  // (see-through while `dragging2`). The highlight cube is a copy of the preloaded
  // "cube_selector"; without that item there is no highlight.
  ItemEditorCamera(World& world, const Shapes& shapes, std::function<void()> refreshDrawMode);
  ~ItemEditorCamera();
  ItemEditorCamera(const ItemEditorCamera&) = delete;
  ItemEditorCamera& operator=(const ItemEditorCamera&) = delete;

  // Applies the state in use to the main camera (and turns the orientation cube with it).
  void cameraRefresh();
  void cameraAddRotation(const Vec3& rotation);
  // The primary drag when no gizmo holds the pointer: turns about the target or in place.
  void orbit(double dx, double dy);
  // Positive values move back, negative ones in.
  void zoom(double value);
  double getCameraDistanceFactor() const;
  // Hides the highlight and frees the main camera; the state stays.
  void setFreeCamera();
  // Orbits the object's centre from where it fills the screen.
  void fitObjectToScreen(const SceneObject& object);
  // Puts the highlight cube on the block at the screen centre, or hides it.
  void refreshBlockHighlight();

  // The secondary drag (pan), edit mode only.
  void drag2Begin();
  void drag2(const PointerInput& event);
  void drag2End();

  struct {
    CameraState item{std::nullopt, 0, EditorCameraMode::SATELLITE, kStartRotation, {}};
    CameraState preview{std::nullopt, 0, EditorCameraMode::SATELLITE, kStartPreviewRotationHand, {}};
  } cameraStates;
  // `item` in the edit mode, `preview` in the points mode (switched by the editor).
  CameraState* cameraCurrentState = &cameraStates.item;
  bool dragging2 = false;
  std::shared_ptr<EditableVoxelShape> blockHighlight;
  bool blockHighlightDirty = false;

 private:
  bool inEditMode() const { return cameraCurrentState == &cameraStates.item; }
  struct CentreHit {
    std::shared_ptr<VoxelShape> shape;
    BlockCoords block;
  };
  // The block the main camera's centre ray meets first among the shapes.
  std::optional<CentreHit> centreHit() const;
  static Vec3 blockCentre(const CentreHit& hit);

  World& world_;
  const Shapes& shapes_;
  std::function<void()> refreshDrawMode_;
};

}  // namespace oblar
