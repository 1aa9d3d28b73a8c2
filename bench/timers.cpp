// A frame in which N timers come due, beside a plain loop over the same callbacks: the cost of
// a firing stays flat as N grows (a due-time heap, O(log N) a timer).
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "platform/platform.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

void BM_FrameWithDueTimers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Platform platform{std::make_unique<ManualWallClock>()};
  World world{platform};
  int fired = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Staggered due times, all reached by the next frame.
    for (int i = 0; i < n; ++i) world.timers().after((i % 97) * 1e-4, [&fired] { ++fired; });
    state.ResumeTiming();
    world.timers().advanceTo(world.time() + 0.1);
  }
  benchmark::DoNotOptimize(fired);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_PlainCallbackLoop(benchmark::State& state) {
  int fired = 0;
  std::vector<std::function<void()>> fns(static_cast<std::size_t>(state.range(0)), [&fired] { ++fired; });
  for (auto _ : state) {
    for (const auto& fn : fns) fn();
    benchmark::DoNotOptimize(fired);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_FrameWithDueTimers)->Arg(1000)->Arg(3000)->Arg(10000);
BENCHMARK(BM_PlainCallbackLoop)->Arg(1000)->Arg(3000)->Arg(10000);
