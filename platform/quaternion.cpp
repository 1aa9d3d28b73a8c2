#include "platform/quaternion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace oblar {

Quaternion Quaternion::axisAngle(const Vec3& axis, double angle) {
  Vec3 a = axis.normalized();
  if (a == Vec3::zero()) return {};
  double s = std::sin(angle / 2);
  return {std::cos(angle / 2), a.x * s, a.y * s, a.z * s};
}

Quaternion Quaternion::fromEuler(const EulerRotation& r) {
  return axisAngle(Vec3::up(), r.y) * axisAngle(Vec3::right(), r.x) * axisAngle(Vec3::forward(), r.z);
}

Quaternion Quaternion::fromTo(const Vec3& from, const Vec3& to) {
  Vec3 a = from.normalized();
  Vec3 b = to.normalized();
  if (a == Vec3::zero() || b == Vec3::zero()) return {};
  double d = Vec3::dot(a, b);
  if (d < -1 + 1e-12) {
    // Opposite: half a turn about any axis across `a`.
    Vec3 axis = Vec3::cross(a, std::fabs(a.x) < 0.9 ? Vec3::right() : Vec3::up());
    return axisAngle(axis, std::numbers::pi);
  }
  Vec3 c = Vec3::cross(a, b);
  return Quaternion(1 + d, c.x, c.y, c.z).normalized();
}

Quaternion Quaternion::slerp(const Quaternion& a, const Quaternion& b, double t) {
  const Quaternion p = a.normalized();
  Quaternion q = b.normalized();
  double d = p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
  if (d < 0) {
    q = {-q.w, -q.x, -q.y, -q.z};
    d = -d;
  }
  double wp = 1 - t;
  double wq = t;
  if (d < 1 - 1e-9) {
    // Far enough apart for the sine weights; nearer, the straight blend is as good.
    const double angle = std::acos(std::min(d, 1.0));
    const double s = std::sin(angle);
    wp = std::sin((1 - t) * angle) / s;
    wq = std::sin(t * angle) / s;
  }
  return Quaternion(p.w * wp + q.w * wq, p.x * wp + q.x * wq, p.y * wp + q.y * wq, p.z * wp + q.z * wq).normalized();
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
          w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
}

Vec3 Quaternion::rotate(const Vec3& v) const {
  // v' = v + 2w (u x v) + 2 u x (u x v), with u the vector part.
  Vec3 u{x, y, z};
  Vec3 t = Vec3::cross(u, v) * 2.0;
  return v + t * w + Vec3::cross(u, t);
}

Quaternion Quaternion::normalized() const {
  double n = std::sqrt(w * w + x * x + y * y + z * z);
  if (n == 0 || !std::isfinite(n)) return {};
  return {w / n, x / n, y / n, z / n};
}

EulerRotation Quaternion::toEuler() const {
  // Matrix entries of R = Ry Rx Rz that the angles are read from.
  const Quaternion q = normalized();
  double m02 = 2 * (q.x * q.z + q.w * q.y);
  double m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  double m12 = 2 * (q.y * q.z - q.w * q.x);
  double m10 = 2 * (q.x * q.y + q.w * q.z);
  double m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  double pitch = std::asin(std::clamp(-m12, -1.0, 1.0));
  if (std::fabs(m12) < 1 - 1e-12) return {pitch, std::atan2(m02, m22), std::atan2(m10, m11)};
  // Looking straight up or down: roll folds into yaw.
  double m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  double m20 = 2 * (q.x * q.z - q.w * q.y);
  return {pitch, std::atan2(-m20, m00), 0};
}

Vec3 rotate(const EulerRotation& r, const Vec3& v) { return Quaternion::fromEuler(r).rotate(v); }

EulerRotation operator*(const EulerRotation& a, const EulerRotation& b) {
  return (Quaternion::fromEuler(a) * Quaternion::fromEuler(b)).toEuler();
}

}  // namespace oblar
