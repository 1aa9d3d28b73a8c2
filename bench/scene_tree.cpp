// A chain of N nested objects: a frame that moves the chain's top and reads every world
// position, beside a frame that reads them without a change. Each object's world transform
// is cached, so a change costs the subtree below it once and a still frame costs a read each.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/platform.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

struct Chain {
  Platform platform{std::make_unique<ManualWallClock>()};
  World world{platform};
  std::vector<SceneObjectPtr> objects;

  explicit Chain(int n) {
    SceneObjectPtr parent = world.root();
    for (int i = 0; i < n; ++i) {
      auto o = SceneObject::create();
      o->setLocalPosition({1, 0, 0});
      o->setLocalRotation(EulerRotation(0, 0.001, 0));
      parent->addChild(o);
      objects.push_back(o);
      parent = o;
    }
  }
  double readAll() const {
    double sum = 0;
    for (const auto& o : objects) sum += o->position().x;
    return sum;
  }
};

void BM_ChainMovedAndRead(benchmark::State& state) {
  Chain chain(static_cast<int>(state.range(0)));
  double x = 0;
  for (auto _ : state) {
    chain.objects.front()->setLocalPosition({x += 1e-3, 0, 0});
    benchmark::DoNotOptimize(chain.readAll());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ChainReadUnchanged(benchmark::State& state) {
  Chain chain(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(chain.readAll());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ChainWorldStep(benchmark::State& state) {
  Chain chain(static_cast<int>(state.range(0)));
  for (auto _ : state) chain.world.step(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ChainMovedAndRead)->Arg(1000)->Arg(3000)->Arg(10000);
BENCHMARK(BM_ChainReadUnchanged)->Arg(1000)->Arg(3000)->Arg(10000);
BENCHMARK(BM_ChainWorldStep)->Arg(1000)->Arg(3000)->Arg(10000);
