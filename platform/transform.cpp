/*
 * Composes, chains and inverts affine transforms, held as a row-major 3 by 3 matrix and a
 * translation, and carries boxes through them. In a product a * b, b applies first, so the order
 * of factors matters.
 */
#include "platform/transform.hpp"

#include <algorithm>
#include <cmath>

namespace oblar {

Affine Affine::compose(const Vec3& translation, const Quaternion& rotation, const Vec3& scale) {
  Affine a;
  // Each matrix column is the image of one scaled axis, so scaling happens before rotation.
  const Vec3 axes[3] = {rotation.rotate({scale.x, 0, 0}), rotation.rotate({0, scale.y, 0}),
                        rotation.rotate({0, 0, scale.z})};
  for (int c = 0; c < 3; ++c) {
    a.m[0 * 3 + c] = axes[c].x;
    a.m[1 * 3 + c] = axes[c].y;
    a.m[2 * 3 + c] = axes[c].z;
  }
  a.t = translation;
  return a;
}

Vec3 Affine::linear(const Vec3& v) const {
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
          m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

Affine Affine::operator*(const Affine& o) const {
  Affine r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r.m[i * 3 + j] = m[i * 3] * o.m[j] + m[i * 3 + 1] * o.m[3 + j] + m[i * 3 + 2] * o.m[6 + j];
    }
  }
  r.t = point(o.t);
  return r;
}

std::optional<Affine> Affine::inverse() const {
  // These cofactors serve both the determinant and the first row of products that form the
  // inverse's first column.
  const double c00 = m[4] * m[8] - m[5] * m[7];
  const double c01 = m[5] * m[6] - m[3] * m[8];
  const double c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  // A zero scale on one axis gives a zero determinant and no inverse; NaN and infinity are refused
  // too.
  if (!std::isfinite(det) || std::fabs(det) < 1e-300) return std::nullopt;
  const double k = 1 / det;
  Affine r;
  r.m = {c00 * k,
         (m[2] * m[7] - m[1] * m[8]) * k,
         (m[1] * m[5] - m[2] * m[4]) * k,
         c01 * k,
         (m[0] * m[8] - m[2] * m[6]) * k,
         (m[2] * m[3] - m[0] * m[5]) * k,
         c02 * k,
         (m[1] * m[6] - m[0] * m[7]) * k,
         (m[0] * m[4] - m[1] * m[3]) * k};
  // Solving y = Mx + t for x gives a translation of -M⁻¹t, so r.m must be filled before this call.
  r.t = -r.linear(t);
  return r;
}

AxisBox transformBox(const Affine& toOther, const AxisBox& box) {
  AxisBox out;
  // The bits of i choose the corner: 5 takes max x, min y and max z. A rotation can make any
  // corner an extreme, so all eight are needed.
  for (int i = 0; i < 8; ++i) {
    Vec3 corner{i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z};
    Vec3 p = toOther.point(corner);
    // The first corner seeds both bounds, keeping the default box out of the result.
    if (i == 0) {
      out = {p, p};
      continue;
    }
    out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z)};
    out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z)};
  }
  return out;
}

}  // namespace oblar
