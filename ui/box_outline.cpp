/*
 * Draws the edges of a box by giving each of twelve one-block shapes its own position and scale.
 * Creation adds the shapes as children, and resize pairs child k with placement k - 1, so child
 * order and placement order must stay in step. A new layout moves and rescales the same children
 * instead of making new ones.
 */
#include "ui/box_outline.hpp"

namespace oblar {

namespace box_outline {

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
  // The two top bars that lead to the far corner stop short of it, so this upright fills it. For
  // size (10, 6, 4) and thickness 1 it starts at (10, 0, 4) and is 7 high, ending at (11, 7, 5).
  edges[11].scale.y = y + t;
  return edges;
}

}  // namespace box_outline

std::shared_ptr<BoxOutlineObject> BoxOutlineObject::create(const Vec3& size, double thickness,
                                                           std::optional<RgbaColor> color) {
  // The constructor is protected, so std::make_shared can't reach it.
  std::shared_ptr<BoxOutlineObject> box(new BoxOutlineObject());
  auto block = EditableVoxelShape::create();
  block->addBlock(color.value_or(RgbaColor(255, 255, 255, 255)), {0, 0, 0});
  for (int k = 0; k < kEdges; ++k) box->addChild(block->readOnlyCopy());
  box->resize(size, thickness, color);
  return box;
}

// Null when k is out of range, or when that child is missing or not a VoxelShape; resize skips
// such an edge.
std::shared_ptr<VoxelShape> BoxOutlineObject::edge(int k) const {
  if (k < 1 || k > kEdges || static_cast<std::size_t>(k) > childCount()) return nullptr;
  return std::dynamic_pointer_cast<VoxelShape>(child(static_cast<std::size_t>(k - 1)));
}

void BoxOutlineObject::resize(std::optional<Vec3> size, std::optional<double> thickness,
                              std::optional<RgbaColor> color) {
  if (size) size_ = *size;
  if (thickness) thickness_ = *thickness;
  if (color) color_ = color;
  const auto placements = box_outline::placeEdges(size_, thickness_);
  for (int k = 1; k <= kEdges; ++k) {
    const auto e = edge(k);
    if (!e) continue;
    e->setLocalPosition(placements[k - 1].position);
    e->setLocalScale(placements[k - 1].scale);
  }
}

std::shared_ptr<SceneObject> BoxOutlineObject::cloneSelf() const {
  return std::shared_ptr<SceneObject>(new BoxOutlineObject(*this));
}

}  // namespace oblar
