/*
 * Places a camera by its mode and turns screen points into rays. Setting an orbit or a follow
 * stores the mode and applies it at once; a target that moves later has effect when applyMode runs
 * again. Fitting and rays share the viewport, which falls back to the whole screen when none is
 * set.
 */
#include "platform/camera.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/screen.hpp"

namespace oblar {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace

std::shared_ptr<SceneCamera> SceneCamera::create(std::string name) { return std::shared_ptr<SceneCamera>(new SceneCamera(std::move(name))); }

std::shared_ptr<SceneObject> SceneCamera::cloneSelf() const { return std::shared_ptr<SceneCamera>(new SceneCamera(*this)); }

ScreenRect SceneCamera::viewportOn(const ScreenInfo& screen) const {
  return viewport_ ? *viewport_ : ScreenRect{0, 0, screen.width(), screen.height()};
}

Vec2 SceneCamera::viewSizeOn(const ScreenInfo& screen) const {
  if (viewSize_) return *viewSize_;
  const ScreenRect r = viewportOn(screen);
  return {r.width, r.height};
}

void SceneCamera::setOrbit(const Vec3& target, double distance) {
  mode_ = Orbit{target, distance};
  applyMode();
}

void SceneCamera::setOrbit(const SceneObjectPtr& target, double distance) {
  mode_ = Orbit{std::weak_ptr<SceneObject>(target), distance};
  applyMode();
}

void SceneCamera::setFollow(const SceneObjectPtr& target, double distance) {
  mode_ = Follow{target, distance};
  applyMode();
}

void SceneCamera::applyMode() {
  if (auto* orbit = std::get_if<Orbit>(&mode_)) {
    Vec3 point;
    if (auto* p = std::get_if<Vec3>(&orbit->target)) {
      point = *p;
    } else if (auto o = std::get<std::weak_ptr<SceneObject>>(orbit->target).lock()) {
      point = o->position();
    } else {
      // A target object that is gone leaves the camera where it stands.
      return;
    }
    setPosition(point - forward() * orbit->distance);
  } else if (auto* follow = std::get_if<Follow>(&mode_)) {
    auto target = follow->target.lock();
    if (!target) return;
    // Keeps the camera's own pitch and takes only the target's yaw. The rotation is set first
    // because the position below steps back along the new forward().
    setRotation(EulerRotation(rotation().x, target->rotation().y, 0));
    setPosition(target->position() - forward() * follow->distance);
  }
}

void SceneCamera::fitToScreen(const AxisBox& box, double ratio, const ScreenInfo& screen) {
  // Written as a negation so that NaN also becomes 1.
  if (!(ratio > 0)) ratio = 1;
  const Vec3 centre = box.center();
  // Half the diagonal is the radius of the sphere around the box, so the fit holds from any
  // direction.
  const double r = box.size().length() / 2;
  const ScreenRect vp = viewportOn(screen);
  const double aspect = vp.height > 0 ? vp.width / vp.height : 1;
  if (projection_ == Projection::Orthographic) {
    // The sphere takes the given ratio of the shorter side: radius 5 and ratio 0.5 give h = 20, so
    // a view of aspect 2 is 40 by 20.
    const double h = 2 * r / ratio;
    viewSize_ = Vec2(aspect >= 1 ? h * aspect : h, aspect >= 1 ? h : h / aspect);
    setPosition(centre - forward() * (r + near_));
    return;
  }
  const double halfV = radians(fieldOfView_) / 2;
  const double halfH = std::atan(std::tan(halfV) * aspect);
  // The narrower half angle decides. At distance r / sin(half) the sphere just touches the cone of
  // that angle: a half angle of 30 degrees with ratio 1 gives 2r.
  const double half = std::atan(ratio * std::tan(std::min(halfV, halfH)));
  const double s = std::sin(half);
  setPosition(centre - forward() * (s > 0 ? r / s : 0));
}

SceneRay SceneCamera::centerRay() const { return {position(), forward()}; }

SceneRay SceneCamera::screenRay(const Vec2& normalized, const ScreenInfo& screen) const {
  const ScreenRect vp = viewportOn(screen);
  // Goes from a share of the screen to a share of the viewport: 0.75 of 800 is 600, which in a
  // viewport from 400 with width 400 gives 0.5. A viewport without width uses its middle.
  const double u = vp.width > 0 ? (normalized.x * screen.width() - vp.x) / vp.width : 0.5;
  const double v = vp.height > 0 ? (normalized.y * screen.height() - vp.y) / vp.height : 0.5;
  if (projection_ == Projection::Orthographic) {
    const Vec2 size = viewSizeOn(screen);
    // Orthographic rays are parallel, so the point moves the origin and not the direction.
    return {position() + right() * ((u - 0.5) * size.x) + up() * ((v - 0.5) * size.y), forward()};
  }
  const double t = std::tan(radians(fieldOfView_) / 2);
  const double aspect = vp.height > 0 ? vp.width / vp.height : 1;
  const Vec3 d = forward() + right() * ((2 * u - 1) * t * aspect) + up() * ((2 * v - 1) * t);
  return {position(), d.normalized()};
}

}  // namespace oblar
