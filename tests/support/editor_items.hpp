// Stand-ins for the app's editor items, stored in an item source under their references.
#pragma once

#include <memory>
#include <string>

#include "platform/item_store.hpp"
#include "platform/shape_item.hpp"
#include "platform/voxel_shape.hpp"

namespace oblar::testing {

// A solid cube of `side` blocks in one colour.
inline std::shared_ptr<EditableVoxelShape> solidCube(int side, const RgbaColor& color = {200, 200, 200}) {
  auto shape = EditableVoxelShape::create();
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y)
      for (int z = 0; z < side; ++z) shape->addBlock(color, {x, y, z});
  return shape;
}

// Stores the shape as an item of the source; false when it can't.
inline bool storeShape(ItemSource& source, const std::string& fullName, const VoxelShape& shape) {
  auto ref = ItemReference::parse(fullName);
  auto data = shapeItemData(shape);
  if (!ref || !data.item) return false;
  return source.store(*ref, writeVoxelFile(*data.item)).empty();
}

}  // namespace oblar::testing
