/*
 * Finds where a ray's line crosses a plane by comparing distances along the plane's normal.
 */
#include "editor/plane.hpp"

namespace oblar {

PlaneInstance::PlaneInstance(const Vec3& origin_, const Vec3& first_, const Vec3& second_)
    : origin(origin_), first(first_), second(second_), normal(Vec3::cross(first_, second_).normalized()) {}

std::optional<Vec3> PlaneInstance::hit(const SceneRay& ray) const {
  const double toPlane = Vec3::dot(origin - ray.origin, normal);
  if (toPlane == 0) return ray.origin;
  const double along = Vec3::dot(ray.direction, normal);
  if (along == 0) return std::nullopt;
  // The ratio counts direction lengths, so the direction need not be normalised: 6 to cover at 2
  // per length gives 3.
  return ray.origin + ray.direction * (toPlane / along);
}

}  // namespace oblar
