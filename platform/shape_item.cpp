#include "platform/shape_item.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace oblar {

// Makes shapes straight from a file's grid: a grid the reader would accept is copied in bulk.
struct ShapeGridLoader {
  static std::shared_ptr<VoxelShape> make(const std::string& name, bool editable) {
    if (editable) return EditableVoxelShape::create(name);
    return std::shared_ptr<VoxelShape>(new VoxelShape(name));
  }

  // The grid in bulk, its cells checked as they are copied; false, leaving the shape without
  // blocks, when the grid is not one the reader would accept.
  static bool fillBulk(VoxelShape& s, const VoxelShapeData& d) {
    const std::size_t cells = std::size_t(std::max(0, d.size[0])) * std::max(0, d.size[1]) * std::max(0, d.size[2]);
    if (d.blocks.size() != cells || !checkVoxelGrid(0, d.origin, d.size).empty()) return false;
    return cells == 0 || s.fillBlocks(d.origin, d.size, d.blocks.data());
  }

  // Each block that fits, on its own.
  static void fillEach(VoxelShape& s, const VoxelShapeData& d) {
    for (int z = 0; z < d.size[2]; ++z) {
      for (int y = 0; y < d.size[1]; ++y) {
        for (int x = 0; x < d.size[0]; ++x) {
          int x0 = d.origin[0] + x, y0 = d.origin[1] + y, z0 = d.origin[2] + z;
          if (int entry = d.blockAt(x0, y0, z0)) s.putBlock({x0, y0, z0}, entry);
        }
      }
    }
  }
};

namespace {

using L = VoxelFileLimits;

// Everything of one shape but its blocks, then the blocks when the file can hold them.
std::string describeShape(const VoxelShape& s, int parent, int index, VoxelShapeData& out) {
  out.name = s.name();
  out.parent = parent;
  out.position = s.localPosition();
  out.rotation = s.localRotation();
  out.scale = s.localScale();
  out.pivot = s.pivot();
  out.collisionBox = s.assignedCollisionBox();
  for (const auto& e : s.palette().entries()) out.palette.push_back(e.color);
  for (const auto& p : s.points()) out.points.push_back({p.name, p.coordinates, p.rotation});
  // A palette too large for the file is reported by the item's check; its cells are not made.
  if (s.blockCount() == 0 || out.palette.size() > L::kMaxPaletteEntries) return {};
  AxisBox box = s.blockBox();
  std::array<int, 3> origin{int(box.min.x), int(box.min.y), int(box.min.z)};
  std::array<int, 3> size{int(box.max.x) - origin[0], int(box.max.y) - origin[1], int(box.max.z) - origin[2]};
  if (auto e = checkVoxelGrid(index, origin, size); !e.empty()) return e;
  out.resize(origin, size);
  s.forEachBlock([&out](const BlockCoords& c, int index) { out.setBlock(c.x, c.y, c.z, std::uint8_t(index)); });
  return {};
}

// With `strict` (a file whose cells the reader left unchecked), null for a grid the reader
// would refuse; otherwise such a grid keeps each block that fits.
std::shared_ptr<VoxelShape> buildShape(const VoxelShapeData& d, bool editable, bool strict) {
  auto s = ShapeGridLoader::make(d.name, editable);
  for (const auto& c : d.palette) s->palette().add(c);
  if (!ShapeGridLoader::fillBulk(*s, d)) {
    if (strict) return nullptr;
    ShapeGridLoader::fillEach(*s, d);
  }
  s->setPivot(d.pivot);
  for (const auto& p : d.points) s->addPoint(p.name, p.position.value_or(Vec3{}), p.rotation.value_or(EulerRotation{}));
  s->setLocalPosition(d.position);
  s->setLocalRotation(d.rotation);
  s->setLocalScale(d.scale);
  s->setCollisionBox(d.collisionBox);
  return s;
}

std::vector<std::shared_ptr<VoxelShape>> buildAll(const VoxelItemData& item, bool editable, bool strict) {
  std::vector<std::shared_ptr<VoxelShape>> out;
  for (std::size_t i = 0; i < item.shapes.size(); ++i) {
    const auto& d = item.shapes[i];
    std::shared_ptr<VoxelShape> shape = buildShape(d, editable, strict);
    if (!shape) return {};
    if (d.parent >= 0 && std::size_t(d.parent) < i) out[d.parent]->addChild(shape);
    out.push_back(std::move(shape));
  }
  return out;
}

std::shared_ptr<VoxelShape> rootOf(const std::vector<std::shared_ptr<VoxelShape>>& shapes) {
  if (shapes.empty()) return nullptr;
  auto root = shapes.front();
  for (std::size_t i = 1; i < shapes.size(); ++i) {
    if (!shapes[i]->parent()) root->addChild(shapes[i], KeepWorld::Yes);
  }
  return root;
}

}  // namespace

ShapeItemResult shapeItemData(const SceneObject& item, const ShapePalette* palette) {
  VoxelItemData data;
  if (palette) {
    for (const auto& e : palette->entries()) data.palette.push_back(e.color);
  }
  // Depth first, children in order: each parent comes before its children.
  std::vector<std::pair<const SceneObject*, int>> stack;
  auto pushChildren = [&stack](const SceneObject& o, int index) {
    const auto& kids = o.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(it->get(), index);
  };
  if (dynamic_cast<const VoxelShape*>(&item)) {
    stack.emplace_back(&item, -1);
  } else {
    pushChildren(item, -1);
  }
  while (!stack.empty()) {
    auto [object, parent] = stack.back();
    stack.pop_back();
    const auto* shape = dynamic_cast<const VoxelShape*>(object);
    if (!shape) continue;
    int index = static_cast<int>(data.shapes.size());
    if (index >= L::kMaxShapes) return {std::nullopt, fmt::format("voxel file: too many shapes (at most {})", L::kMaxShapes)};
    if (auto e = describeShape(*shape, parent, index, data.shapes.emplace_back()); !e.empty()) return {std::nullopt, e};
    pushChildren(*shape, index);
  }
  if (auto e = checkVoxelItem(data); !e.empty()) return {std::nullopt, e};
  return {std::move(data), {}};
}

std::vector<std::shared_ptr<VoxelShape>> buildShapes(const VoxelItemData& item, bool editable) {
  return buildAll(item, editable, false);
}

std::shared_ptr<VoxelShape> buildRootShape(const VoxelItemData& item, bool editable) {
  return rootOf(buildShapes(item, editable));
}

ShapeFileResult shapeFromVoxelFile(const ByteData& bytes, bool editable) {
  // The reader leaves the cells to the shapes' fill, so that each cell is read once.
  auto read = readVoxelFile(bytes, VoxelCellCheck::Caller);
  if (!read.item) return {nullptr, read.error};
  auto root = rootOf(buildAll(*read.item, editable, true));
  if (!root) return {nullptr, checkVoxelItem(*read.item)};
  return {std::move(root), {}};
}

std::shared_ptr<ShapePalette> buildItemPalette(const VoxelItemData& item) {
  auto palette = std::make_shared<ShapePalette>();
  for (const auto& c : item.palette) palette->add(c);
  return palette;
}

}  // namespace oblar
