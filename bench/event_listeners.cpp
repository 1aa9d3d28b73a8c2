// One send of Tick (a number) and of PointerDown (a pointer event) to N listeners, beside a
// plain loop of std::function calls with the same arguments. The listener lists are copied on
// write and the limiter wraps nothing, so a send copies no list and allocates nothing.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/localevent.hpp"
#include "platform/input.hpp"
#include "platform/platform.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

template <int Event>
void BM_Send(benchmark::State& state) {
  Platform platform{std::make_unique<ManualWallClock>()};
  World world{platform};
  auto& bus = world.require<LocalEvent>();
  double sum = 0;
  std::vector<LocalEventListenerPtr> listeners;
  for (int i = 0; i < state.range(0); ++i) {
    listeners.push_back(bus.Listen(Event, [&sum](const Args& a) { sum += a[0].isNil() ? 0 : 1; }));
  }
  Args args{Event == LocalEvent::Name::Tick
                ? Value(0.016)
                : Value(std::make_shared<PointerInput>(world, Vec2(0.5, 0.5), Vec2(), true, 1))};
  for (auto _ : state) {
    bus.Send(Event, args);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainCalls(benchmark::State& state) {
  double sum = 0;
  std::vector<std::function<void(const Args&)>> fns;
  for (int i = 0; i < state.range(0); ++i) fns.emplace_back([&sum](const Args& a) { sum += a[0].isNil() ? 0 : 1; });
  const Args args{Value(0.016)};
  for (auto _ : state) {
    for (const auto& fn : fns) fn(args);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_Send<LocalEvent::Name::Tick>)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Send<LocalEvent::Name::PointerDown>)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_PlainCalls)->Arg(10)->Arg(100)->Arg(1000);
