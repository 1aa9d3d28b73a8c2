// The box outline: the twelve edges of a box as thin bars, its origin at the minimum corner.
#pragma once

#include <array>

#include "platform/values.hpp"

namespace oblar::box_outline {

// Where one edge goes: it fills the box from `position` to `position + scale`.
struct EdgePlacement {
  Vec3 position;
  Vec3 scale;
  bool operator==(const EdgePlacement&) const = default;
};

// Edges 1-12: bottom front, bottom back, bottom left, bottom right, the same four on top, then
// the verticals left front, left back, right front, right back. The last one is a thickness
// longer, which closes the far top corner.
std::array<EdgePlacement, 12> placeEdges(const Vec3& size, double thickness);

}  // namespace oblar::box_outline
