// Rays into voxel shapes: the scene cast beside the plain incremental traversal of a flat grid
// holding the same blocks (checked to find the same blocks, faces and distances), and the grid
// traversal of one shape beside a test of every block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <cstdint>
#include <vector>

#include "platform/platform.hpp"
#include "platform/ray.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

struct Lcg {
  std::uint32_t seed = 12345;
  std::uint32_t next() { return seed = seed * 1664525u + 1013904223u; }
  double unit() { return (next() % 100000) / 100000.0; }
};

// A side^3 shape with about one cell in `sparsity` filled, turned, scaled and pivoted in a
// world, per-block static, and rays from outside through it.
struct Scene {
  Platform platform{std::make_unique<ManualWallClock>()};
  World world{platform};
  std::shared_ptr<EditableVoxelShape> shape = EditableVoxelShape::create("cube");
  std::vector<SceneRay> rays;
  int side;

  Scene(int side_, int sparsity, int rayCount) : side(side_) {
    Lcg rng;
    for (int x = 0; x < side; ++x) {
      for (int y = 0; y < side; ++y) {
        for (int z = 0; z < side; ++z) {
          if (rng.next() % sparsity == 0) shape->addBlock(RgbaColor::white(), {x, y, z});
        }
      }
    }
    shape->setPivot({side / 2.0, side / 2.0, side / 2.0});
    shape->setLocalScale({0.5, 0.5, 0.5});
    shape->setLocalRotation(EulerRotation(0.3, 0.7, 0.1));
    shape->setPhysicsKind(PhysicsKind::StaticPerBlock);
    shape->setCollisionGroups({3});
    world.root()->addChild(shape);
    const double reach = side * 0.25;
    for (int i = 0; i < rayCount; ++i) {
      const Vec3 target((rng.unit() - 0.5) * reach, (rng.unit() - 0.5) * reach, (rng.unit() - 0.5) * reach);
      const Vec3 from((rng.unit() - 0.5) * side, (rng.unit() - 0.5) * side, -side * 1.5);
      rays.emplace_back(from, target - from);
    }
  }
};

// The plain algorithm: the blocks in one flat array over the shape's box, and the incremental
// cell walk from where the ray enters the box.
struct FlatGrid {
  int lo[3];
  int n[3];
  std::vector<std::uint16_t> cells;

  explicit FlatGrid(const VoxelShape& s) {
    const AxisBox box = s.blockBox();
    for (int a = 0; a < 3; ++a) {
      lo[a] = int(a == 0 ? box.min.x : a == 1 ? box.min.y : box.min.z);
      n[a] = int(a == 0 ? box.max.x : a == 1 ? box.max.y : box.max.z) - lo[a];
    }
    cells.assign(std::size_t(n[0]) * n[1] * n[2], 0);
    s.forEachBlock([&](const BlockCoords& c, int index) { cells[idx(c.x - lo[0], c.y - lo[1], c.z - lo[2])] = std::uint16_t(index); });
  }
  std::size_t idx(int x, int y, int z) const { return (std::size_t(z) * n[1] + y) * n[0] + x; }

  struct Hit {
    double t;
    int cell[3];
    int axis;  // the axis crossed into the cell, -1 when the ray starts inside the box
    int step;
  };

  std::optional<Hit> cast(const double o[3], const double d[3]) const {
    double enter = 0, exit = INFINITY;
    int axis = -1;
    for (int a = 0; a < 3; ++a) {
      if (d[a] == 0) {
        if (o[a] < lo[a] || o[a] > lo[a] + n[a]) return std::nullopt;
        continue;
      }
      double t1 = (lo[a] - o[a]) / d[a], t2 = (lo[a] + n[a] - o[a]) / d[a];
      if (t1 > t2) std::swap(t1, t2);
      if (t1 > enter) {
        enter = t1;
        axis = a;
      }
      exit = std::min(exit, t2);
    }
    if (exit < enter) return std::nullopt;
    int cell[3], step[3];
    double tMax[3], tDelta[3];
    for (int a = 0; a < 3; ++a) {
      const double p = o[a] + d[a] * enter;
      cell[a] = std::clamp(int(std::floor(p)) - lo[a], 0, n[a] - 1);
      step[a] = d[a] > 0 ? 1 : d[a] < 0 ? -1 : 0;
      tDelta[a] = d[a] == 0 ? INFINITY : std::fabs(1 / d[a]);
      tMax[a] = d[a] == 0 ? INFINITY : ((d[a] > 0 ? cell[a] + 1 : cell[a]) + lo[a] - o[a]) / d[a];
    }
    double t = enter;
    int crossed = axis;
    for (;;) {
      if (cells[idx(cell[0], cell[1], cell[2])]) {
        return Hit{t, {cell[0] + lo[0], cell[1] + lo[1], cell[2] + lo[2]}, crossed, crossed < 0 ? 0 : step[crossed]};
      }
      int a = tMax[1] < tMax[0] ? 1 : 0;
      if (tMax[2] < tMax[a]) a = 2;
      if (tMax[a] > exit) return std::nullopt;
      t = tMax[a];
      cell[a] += step[a];
      if (cell[a] < 0 || cell[a] >= n[a]) return std::nullopt;
      tMax[a] += tDelta[a];
      crossed = a;
    }
  }
};

// The rays carried into block space as the cast does.
struct BlockRays {
  std::vector<std::array<double, 6>> rays;
  BlockRays(const Scene& s) {
    const Affine toBlocks = *s.shape->worldTransform().inverse();
    for (const auto& r : s.rays) {
      const Vec3 o = s.shape->localToBlock(toBlocks.point(r.origin));
      const Vec3 d = toBlocks.linear(r.direction.normalized());
      rays.push_back({o.x, o.y, o.z, d.x, d.y, d.z});
    }
  }
};

BlockFace faceOf(int axis, int step) {
  static constexpr BlockFace low[] = {BlockFace::Left, BlockFace::Bottom, BlockFace::Back};
  static constexpr BlockFace high[] = {BlockFace::Right, BlockFace::Top, BlockFace::Front};
  return step > 0 ? low[axis] : high[axis];
}

// Both find the same blocks, through the same faces, at the same distances.
bool sameHits(const Scene& s, const FlatGrid& grid, const BlockRays& br) {
  for (std::size_t i = 0; i < s.rays.size(); ++i) {
    auto ours = s.rays[i].cast(*s.world.root());
    auto plain = grid.cast(br.rays[i].data(), br.rays[i].data() + 3);
    if (ours.has_value() != plain.has_value()) {
      std::fprintf(stderr, "ray %zu: %d %d\n", i, ours.has_value(), plain.has_value());
      if (ours) std::fprintf(stderr, "%s %f\n", std::string(ours->object->typeName()).c_str(), ours->distance);
      return false;
    }
    if (!ours) continue;
    const BlockCoords c{plain->cell[0], plain->cell[1], plain->cell[2]};
    if (!ours->block || !(ours->block->coords == c) || std::fabs(ours->distance - plain->t) > 1e-9) return false;
    if (plain->axis >= 0 && ours->face != faceOf(plain->axis, plain->step)) return false;
  }
  return true;
}

void castScene(benchmark::State& state, Scene& s) {
  FlatGrid grid(*s.shape);
  BlockRays br(s);
  if (!sameHits(s, grid, br)) return state.SkipWithError("the cast and the plain walk disagree");
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const auto& ray : s.rays) hits += ray.cast(*s.world.root()).has_value();
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * s.rays.size());
}

// Each ray is carried into block space through the shape's world transform, as a cast must.
void castPlain(benchmark::State& state, Scene& s) {
  FlatGrid grid(*s.shape);
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const auto& ray : s.rays) {
      const Affine toBlocks = *s.shape->worldTransform().inverse();
      const Vec3 o = s.shape->localToBlock(toBlocks.point(ray.origin));
      const Vec3 d = toBlocks.linear(ray.direction.normalized());
      const double od[6] = {o.x, o.y, o.z, d.x, d.y, d.z};
      hits += grid.cast(od, od + 3).has_value();
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * s.rays.size());
}

// About 100 cells a ray through a sparse 128-cube; 256 rays.
Scene& sparse() {
  static Scene s(128, 150, 256);
  return s;
}
// A dense 64-cube (half the cells filled): rays stop within a few cells; 256 rays.
Scene& dense() {
  static Scene s(64, 2, 256);
  return s;
}

void BM_CastSparse128(benchmark::State& state) { castScene(state, sparse()); }
void BM_CastSparse128Plain(benchmark::State& state) { castPlain(state, sparse()); }
void BM_CastDense64(benchmark::State& state) { castScene(state, dense()); }
void BM_CastDense64Plain(benchmark::State& state) { castPlain(state, dense()); }
BENCHMARK(BM_CastSparse128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CastSparse128Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CastDense64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CastDense64Plain)->Unit(benchmark::kMicrosecond);

// A sparse 64-cube (one cell in 16): the traversal of one shape beside every block's cube.
Scene& sixteenth() {
  static Scene s(64, 16, 64);
  return s;
}

void BM_RayTraversal(benchmark::State& state) {
  Scene& s = sixteenth();
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const auto& ray : s.rays) hits += ray.castAgainst(*s.shape).has_value();
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * s.rays.size());
}
BENCHMARK(BM_RayTraversal);

void BM_RayBruteForce(benchmark::State& state) {
  Scene& s = sixteenth();
  BlockRays br(s);
  std::vector<BlockCoords> blocks;
  s.shape->forEachBlock([&](const BlockCoords& c, int) { blocks.push_back(c); });
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const auto& r : br.rays) {
      const Vec3 o(r[0], r[1], r[2]), d(r[3], r[4], r[5]);
      double best = -1;
      for (const auto& c : blocks) {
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
