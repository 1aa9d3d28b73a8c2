// The box outline: the twelve edges of a box as thin one-block bars, its origin at the box's
// minimum corner.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/scene_object.hpp"
#include "platform/values.hpp"
#include "platform/voxel_shape.hpp"

namespace oblar {

class World;

namespace box_outline {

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

}  // namespace box_outline

// The outline object; its first twelve children are the edges, in the order above.
class BoxOutlineObject : public SceneObject {
 public:
  static constexpr int kEdges = 12;

  static std::shared_ptr<BoxOutlineObject> create(const Vec3& size, double thickness,
                                                  std::optional<RgbaColor> color = std::nullopt);

  const Vec3& size() const { return size_; }
  double thickness() const { return thickness_; }
  // The colour last given; absent when none was.
  const std::optional<RgbaColor>& color() const { return color_; }
  // Edge k, 1 to 12.
  std::shared_ptr<VoxelShape> edge(int k) const;

  // Stores what is given, keeps the rest, and lays the edges out again. The edges keep the
  // colour they were made with.
  void resize(std::optional<Vec3> size = std::nullopt, std::optional<double> thickness = std::nullopt,
              std::optional<RgbaColor> color = std::nullopt);

 protected:
  BoxOutlineObject() : SceneObject(std::string()) {}
  BoxOutlineObject(const BoxOutlineObject&) = default;
  std::shared_ptr<SceneObject> cloneSelf() const override;

 private:
  Vec3 size_;
  double thickness_ = 0;
  std::optional<RgbaColor> color_;
};

class BoxOutline {
 public:
  static constexpr std::string_view kName = "box_outline";

  explicit BoxOutline(World&) {}

  // Twelve edges of `color` (white when absent), laid out for the size and thickness.
  std::shared_ptr<BoxOutlineObject> create(const Vec3& size, double thickness,
                                           std::optional<RgbaColor> color = std::nullopt) const {
    return BoxOutlineObject::create(size, thickness, color);
  }
};

}  // namespace oblar
