// The block tools run on every pointer move: a stroke step on a 64³ shape beside the bare cast
// and addBlock it makes, the click's hit search over 32 shapes beside 32 bare casts, and a
// face flood over a 64 x 64 patch beside a plain flood of a bool grid, so each reads as a ratio.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bundle/bundle.hpp"
#include "editor/item_editor.hpp"
#include "editor/palette.hpp"
#include "platform/input.hpp"
#include "platform/item_store.hpp"
#include "platform/platform.hpp"
#include "platform/ray.hpp"
#include "platform/shape_item.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

const RgbaColor kGrey{200, 200, 200};

// An editor world opened on `item` as the launcher opens it.
struct Editor {
  Platform platform{std::make_unique<ManualWallClock>()};
  std::shared_ptr<MemoryItemSource> items = std::make_shared<MemoryItemSource>();
  std::unique_ptr<World> world;
  ItemEditor* editor = nullptr;

  explicit Editor(const SceneObject& item) {
    bundle::addEditorItems(platform.appBundle());
    platform.setItemSource(items);
    items->store(*ItemReference::parse("bench.item"), writeVoxelFile(*shapeItemData(item).item));
    world = std::make_unique<World>(platform);
    editor = &launchItemEditor(*world, {"bench.item", ""}, PlayerInfo{1, "me", "u1", true});
    for (int i = 0; i < 3; ++i) world->step(1.0 / 60);
  }
  EditableVoxelShape& shape(std::size_t i = 0) { return *editor->editableShapes.at(i); }
  // Straight down onto cell (x, top, z) of a shape.
  PointerInput down(const VoxelShape& s, int x, int top, int z) const {
    PointerInput e(*world, {0.5, 0.5}, {}, true, pointer_index::MouseLeft);
    e.ray = SceneRay(s.blockToWorld(Vec3(x + 0.5, top + 40, z + 0.5)), {0, -1, 0});
    return e;
  }
};

std::shared_ptr<EditableVoxelShape> cube(int side) {
  auto s = EditableVoxelShape::create();
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y)
      for (int z = 0; z < side; ++z) s->addBlock(kGrey, {x, y, z});
  return s;
}

Editor& bigCube() {
  static auto* editor = new Editor(*cube(64));
  return *editor;
}

// A stroke step of the add tool: a cast against the shape, the check of the stroke's own
// blocks, one block added (and the history transaction it records into).
void BM_StrokeStep(benchmark::State& state) {
  auto& f = bigCube();
  auto& e = *f.editor;
  e.setMode(std::nullopt, item_editor::add);
  e.longPress(f.down(f.shape(), 0, 63, 0));
  int i = 0;
  for (auto _ : state) {
    const int x = i % 64, z = (i / 64) % 64;
    e.strokeStep(f.down(f.shape(), x, 70, z));
    if (++i % 64 == 0) e.dragEnd();
  }
  e.up(f.down(f.shape(), 0, 0, 0));
}
BENCHMARK(BM_StrokeStep);

void BM_StrokeStepBare(benchmark::State& state) {
  auto& f = bigCube();
  auto& shape = f.shape();
  int i = 0, layer = 80;
  for (auto _ : state) {
    const int x = i % 64, z = (i / 64) % 64;
    auto hit = f.down(shape, x, 90, z).ray.castAgainst(shape);
    benchmark::DoNotOptimize(hit);
    shape.addBlock(kGrey, {x, layer, z});
    if (++i % 4096 == 0) ++layer;
  }
}
BENCHMARK(BM_StrokeStepBare);

Editor& manyShapes() {
  static auto* editor = [] {
    auto group = SceneObject::create();
    for (int i = 0; i < 32; ++i) {
      auto s = cube(4);
      s->setLocalPosition({i * 6.0, 0, 0});
      group->addChild(s);
    }
    return new Editor(*group);
  }();
  return *editor;
}

// A select click on the last shape: the hit search over the 32 shapes, the focus unchanged.
void BM_HitSearch(benchmark::State& state) {
  auto& f = manyShapes();
  auto& e = *f.editor;
  e.setMode(std::nullopt, item_editor::select);
  auto click = f.down(f.shape(31), 1, 3, 1);
  click.down = false;
  e.click(click);
  for (auto _ : state) e.click(click);
}
BENCHMARK(BM_HitSearch);

void BM_HitSearchBare(benchmark::State& state) {
  auto& f = manyShapes();
  const auto ray = f.down(f.shape(31), 1, 3, 1).ray;
  for (auto _ : state) {
    for (const auto& s : f.editor->editableShapes) {
      auto hit = ray.castAgainst(*s);
      benchmark::DoNotOptimize(hit);
    }
  }
}
BENCHMARK(BM_HitSearchBare);

Editor& flatPatch() {
  static auto* editor = [] {
    auto s = EditableVoxelShape::create();
    for (int x = 0; x < 64; ++x)
      for (int z = 0; z < 64; ++z) s->addBlock(kGrey, {x, 0, z});
    return new Editor(*s);
  }();
  return *editor;
}

// A face-mode paint over the whole 64 x 64 patch, in two colours by turns.
void BM_FaceFlood(benchmark::State& state) {
  auto& f = flatPatch();
  auto& e = *f.editor;
  auto shape = e.editableShapes.front();
  const RgbaColor colours[2] = {RgbaColor(255, 0, 0), kGrey};
  int i = 0;
  for (auto _ : state) {
    e.palette->selectOrAddColorIfMissing(colours[i++ % 2]);
    auto hit = f.down(*shape, 10, 0, 10).ray.castAgainst(*shape);
    e.replaceBlockWithImpact(*hit, true, shape);
  }
}
BENCHMARK(BM_FaceFlood);

void BM_FaceFloodBare(benchmark::State& state) {
  constexpr int n = 64;
  for (auto _ : state) {
    std::vector<bool> seen(n * n, false);
    std::vector<int> stack{10 * n + 10};
    seen[10 * n + 10] = true;
    while (!stack.empty()) {
      const int c = stack.back();
      stack.pop_back();
      const int x = c / n, z = c % n;
      for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, nz = z + dz;
        if (nx < 0 || nz < 0 || nx >= n || nz >= n || seen[nx * n + nz]) continue;
        seen[nx * n + nz] = true;
        stack.push_back(nx * n + nz);
      }
    }
    benchmark::DoNotOptimize(seen);
  }
}
BENCHMARK(BM_FaceFloodBare);

}  // namespace
