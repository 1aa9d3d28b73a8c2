// Cameras: what they render (layers, on/off), their projection and screen viewport, the
// modes that place them each frame, fit-to-screen, and rays from the screen.
//
// A camera looks along its forward direction (+Z of its space). The field of view is the
// vertical angle in degrees. Screen points have their origin at the bottom left.
#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "platform/ray.hpp"
#include "platform/scene_object.hpp"

namespace oblar {

class ScreenInfo;

enum class Projection { Perspective, Orthographic };

// A rectangle of the screen, in points from the bottom left.
struct ScreenRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const ScreenRect&) const = default;
};

class SceneCamera : public SceneObject {
 public:
  // Free: position and rotation are the caller's.
  struct Free {};
  // Orbit: keeps its rotation and stands `distance` back from the target along its view.
  struct Orbit {
    std::variant<Vec3, std::weak_ptr<SceneObject>> target;
    double distance = 0;
  };
  // Follow: takes the target's yaw (keeping its own pitch) and stands `distance` back from it.
  struct Follow {
    std::weak_ptr<SceneObject> target;
    double distance = 0;
  };
  using Mode = std::variant<Free, Orbit, Follow>;

  static std::shared_ptr<SceneCamera> create(std::string name = "Camera");
  std::string_view typeName() const override { return "Camera"; }

  // The camera renders the objects on its layers (the object's own layers).
  bool isOn() const { return on_; }
  void setOn(bool on) { on_ = on; }

  Projection projection() const { return projection_; }
  void setProjection(Projection p) { projection_ = p; }
  double fieldOfView() const { return fieldOfView_; }
  void setFieldOfView(double degrees) { fieldOfView_ = degrees; }
  double nearPlane() const { return near_; }
  void setNearPlane(double d) { near_ = d; }
  double farPlane() const { return far_; }
  void setFarPlane(double d) { far_ = d; }
  // The orthographic view's width and height in world units; absent: the viewport's size.
  std::optional<Vec2> viewSize() const { return viewSize_; }
  void setViewSize(std::optional<Vec2> size) { viewSize_ = size; }
  // Where on the screen the camera draws; absent: the whole screen.
  std::optional<ScreenRect> viewport() const { return viewport_; }
  void setViewport(std::optional<ScreenRect> rect) { viewport_ = rect; }
  ScreenRect viewportOn(const ScreenInfo& screen) const;
  Vec2 viewSizeOn(const ScreenInfo& screen) const;

  // Modes place the camera at once and again at the end of every frame.
  const Mode& mode() const { return mode_; }
  bool isFree() const { return std::holds_alternative<Free>(mode_); }
  void setFree() { mode_ = Free{}; }
  void setOrbit(const Vec3& target, double distance);
  void setOrbit(const SceneObjectPtr& target, double distance);
  void setFollow(const SceneObjectPtr& target, double distance);
  // Places the camera by its mode; a target that is gone leaves it where it is.
  void applyMode();

  // Keeps the rotation and moves the camera back along its view from the box's centre until
  // the box's bounding sphere fills `ratio` of the narrower side of the view (orthographic:
  // the view size is set so instead).
  void fitToScreen(const AxisBox& box, double ratio, const ScreenInfo& screen);

  // The ray through the centre of the view, and through a screen point given in fractions of
  // the screen (0..1 from the bottom left).
  SceneRay centerRay() const;
  SceneRay screenRay(const Vec2& normalized, const ScreenInfo& screen) const;

 protected:
  explicit SceneCamera(std::string name) : SceneObject(std::move(name)) {}
  SceneCamera(const SceneCamera&) = default;
  std::shared_ptr<SceneObject> cloneSelf() const override;

 private:
  bool on_ = true;
  Projection projection_ = Projection::Perspective;
  double fieldOfView_ = 60;
  double near_ = 0.1;
  double far_ = 10000;
  std::optional<Vec2> viewSize_;
  std::optional<ScreenRect> viewport_;
  Mode mode_ = Free{};
};

using SceneCameraPtr = std::shared_ptr<SceneCamera>;

}  // namespace oblar
