// Voxel shapes at memory speed: a 128^3 item file read into a shape, a copy of the shape and a
// walk over its blocks, each beside the plain algorithm on a flat grid of the same blocks
// (checked to hold the same blocks).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/shape_item.hpp"
#include "platform/voxel_file.hpp"

namespace {

using namespace oblar;

constexpr int kSide = 128;

// A ball of eight colours filling about half of a 128-cube, as a voxel file.
const ByteData& itemFile() {
  static const ByteData bytes = [] {
    VoxelItemData item;
    VoxelShapeData& s = item.shapes.emplace_back();
    s.name = "ball";
    for (int i = 0; i < 8; ++i) s.palette.push_back(RgbaColor::fromHsv(i * 45.0, 0.7, 0.9));
    s.resize({-64, -64, -64}, {kSide, kSide, kSide});
    for (int z = -64; z < 64; ++z) {
      for (int y = -64; y < 64; ++y) {
        for (int x = -64; x < 64; ++x) {
          if (x * x + y * y + z * z < 62 * 62) s.setBlock(x, y, z, std::uint8_t(1 + ((x ^ y ^ z) & 7)));
        }
      }
    }
    return writeVoxelFile(item);
  }();
  return bytes;
}

// The plain algorithm: the file's cells widened into one flat array of palette indices.
struct FlatShape {
  std::array<int, 3> origin{};
  std::array<int, 3> size{};
  std::vector<std::uint16_t> cells;
};

FlatShape readFlat(const ByteData& bytes) {
  VoxelFileResult r = readVoxelFile(bytes);
  const VoxelShapeData& d = r.item->shapes.front();
  return {d.origin, d.size, std::vector<std::uint16_t>(d.blocks.begin(), d.blocks.end())};
}

bool sameBlocks(const VoxelShape& shape, const FlatShape& flat) {
  std::size_t n = 0;
  for (std::uint16_t v : flat.cells) n += v != 0;
  if (shape.blockCount() != n) return false;
  bool same = true;
  shape.forEachBlock([&](const BlockCoords& c, int index) {
    const std::size_t i = (std::size_t(c.z - flat.origin[2]) * flat.size[1] + (c.y - flat.origin[1])) * flat.size[0] +
                          (c.x - flat.origin[0]);
    same = same && flat.cells[i] == index;
  });
  return same;
}

void BM_LoadShape128(benchmark::State& state) {
  const ByteData& bytes = itemFile();
  if (!sameBlocks(*shapeFromVoxelFile(bytes, true).shape, readFlat(bytes))) {
    return state.SkipWithError("the shape and the flat grid differ");
  }
  for (auto _ : state) benchmark::DoNotOptimize(shapeFromVoxelFile(bytes, true).shape);
}
void BM_LoadShape128Plain(benchmark::State& state) {
  const ByteData& bytes = itemFile();
  for (auto _ : state) benchmark::DoNotOptimize(readFlat(bytes));
}
BENCHMARK(BM_LoadShape128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadShape128Plain)->Unit(benchmark::kMillisecond);

void BM_CopyShape128(benchmark::State& state) {
  auto shape = shapeFromVoxelFile(itemFile(), true).shape;
  if (!sameBlocks(*shape->readOnlyCopy(), readFlat(itemFile()))) return state.SkipWithError("the copy differs");
  for (auto _ : state) benchmark::DoNotOptimize(shape->readOnlyCopy());
}
void BM_CopyShape128Plain(benchmark::State& state) {
  FlatShape flat = readFlat(itemFile());
  for (auto _ : state) benchmark::DoNotOptimize(FlatShape(flat));
}
BENCHMARK(BM_CopyShape128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyShape128Plain)->Unit(benchmark::kMillisecond);

// Sums each block's coordinates and index.
void BM_WalkShape128(benchmark::State& state) {
  auto shape = shapeFromVoxelFile(itemFile(), true).shape;
  for (auto _ : state) {
    std::int64_t sum = 0;
    shape->forEachBlock([&sum](const BlockCoords& c, int index) { sum += c.x + c.y + c.z + index; });
    benchmark::DoNotOptimize(sum);
  }
}
void BM_WalkShape128Plain(benchmark::State& state) {
  FlatShape flat = readFlat(itemFile());
  for (auto _ : state) {
    std::int64_t sum = 0;
    std::size_t i = 0;
    for (int z = 0; z < flat.size[2]; ++z) {
      for (int y = 0; y < flat.size[1]; ++y) {
        for (int x = 0; x < flat.size[0]; ++x, ++i) {
          if (std::uint16_t v = flat.cells[i]) sum += x + flat.origin[0] + y + flat.origin[1] + z + flat.origin[2] + v;
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_WalkShape128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkShape128Plain)->Unit(benchmark::kMillisecond);

}  // namespace
