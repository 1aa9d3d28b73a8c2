// The world's map: an editable shape under the scene root, static per block, in the map's
// collision group 1, scaled 5 world units to a block until the world sets otherwise.
#pragma once

#include <memory>

#include "platform/voxel_shape.hpp"

namespace oblar {

class MapShape final : public EditableVoxelShape {
 public:
  static constexpr int kCollisionGroup = 1;
  static constexpr double kDefaultScale = 5;

  static std::shared_ptr<MapShape> create();
  std::string_view typeName() const override { return "MapShape"; }

  // The height of one map block in world units (the Y scale).
  double blockHeight() const { return localScale().y; }

 private:
  MapShape();
};

}  // namespace oblar
