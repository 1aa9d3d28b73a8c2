// Send of Tick to N listeners beside a plain loop over std::function doing the same calls.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "core/localevent.hpp"
#include "platform/world.hpp"

namespace {

// Compares the per-listener cost of a bus send with that of a direct std::function call. Every
// callback adds the tick value to a local sum, passed to DoNotOptimize each pass. Items are passes
// times listeners, so rates compare across 1, 10 and 100.
void BM_LocalEventTick(benchmark::State& state) {
  oblar::Platform platform;
  oblar::World world(platform);
  auto& bus = world.require<oblar::LocalEvent>();
  double sum = 0;
  for (int i = 0; i < state.range(0); ++i) {
    bus.Listen(oblar::LocalEvent::Name::Tick, [&sum](const oblar::Args& a) { sum += *a[0].asNumber(); });
  }
  for (auto _ : state) {
    // The argument list is built inside the loop, so its cost is part of each send.
    bus.Send(oblar::LocalEvent::Name::Tick, {0.016});
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainFunctionLoop(benchmark::State& state) {
  double sum = 0;
  std::vector<std::function<void(double)>> fns;
  for (int i = 0; i < state.range(0); ++i) fns.emplace_back([&sum](double dt) { sum += dt; });
  for (auto _ : state) {
    for (const auto& fn : fns) fn(0.016);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_LocalEventTick)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_PlainFunctionLoop)->Arg(1)->Arg(10)->Arg(100);
