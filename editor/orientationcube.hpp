// The orientation cube: a small labelled cube drawn in a square of the screen by a camera of
// its own, turned like the main camera, so it shows from which side the user looks. One per
// world (the module is the cube).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/camera.hpp"
#include "platform/text_label.hpp"
#include "platform/voxel_shape.hpp"

namespace oblar {

class World;

class OrientationCube {
 public:
  static constexpr std::string_view kName = "orientationcube";
  static constexpr std::string_view kModelReference = "sarquin.camera_gizmo";
  static constexpr int _defaultLayer = 5;
  static constexpr double kDefaultSize = 100;
  // The square's default distance from the right and top edges, counting its side.
  static constexpr double kDefaultInset = 105;
  static constexpr double kCameraDistance = 17;
  // A label shows while its forward direction and the camera's make more than this.
  static constexpr double kLabelFacing = -0.3;
  // The labels' scale: a text of the default size is 2.5 units high.
  static constexpr double kLabelScale = 0.1;
  static constexpr std::array<const char*, 6> kLabels = {"Front", "Back", "Top", "Bottom", "Right", "Left"};

  explicit OrientationCube(World& world);
  ~OrientationCube();

  // Builds the camera and starts loading the model; a second call builds a second cube.
  void init(std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
            std::optional<double> size = std::nullopt);
  // The lower-left corner of the cube's square, in screen points.
  void setScreenPosition(double x, double y);
  void setSize(double size);
  // Turns the cube's camera to a copy of the rotation and shows the labels that face it.
  void setRotation(const EulerRotation& cameraRotation);
  void setLayer(int layer);
  // These need init to have run.
  void show();
  void hide();
  bool isVisible() const;
  // Shows for true, hides for false, flips for absent.
  void toggle(std::optional<bool> shown = std::nullopt);

  std::optional<int> layer;
  std::shared_ptr<SceneCamera> camera;
  // Absent until the model arrived (and for good when the store can't give it).
  std::shared_ptr<VoxelShape> cube;
  // The six face labels, in the order of kLabels; empty until the model arrived.
  std::vector<std::shared_ptr<TextLabel>> texts;

 private:
  void modelArrived(std::shared_ptr<VoxelShape> model, const std::weak_ptr<SceneCamera>& forCamera);
  void applyLayer();
  void showFacingLabels();
  void ensureInit() {
    if (!camera) init();
  }

  World& world_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oblar
