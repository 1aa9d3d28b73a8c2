#include "ui/box_outline.hpp"

namespace oblar::box_outline {

namespace {

enum class Axis { X, Y, Z };

EdgePlacement edge(Axis along, const Vec3& position, const Vec3& size, double t) {
  Vec3 scale(t, t, t);
  if (along == Axis::X) scale.x = size.x;
  if (along == Axis::Y) scale.y = size.y;
  if (along == Axis::Z) scale.z = size.z;
  return {position, scale};
}

}  // namespace

std::array<EdgePlacement, 12> placeEdges(const Vec3& size, double t) {
  const double x = size.x, y = size.y, z = size.z;
  std::array<EdgePlacement, 12> edges{
      edge(Axis::X, {0, 0, 0}, size, t), edge(Axis::X, {0, 0, z}, size, t), edge(Axis::Z, {0, 0, 0}, size, t),
      edge(Axis::Z, {x, 0, 0}, size, t), edge(Axis::X, {0, y, 0}, size, t), edge(Axis::X, {0, y, z}, size, t),
      edge(Axis::Z, {0, y, 0}, size, t), edge(Axis::Z, {x, y, 0}, size, t), edge(Axis::Y, {0, 0, 0}, size, t),
      edge(Axis::Y, {0, 0, z}, size, t), edge(Axis::Y, {x, 0, 0}, size, t), edge(Axis::Y, {x, 0, z}, size, t),
  };
  edges[11].scale.y = y + t;
  return edges;
}

}  // namespace oblar::box_outline
