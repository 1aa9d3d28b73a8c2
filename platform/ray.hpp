// Ray casts into the scene: `SceneRay` and what it hits, `RayImpact`.
//
// The direction is normalised inside the cast, so distances are world units; a zero direction
// hits nothing. Shapes are tested block by block by an exact grid traversal in block space;
// other objects by their collision box. Hidden objects (or under a hidden ancestor), objects
// whose own blocks are hidden, and objects outside the scene are never hit.
#pragma once

#include <memory>
#include <optional>

#include "platform/group_set.hpp"
#include "platform/voxel_shape.hpp"

namespace oblar {

struct RayImpact {
  double distance = 0;
  SceneObjectPtr object;
  // The object hit when it is a shape.
  std::shared_ptr<VoxelShape> shape;
  // The block hit, for a block-by-block test.
  std::optional<VoxelBlock> block;
  // The face touched: of the block, in block space; of the box, in the object's space.
  std::optional<BlockFace> face;
};

// Where a line o + t d first meets a box (t >= 0; t = 0 when o is inside) and through which
// face. Shared by the casts and the benchmarks.
struct BoxEntry {
  double t = 0;
  BlockFace face = BlockFace::Back;
};
std::optional<BoxEntry> intersectBox(const Vec3& o, const Vec3& d, const AxisBox& box);

// The first block of the shape met by the line o + t d, in block coordinates (t >= 0).
struct BlockEntry {
  double t = 0;
  BlockCoords coords;
  int paletteIndex = 0;
  BlockFace face = BlockFace::Back;
};
std::optional<BlockEntry> traverseBlocks(const VoxelShape& shape, const Vec3& o, const Vec3& d);

class SceneRay {
 public:
  SceneRay() = default;
  SceneRay(const Vec3& origin_, const Vec3& direction_) : origin(origin_), direction(direction_) {}

  Vec3 origin;
  Vec3 direction;

  // The nearest hit under `root` among objects whose physics is not disabled and whose
  // collision groups meet `groups`; per-block kinds are tested by their blocks. `ignore` and
  // its descendants are skipped. On equal distances the object met first (depth first) wins.
  std::optional<RayImpact> cast(const SceneObject& root, const CollisionGroups& groups = CollisionGroups::all(),
                                const SceneObject* ignore = nullptr) const;
  // A hit on this object alone, whatever its physics and groups: its blocks for a shape,
  // otherwise its collision box.
  std::optional<RayImpact> castAgainst(const SceneObject& object) const;
};

}  // namespace oblar
