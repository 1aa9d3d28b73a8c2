/*
 * Exercises the binary voxel format from both ends: writing an item and reading it back, and
 * feeding the reader damaged bytes. cube and hat build valid items; OneShape serialises a small
 * one and names its byte offsets, so that a test can overwrite a single field. The reader reports
 * a failure through an empty item and an error text, whereas the writer throws a ScriptError.
 * checkVoxelItem gives the same kind of text for an item in memory. A change to the field layout
 * must be carried into the OneShape offsets.
 */
#include "platform/voxel_file.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "platform/script.hpp"

namespace oblar {
namespace {

// Fills two opposite corners of a 2 x 2 x 2 grid with palette entries 1 and 2 and leaves the other
// six cells at 0, which means no block. Coordinates include the origin, so the first corner is the
// origin itself.
VoxelShapeData cube(std::string name, std::array<int, 3> origin) {
  VoxelShapeData s;
  s.name = std::move(name);
  s.palette = {RgbaColor(255, 0, 0), RgbaColor(0, 0, 255, 128)};
  s.resize(origin, {2, 2, 2});
  s.setBlock(origin[0], origin[1], origin[2], 1);
  s.setBlock(origin[0] + 1, origin[1] + 1, origin[2] + 1, 2);
  return s;
}

// A hat: a root with a collision box and model points, and one child shape.
VoxelItemData hat() {
  VoxelItemData item;
  item.palette = {RgbaColor(10, 20, 30), RgbaColor(40, 50, 60, 0)};
  auto root = cube("root", {-1, 0, -3});
  root.pivot = {1, 0.5, 1};
  root.collisionBox = AxisBox({-1, 0, -3}, {1, 2, -1});
  root.points = {{"ModelPoint_Hat", Vec3(0.5, 1.25, -2), EulerRotation(0.1, -0.2, 3.1)}, {"origin", std::nullopt, std::nullopt}};
  auto brim = cube("brim 🎩", {0, 0, 0});
  // The parent is an index into shapes and must point to an earlier entry, which is why root comes
  // first in the list.
  brim.parent = 0;
  brim.position = {3, -1.5, 0};
  brim.rotation = {0, 1.5707963267948966, 0};
  brim.scale = {0.5, 0.5, 2};
  item.shapes = {root, brim};
  return item;
}

// One shape named "s" with a 2-entry palette, no box, no points, 2 x 2 x 2 cells.
struct OneShape {
  VoxelItemData item;
  ByteData bytes;
  // The offsets chain from the front: shape at 12, name at 14, position at 16, size at 124,
  // palette at 130, blocks at 143. Eight one-byte cells then end the file at 151, the byte named
  // in the truncation errors below.
  static constexpr std::size_t kShape = 12;                            // header, empty item palette
  static constexpr std::size_t kName = kShape + 2;                     // u8 length, then "s"
  static constexpr std::size_t kPosition = kName + 2;                  // 12 f64
  static constexpr std::size_t kSize = kPosition + 96 + 12;            // 3 u16
  static constexpr std::size_t kPalette = kSize + 6;                   // u16 count
  // The added terms are the u16 count, two 4-byte colours, the box flag and the u16 point count,
  // so the flag sits at kBlocks - 3.
  static constexpr std::size_t kBlocks = kPalette + 2 + 8 + 1 + 2;     // after box flag and point count
  OneShape() {
    item.shapes = {cube("s", {0, 0, 0})};
    bytes = writeVoxelFile(item);
  }
  void put16(std::size_t at, std::uint16_t v) {
    bytes[at] = v & 0xff;
    bytes[at + 1] = v >> 8;
  }
  // Writes the low byte first. The cast to unsigned makes the shifts work on the two's complement
  // pattern, so a negative origin comes out right.
  void put32(std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = (static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff;
  }
};

TEST(VoxelFileTest, RoundTripKeepsEverything) {
  auto item = hat();
  auto bytes = writeVoxelFile(item);
  auto back = readVoxelFile(bytes);
  ASSERT_TRUE(back.item) << back.error;
  EXPECT_EQ(*back.item, item);
  EXPECT_EQ(back.item->shapes[0].blockAt(-1, 0, -3), 1);
  EXPECT_EQ(back.item->shapes[0].blockAt(0, 1, -2), 2);
  EXPECT_EQ(back.item->shapes[0].blockAt(5, 5, 5), 0);
  EXPECT_EQ(back.item->shapes[0].blockCount(), 2u);
  EXPECT_FALSE(back.item->shapes[0].setBlock(9, 0, 0, 1));
  // The refused setBlock above must have left the grid alone, or these bytes would differ.
  EXPECT_EQ(writeVoxelFile(*back.item), bytes);
}

TEST(VoxelFileTest, EveryTruncationIsRefused) {
  auto bytes = writeVoxelFile(hat());
  // Cuts the file at each length short of the full one. The common prefix shows that the reader
  // itself refused it with a message.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    auto r = readVoxelFile(bytes.data(), n);
    EXPECT_FALSE(r.item) << n;
    EXPECT_EQ(r.error.rfind("voxel file: ", 0), 0u) << n;
  }
  EXPECT_EQ(readVoxelFile(bytes.data(), 20).error, "voxel file: truncated at byte 20");
  // With no bytes at all the magic check answers, not the truncation error.
  EXPECT_EQ(readVoxelFile(nullptr, 0).error, "voxel file: not a voxel file");
}

TEST(VoxelFileTest, MalformedFilesAreRefusedWithTheirError) {
  struct Case {
    const char* what;
    std::function<void(OneShape&)> spoil;
    std::string error;
  };
  auto nan = std::bit_cast<std::uint64_t>(std::nan(""));
  // Each entry damages a fresh file in one way and gives the exact error. For example, setting the
  // third side to 3 asks for 2 x 2 x 3 = 12 cells where 8 are stored, so the data runs out at 151;
  // setting it to 1 uses 4 and leaves 4 bytes over.
  std::vector<Case> cases = {
      {"magic", [](OneShape& f) { f.bytes[0] = 'X'; }, "voxel file: not a voxel file"},
      {"version", [](OneShape& f) { f.put16(4, 2); }, "voxel file: unsupported version 2"},
      {"flags", [](OneShape& f) { f.put16(6, 1); }, "voxel file: unknown flags"},
      {"trailing byte", [](OneShape& f) { f.bytes.push_back(0); }, "voxel file: 1 bytes after the last shape"},
      {"no shapes", [](OneShape& f) { f.put16(10, 0); }, "voxel file: no shapes"},
      {"too many shapes", [](OneShape& f) { f.put16(10, 300); }, "voxel file: too many shapes (300, at most 256)"},
      {"more shapes than bytes", [](OneShape& f) { f.put16(10, 2); }, "voxel file: truncated at byte 151"},
      {"grid larger than the data", [](OneShape& f) { f.put16(OneShape::kSize + 4, 3); },
       "voxel file: truncated at byte 151"},
      {"grid smaller than the data", [](OneShape& f) { f.put16(OneShape::kSize + 4, 1); },
       "voxel file: 4 bytes after the last shape"},
      {"huge dimensions",
       [](OneShape& f) {
         // The size limits must be tested before the cells are read, otherwise this short file
         // would report truncation instead.
         for (int a = 0; a < 3; ++a) f.put16(OneShape::kSize + 2 * a, 60000);
       },
       "voxel file: shape 0 is 60000 x 60000 x 60000 blocks (each side at most 1024, at most 16777216 blocks)"},
      {"too many cells",
       [](OneShape& f) {
         // Each side is within its own limit here, but 1024 x 1024 x 1024 = 1073741824 cells
         // exceed the total.
         for (int a = 0; a < 3; ++a) f.put16(OneShape::kSize + 2 * a, 1024);
       },
       "voxel file: shape 0 is 1024 x 1024 x 1024 blocks (each side at most 1024, at most 16777216 blocks)"},
      {"cells past the coordinate range", [](OneShape& f) { f.put32(OneShape::kSize - 12, (1 << 20) - 1); },
       "voxel file: shape 0: origin coordinate 1048575 out of range"},
      {"origin below the coordinate range", [](OneShape& f) { f.put32(OneShape::kSize - 4, -(1 << 20) - 1); },
       "voxel file: shape 0: origin coordinate -1048577 out of range"},
      {"bad palette index", [](OneShape& f) { f.bytes.back() = 9; },
       "voxel file: shape 0: block (1, 1, 1) uses palette entry 9 of 2"},
      {"palette too long", [](OneShape& f) { f.put16(OneShape::kPalette, 256); },
       "voxel file: too many palette entries in shape 0 (256, at most 255)"},
      {"palette shorter than its blocks",
       [](OneShape& f) {
         // Lowering the count alone would shift the fields that follow, so the second colour's 4
         // bytes go too. The file then stays well formed up to the block that uses entry 2.
         f.put16(OneShape::kPalette, 1);
         f.bytes.erase(f.bytes.begin() + OneShape::kPalette + 6, f.bytes.begin() + OneShape::kPalette + 10);
       },
       "voxel file: shape 0: block (1, 1, 1) uses palette entry 2 of 1"},
      {"parent after itself", [](OneShape& f) { f.put16(OneShape::kShape, 0); },
       "voxel file: shape 0: parent 0 is not an earlier shape"},
      {"not a number",
       [&](OneShape& f) {
         for (int i = 0; i < 8; ++i) f.bytes[OneShape::kPosition + i] = (nan >> (8 * i)) & 0xff;
       },
       "voxel file: shape 0: a number is not finite"},
      {"control character in a name", [](OneShape& f) { f.bytes[OneShape::kName + 1] = '\n'; },
       "voxel file: shape 0: name is not valid text"},
      {"broken UTF-8 in a name", [](OneShape& f) { f.bytes[OneShape::kName + 1] = 0xC3; },
       "voxel file: shape 0: name is not valid text"},
      {"bad box flag", [](OneShape& f) { f.bytes[OneShape::kBlocks - 3] = 7; },
       "voxel file: shape 0: bad collision box flag"},
  };
  for (const auto& c : cases) {
    OneShape f;
    // Proves that the file was good before the damage, so the error can only come from spoil.
    ASSERT_TRUE(readVoxelFile(f.bytes).item);
    c.spoil(f);
    auto r = readVoxelFile(f.bytes);
    EXPECT_FALSE(r.item) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
    // Left to the caller, the cells alone go unchecked: the item's check finds what is left.
    auto deferred = readVoxelFile(f.bytes, VoxelCellCheck::Caller);
    EXPECT_EQ(deferred.item ? checkVoxelItem(*deferred.item) : deferred.error, c.error) << c.what;
    // An item comes back here just for the palette entry cases; the other faults are still caught
    // by the reader.
    EXPECT_EQ(bool(deferred.item), c.error.find("uses palette entry") != std::string::npos) << c.what;
  }
}

TEST(VoxelFileTest, OversizedInputIsRefusedUnread) {
  // A buffer of zeros has no valid magic either, so getting the size error shows that the size is
  // tested first.
  ByteData big(VoxelFileLimits::kMaxFileSize + 1, 0);
  EXPECT_EQ(readVoxelFile(big).error, "voxel file: too large (67108865 bytes, at most 67108864)");
}

TEST(VoxelFileTest, TheWriterRefusesWhatTheReaderWould) {
  auto item = hat();
  item.shapes[1].blocks[0] = 3;
  EXPECT_THROW(writeVoxelFile(item), ScriptError);
  // Each case starts from a fresh hat, so that one rule is broken at a time.
  item = hat();
  item.shapes[0].parent = 1;
  EXPECT_EQ(checkVoxelItem(item), "voxel file: shape 0: parent 1 is not an earlier shape");
  item = hat();
  item.shapes[0].points.resize(65);
  EXPECT_EQ(checkVoxelItem(item), "voxel file: too many points in shape 0 (65, at most 64)");
  item = hat();
  item.shapes[0].blocks.pop_back();
  EXPECT_EQ(checkVoxelItem(item), "voxel file: shape 0: 7 cells for a grid of 8");
  EXPECT_EQ(checkVoxelItem({}), "voxel file: no shapes");
}

}  // namespace
}  // namespace oblar
