// The avatar's body plan, shared by the body and head templates and by every wearable fitted
// to them, and a small builder for the shapes of an item.
//
// Each body part's blocks start at (0, 0, 0). The Body and the Head turn about the centre of
// their block box; arms, hands, legs and feet about their joint, so that the animations swing
// them from the shoulder, wrist, hip and ankle. Every part that carries a wearable has its
// "origin" point on the bottom centre of its box. A wearable's cells are laid out in the part's
// block grid, shifted by `offset` (half a block where the wearable wraps around the part), and
// its own "origin" point is the part's plus that offset.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/values.hpp"
#include "platform/voxel_file.hpp"

namespace oblar::bundle::layout {

struct Cell {
  int x = 0, y = 0, z = 0;
  auto operator<=>(const Cell&) const = default;
};

// One body part of the template.
struct Part {
  const char* name;
  const char* parent;    // "" for the root
  std::array<int, 3> size;
  Vec3 pivot;            // block coordinates
  Vec3 position;         // in the parent's own space
  Vec3 origin;           // the "origin" point, where wearables attach
};

// clang-format off
inline const Part kBody      {"Body",      "",         {8, 8, 4}, {4, 4, 2},     {},              {4, 0, 2}};
inline const Part kHead      {"Head",      "Body",     {8, 8, 8}, {4, 4, 4},     {0, 8, 0},       {4, 0, 4}};
inline const Part kRightArm  {"RightArm",  "Body",     {4, 2, 2}, {0, 1, 1},     {4, 3, 0},       {2, 0, 1}};
inline const Part kRightHand {"RightHand", "RightArm", {2, 2, 2}, {0, 1, 1},     {4, 0, 0},       {1, 0, 1}};
inline const Part kLeftArm   {"LeftArm",   "Body",     {4, 2, 2}, {4, 1, 1},     {-4, 3, 0},      {2, 0, 1}};
inline const Part kLeftHand  {"LeftHand",  "LeftArm",  {2, 2, 2}, {2, 1, 1},     {-4, 0, 0},      {1, 0, 1}};
inline const Part kRightLeg  {"RightLeg",  "Body",     {3, 5, 3}, {1.5, 5, 1.5}, {2, -4, 0},      {1.5, 0, 1.5}};
inline const Part kRightFoot {"RightFoot", "RightLeg", {3, 3, 4}, {1.5, 3, 1.5}, {0, -5, 0},      {1.5, 0, 2}};
inline const Part kLeftLeg   {"LeftLeg",   "Body",     {3, 5, 3}, {1.5, 5, 1.5}, {-2, -4, 0},     {1.5, 0, 1.5}};
inline const Part kLeftFoot  {"LeftFoot",  "LeftLeg",  {3, 3, 4}, {1.5, 3, 1.5}, {0, -5, 0},      {1.5, 0, 2}};
// clang-format on

// Parents before children, as an item stores them.
inline const std::array<const Part*, 10> kParts = {&kBody,    &kHead,      &kRightArm, &kRightHand, &kLeftArm,
                                                   &kLeftHand, &kRightLeg, &kRightFoot, &kLeftLeg,  &kLeftFoot};

// The shapes of one item, each a set of cells of palette entries.
class ShapeBuilder {
 public:
  ShapeBuilder(std::string name, std::vector<RgbaColor> palette, int parent = -1) {
    data_.name = std::move(name);
    data_.palette = std::move(palette);
    data_.parent = parent;
  }

  // Fills the cells from `from` to `to`, both included.
  ShapeBuilder& fill(Cell from, Cell to, std::uint8_t entry) {
    for (int x = from.x; x <= to.x; ++x)
      for (int y = from.y; y <= to.y; ++y)
        for (int z = from.z; z <= to.z; ++z) cells_[{x, y, z}] = entry;
    return *this;
  }
  ShapeBuilder& set(Cell c, std::uint8_t entry) {
    cells_[c] = entry;
    return *this;
  }
  // Leaves the cells from `from` to `to` empty.
  ShapeBuilder& clear(Cell from, Cell to) {
    for (int x = from.x; x <= to.x; ++x)
      for (int y = from.y; y <= to.y; ++y)
        for (int z = from.z; z <= to.z; ++z) cells_.erase({x, y, z});
    return *this;
  }
  // Recolours the filled cells the test picks.
  template <class Pick>
  ShapeBuilder& paint(std::uint8_t entry, Pick pick) {
    for (auto& [c, e] : cells_) {
      if (pick(c)) e = entry;
    }
    return *this;
  }
  ShapeBuilder& point(std::string name, const Vec3& at) {
    data_.points.push_back({std::move(name), at, EulerRotation()});
    return *this;
  }
  ShapeBuilder& place(const Vec3& position, const Vec3& pivot) {
    data_.position = position;
    data_.pivot = pivot;
    return *this;
  }
  const std::map<Cell, std::uint8_t>& cells() const { return cells_; }

  // The shape with its grid fitted around its cells.
  VoxelShapeData build() const {
    VoxelShapeData out = data_;
    if (cells_.empty()) return out;
    Cell lo = cells_.begin()->first, hi = lo;
    for (const auto& [c, e] : cells_) {
      lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
      hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
    out.resize({lo.x, lo.y, lo.z}, {hi.x - lo.x + 1, hi.y - lo.y + 1, hi.z - lo.z + 1});
    for (const auto& [c, e] : cells_) out.setBlock(c.x, c.y, c.z, e);
    return out;
  }

 private:
  VoxelShapeData data_;
  std::map<Cell, std::uint8_t> cells_;
};

// An item of the shapes in order, with the first shape's palette as the item's.
inline VoxelItemData itemOf(const std::vector<VoxelShapeData>& shapes) {
  VoxelItemData item;
  item.shapes = shapes;
  if (!shapes.empty()) item.palette = shapes.front().palette;
  return item;
}

}  // namespace oblar::bundle::layout
