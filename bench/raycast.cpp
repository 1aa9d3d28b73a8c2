// Rays through a 64 x 64 x 64 shape: the grid traversal beside a test of every block.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/platform.hpp"
#include "platform/ray.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

constexpr int kSide = 64;

// A sparse 64-cube (about one cell in 16 filled, by a fixed pseudo-random sequence), turned,
// scaled and pivoted, and rays from outside across it.
struct Scene {
  Platform platform{std::make_unique<ManualWallClock>()};
  World world{platform};
  std::shared_ptr<EditableVoxelShape> shape = EditableVoxelShape::create("cube");
  std::vector<SceneRay> rays;
  std::vector<BlockCoords> blocks;

  Scene() {
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int x = 0; x < kSide; ++x) {
      for (int y = 0; y < kSide; ++y) {
        for (int z = 0; z < kSide; ++z) {
          if (next() % 16 == 0) shape->addBlock(RgbaColor::white(), {x, y, z});
        }
      }
    }
    shape->setPivot({32, 32, 32});
    shape->setLocalScale({0.5, 0.5, 0.5});
    shape->setLocalRotation(EulerRotation(0.3, 0.7, 0.1));
    world.root()->addChild(shape);
    for (int i = 0; i < 64; ++i) {
      const double a = (next() % 1000) / 1000.0 - 0.5, b = (next() % 1000) / 1000.0 - 0.5;
      rays.emplace_back(Vec3(a * 20, b * 20, -100), Vec3(a * 0.1, b * 0.1, 1));
    }
    for (const auto& blk : shape->blocks()) blocks.push_back(blk.coords);
  }
};

void BM_RayTraversal(benchmark::State& state) {
  Scene s;
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const auto& ray : s.rays) hits += ray.castAgainst(*s.shape).has_value();
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * s.rays.size());
}
BENCHMARK(BM_RayTraversal);

// The same rays, carried into block space the same way, against every block's cube.
void BM_RayBruteForce(benchmark::State& state) {
  Scene s;
  const auto toBlocks = *s.shape->worldTransform().inverse();
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const auto& ray : s.rays) {
      const Vec3 o = s.shape->localToBlock(toBlocks.point(ray.origin));
      const Vec3 d = toBlocks.linear(ray.direction.normalized());
      double best = -1;
      for (const auto& c : s.blocks) {
        auto hit = intersectBox(o, d, AxisBox(c.toVec3(), c.toVec3() + Vec3::one()));
        if (hit && (best < 0 || hit->t < best)) best = hit->t;
      }
      hits += best >= 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * s.rays.size());
}
BENCHMARK(BM_RayBruteForce);

}  // namespace
