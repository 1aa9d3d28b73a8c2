// Rotations: unit quaternions, and the Euler convention of the engine layer.
//
// Euler angles compose as R = Ry(yaw) * Rx(pitch) * Rz(roll): roll first, then pitch, then yaw.
// In our left-handed frame (Y up, +Z forward, +X right) a positive yaw turns forward towards
// +X, a positive pitch turns forward towards -Y (looking down) and a positive roll turns
// right towards +Y.
#pragma once

#include <optional>

#include "platform/values.hpp"

namespace oblar {

struct Quaternion {
  double w = 1;
  double x = 0;
  double y = 0;
  double z = 0;

  constexpr Quaternion() = default;
  constexpr Quaternion(double w_, double x_, double y_, double z_) : w(w_), x(x_), y(y_), z(z_) {}

  static Quaternion fromEuler(const EulerRotation& r);
  // Angle in radians about an axis (normalised here; a zero axis gives the identity).
  static Quaternion axisAngle(const Vec3& axis, double angle);
  // The shortest turn taking direction `from` onto direction `to`.
  static Quaternion fromTo(const Vec3& from, const Vec3& to);
  // Spherical interpolation along the shorter arc: `a` at t = 0, `b` (or its equal -b) at
  // t = 1, turning at a constant rate in between. The inputs are normalised first.
  static Quaternion slerp(const Quaternion& a, const Quaternion& b, double t);

  // Angles with pitch in [-pi/2, pi/2] and yaw and roll in [-pi, pi].
  EulerRotation toEuler() const;
  // The product applies `o` first, then this.
  Quaternion operator*(const Quaternion& o) const;
  Vec3 rotate(const Vec3& v) const;
  Quaternion inverse() const { return {w, -x, -y, -z}; }
  Quaternion normalized() const;
  bool operator==(const Quaternion&) const = default;
};

// A rotation as an object holds it: the quaternion, and the Euler angles as last written, so
// that reading back a written rotation gives the same angles.
class Rotation {
 public:
  Rotation() = default;
  Rotation(const EulerRotation& e) : q_(Quaternion::fromEuler(e)), euler_(e) {}
  Rotation(const Quaternion& q) : q_(q.normalized()) {}

  const Quaternion& quaternion() const { return q_; }
  EulerRotation euler() const { return euler_ ? *euler_ : q_.toEuler(); }

 private:
  Quaternion q_;
  std::optional<EulerRotation> euler_;
};

// `v` turned by the rotation `r`.
Vec3 rotate(const EulerRotation& r, const Vec3& v);
// Composition: the rotation that applies `b` first, then `a`.
EulerRotation operator*(const EulerRotation& a, const EulerRotation& b);

}  // namespace oblar
