// Matrix maths of the software renderer: 4x4 transforms and the two camera projections.
//
// Points are column vectors (p' = M * p). View space is left-handed like the world: the camera
// looks along +Z with +X right and +Y up. Clip space keeps w = view Z for perspective and w = 1
// for orthographic views; visible depth is 0 <= z <= w.
#pragma once

#include "platform/values.hpp"

namespace oblar {

struct Vec4 {
  double x = 0;
  double y = 0;
  double z = 0;
  double w = 0;
};

struct Mat4 {
  double m[4][4] = {};  // m[row][column]

  static Mat4 identity();
  static Mat4 translation(const Vec3& t);
  static Mat4 scaling(const Vec3& s);
  // The affine matrix whose columns are the images of the unit axes and the origin.
  static Mat4 fromAxes(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin);

  Mat4 operator*(const Mat4& o) const;
  Vec4 operator*(const Vec4& v) const;
  Vec3 transformPoint(const Vec3& p) const;
  Vec3 transformDirection(const Vec3& d) const;
  // The inverse; a singular matrix gives the identity.
  Mat4 inverted() const;
};

// Perspective projection with a vertical field of view in radians; depth 0 at near, 1 at far.
Mat4 perspectiveProjection(double fieldOfView, double aspect, double near, double far);
// Orthographic projection of a view `width` by `height` world units centred on the view axis.
Mat4 orthographicProjection(double width, double height, double near, double far);

}  // namespace oblar
