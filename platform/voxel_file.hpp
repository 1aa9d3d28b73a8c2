// The voxel file: how an item (a tree of voxel shapes with palettes, pivots, model points and
// collision boxes, plus the item's own palette) is stored and exported.
//
// Format, version 1. All numbers are little-endian; f64 is an IEEE 754 binary64; a text is
// a u8 byte count followed by that many bytes of UTF-8 without control characters.
//
//   magic        4 bytes  "OBVX"
//   version      u16      1
//   flags        u16      0 (reserved)
//   item palette u16 count (<= 255), then count colours of 4 bytes each: R, G, B, A
//   shapes       u16 count (1 to 256), then each shape:
//     parent     i16      -1 for a top-level shape, else the index of an earlier shape
//     name       text
//     position   3 x f64  local position in the parent's space
//     rotation   3 x f64  local rotation, radians
//     scale      3 x f64  local scale
//     pivot      3 x f64
//     origin     3 x i32  block coordinates of the grid's first cell; every cell lies in
//                         [-2^20, 2^20)
//     size       3 x u16  width, height, depth in blocks (each <= 1024; cells <= 2^24)
//     palette    u16 count (<= 255), then count colours
//     collision  u8 0 (none) or 1, then 6 x f64: min X, Y, Z, max X, Y, Z
//     points     u16 count (<= 64), then each: name (text), u8 flags (1 position, 2 rotation),
//                3 x f64 position when flagged, 3 x f64 rotation when flagged
//     blocks     width x height x depth bytes, X fastest, then Y, then Z; 0 is an empty
//                cell, k (1..count) a block of palette entry k
//   nothing may follow the last shape.
//
// Every number must be finite. The parser checks each count and size against the bytes that
// are left before it allocates anything, so no input makes it allocate more than the input's
// own size, and it refuses a file larger than kMaxFileSize.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/values.hpp"

namespace oblar {

struct VoxelPointData {
  std::string name;
  std::optional<Vec3> position;  // in block coordinates
  std::optional<EulerRotation> rotation;
  bool operator==(const VoxelPointData&) const = default;
};

struct VoxelShapeData {
  std::string name;
  int parent = -1;
  Vec3 position;
  EulerRotation rotation;
  Vec3 scale = Vec3::one();
  Vec3 pivot;
  std::array<int, 3> origin{0, 0, 0};
  std::array<int, 3> size{0, 0, 0};
  std::vector<RgbaColor> palette;
  std::vector<std::uint8_t> blocks;  // size[0] * size[1] * size[2] cells
  std::optional<AxisBox> collisionBox;
  std::vector<VoxelPointData> points;

  // Sets the grid to width x height x depth empty cells starting at `first`.
  void resize(std::array<int, 3> first, std::array<int, 3> extent);
  // The palette entry (1-based) of the cell at block coordinates, 0 when empty or outside.
  std::uint8_t blockAt(int x, int y, int z) const;
  // Sets a cell inside the grid; false outside it.
  bool setBlock(int x, int y, int z, std::uint8_t entry);
  std::size_t blockCount() const;
  bool operator==(const VoxelShapeData&) const = default;

 private:
  std::optional<std::size_t> cell(int x, int y, int z) const;
};

struct VoxelItemData {
  std::vector<RgbaColor> palette;
  std::vector<VoxelShapeData> shapes;  // each parent comes before its children
  bool operator==(const VoxelItemData&) const = default;
};

struct VoxelFileLimits {
  static constexpr std::size_t kMaxFileSize = 64u << 20;
  static constexpr int kMaxShapes = 256;
  static constexpr int kMaxSide = 1024;
  static constexpr std::size_t kMaxCells = std::size_t{1} << 24;
  static constexpr int kMaxPaletteEntries = 255;
  static constexpr int kMaxPoints = 64;
  static constexpr int kMaxCoordinate = 1 << 20;
};

struct VoxelFileResult {
  std::optional<VoxelItemData> item;
  std::string error;  // "voxel file: ..." when item is absent
};

// Who checks that each cell's index has an entry in its shape's palette: the reader, or a
// caller that checks the cells as it copies them and, for a cell without entry, refuses the
// file with `checkVoxelItem`'s error. Every other rule the reader checks either way, and a file
// it refuses gets the same error as with the reader's check.
enum class VoxelCellCheck { Reader, Caller };

// Reads a voxel file; never raises, never reads past the input.
VoxelFileResult readVoxelFile(const std::uint8_t* data, std::size_t size, VoxelCellCheck check = VoxelCellCheck::Reader);
inline VoxelFileResult readVoxelFile(const ByteData& bytes, VoxelCellCheck check = VoxelCellCheck::Reader) {
  return readVoxelFile(bytes.data(), bytes.size(), check);
}

// Writes an item; raises a ScriptError for an item the reader would refuse.
ByteData writeVoxelFile(const VoxelItemData& item);

// The reader's rules for one item, without the bytes: the error, or "" when it is sound.
std::string checkVoxelItem(const VoxelItemData& item);
// The rule for the grid of shape `index` alone, to test before the cells are made.
std::string checkVoxelGrid(int index, const std::array<int, 3>& origin, const std::array<int, 3>& size);

}  // namespace oblar
