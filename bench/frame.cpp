// World::step with N ticking objects (a flat scene), N Tick listeners and N staggered timers,
// beside plain loops over the same work with a heap of timers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/localevent.hpp"
#include "platform/platform.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

void BM_WorldStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Platform platform{std::make_unique<ManualWallClock>()};
  World world{platform};
  auto& bus = world.require<LocalEvent>();
  double sum = 0;
  std::vector<LocalEventListenerPtr> listeners;
  for (int i = 0; i < n; ++i) {
    auto o = SceneObject::create();
    o->setLocalPosition({static_cast<double>(i), 0, 0});
    o->setTick([&sum](SceneObject&, double dt) { sum += dt; });
    world.root()->addChild(o);
    listeners.push_back(bus.Listen(LocalEvent::Name::Tick, [&sum](const Args& a) { sum += *a[0].asNumber(); }));
    world.timers().every(0.1 + (i % 10) * 0.01, [&sum] { sum += 1; });
  }
  for (auto _ : state) world.step(1.0 / 60);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
}

// The same work without the engine: a heap of due times, the tick functions, the listeners.
void BM_PlainLoops(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double sum = 0, now = 0;
  std::vector<std::function<void(double)>> ticks(n, [&sum](double dt) { sum += dt; });
  std::vector<std::function<void(double)>> listeners(n, [&sum](double dt) { sum += dt; });
  std::vector<std::pair<double, int>> heap;
  for (int i = 0; i < n; ++i) heap.emplace_back(0.1 + (i % 10) * 0.01, i);
  auto later = [](const auto& a, const auto& b) { return a > b; };
  std::make_heap(heap.begin(), heap.end(), later);
  for (auto _ : state) {
    now += 1.0 / 60;
    while (heap.front().first <= now) {
      std::pop_heap(heap.begin(), heap.end(), later);
      sum += 1;
      heap.back().first += 0.1 + (heap.back().second % 10) * 0.01;
      std::push_heap(heap.begin(), heap.end(), later);
    }
    for (const auto& fn : listeners) fn(1.0 / 60);
    for (const auto& fn : ticks) fn(1.0 / 60);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_WorldStep)->Arg(1000)->Arg(3000)->Arg(10000);
BENCHMARK(BM_PlainLoops)->Arg(1000)->Arg(3000)->Arg(10000);
