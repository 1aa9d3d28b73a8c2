// A plane through a point, spanned by two vectors, and where a ray's line meets it.
#pragma once

#include <optional>
#include <string_view>

#include "platform/ray.hpp"
#include "platform/values.hpp"

namespace oblar {

class World;

// The plane's values are copies of those given; `normal` is first x second, normalised.
struct PlaneInstance {
  Vec3 origin;
  Vec3 first;
  Vec3 second;
  Vec3 normal;

  PlaneInstance(const Vec3& origin_, const Vec3& first_, const Vec3& second_);
  // Where the ray's whole line meets the plane (behind its origin too); its origin when that
  // lies in the plane; nothing when it runs parallel off the plane. Both tests are exact.
  std::optional<Vec3> hit(const SceneRay& ray) const;
};

class Plane {
 public:
  static constexpr std::string_view kName = "plane";
  explicit Plane(World&) {}
  static PlaneInstance New(const Vec3& origin, const Vec3& first, const Vec3& second) {
    return PlaneInstance(origin, first, second);
  }
};

}  // namespace oblar
