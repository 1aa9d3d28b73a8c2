// One Tick of an item grid over 14 and 49 filled cells (every preview turned, through the
// bus), beside a plain loop writing the same rotations to bare scene objects.
// The ratio of the two is the grid's overhead per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bundle/bundle.hpp"
#include "content/item_grid.hpp"
#include "core/localevent.hpp"
#include "platform/item_store.hpp"
#include "platform/scene_object.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

struct Bench {
  Platform platform;
  std::unique_ptr<World> world;
  ItemGridPtr grid;

  explicit Bench(int cells) {
    bundle::addBuiltInItems(platform.appBundle());
    world = std::make_unique<World>(platform);
    world->screen().setSize(1100, 1100);
    // The first fetch never comes during the run; the entries are set by hand.
    grid = world->require<ItemGridModule>().create({.searchBar = false, .type = "worlds", .fetchDelay = 1e9});
    grid->node()->setWidth(1000);
    grid->node()->setHeight(cells == 14 ? 300 : 1000);
    std::vector<GridEntryPtr> entries;
    for (int i = 0; i < cells; ++i) {
      WorldRecord w;
      w.title = "World";
      w.likes = 3;
      entries.push_back(std::make_shared<GridEntry>(GridEntry{"world", std::nullopt, w, std::nullopt}));
    }
    grid->setGridEntries(entries);
    for (int i = 0; i < 30; ++i) world->step(0.05);  // every fill timer fired
  }
};

void BM_GridTick(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  auto& bus = b.world->require<LocalEvent>();
  int shown = 0;
  for (const auto& c : b.grid->cells()) shown += c->item ? 1 : 0;
  if (shown != state.range(0)) state.SkipWithError("not every cell was filled");
  const Args args{Value(1.0 / 60)};
  for (auto _ : state) bus.Send(LocalEvent::Name::Tick, args);
}

void BM_BareWrites(benchmark::State& state) {
  std::vector<SceneObjectPtr> pivots;
  for (int i = 0; i < state.range(0); ++i) pivots.push_back(SceneObject::create("pivot"));
  double clock = 0;
  for (auto _ : state) {
    clock += 1.0 / 60;
    for (std::size_t i = 0; i < pivots.size(); ++i) {
      pivots[i]->setLocalRotation(EulerRotation(-0.1, clock, -0.2));
    }
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_GridTick)->Arg(14)->Arg(49);
BENCHMARK(BM_BareWrites)->Arg(14)->Arg(49);

}  // namespace
