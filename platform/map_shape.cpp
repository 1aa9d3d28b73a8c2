/*
 * Gives each new map its physics kind, collision group and default scale in the constructor behind
 * create().
 */
#include "platform/map_shape.hpp"

namespace oblar {

MapShape::MapShape() : EditableVoxelShape("Map") {
  setPhysicsKind(PhysicsKind::StaticPerBlock);
  setCollisionGroups({kCollisionGroup});
  setLocalScale(Vec3::one() * kDefaultScale);
}

std::shared_ptr<MapShape> MapShape::create() { return std::shared_ptr<MapShape>(new MapShape()); }

}  // namespace oblar
