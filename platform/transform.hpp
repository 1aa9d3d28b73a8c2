// Affine transforms (translation, rotation, scale) between an object's space and its parent's.
#pragma once

#include <array>
#include <optional>

#include "platform/quaternion.hpp"
#include "platform/values.hpp"

namespace oblar {

struct Affine {
  // Row-major linear part, then the translation: p' = m * p + t.
  std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3 t;

  static Affine identity() { return {}; }
  // T * R * S: scale first, then rotation, then translation.
  static Affine compose(const Vec3& translation, const Quaternion& rotation, const Vec3& scale);

  Vec3 point(const Vec3& p) const { return linear(p) + t; }
  Vec3 linear(const Vec3& v) const;
  // The transform that applies `o` first, then this.
  Affine operator*(const Affine& o) const;
  // Absent when the transform flattens space (a zero scale).
  std::optional<Affine> inverse() const;
};

// The box in `from`-space carried into the other space: the smallest axis-aligned box holding
// the eight transformed corners.
AxisBox transformBox(const Affine& toOther, const AxisBox& box);

}  // namespace oblar
