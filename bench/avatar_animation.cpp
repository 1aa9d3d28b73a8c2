// Avatar bodies animated a frame: N bodies ticked through their containers' frame listeners
// and stance listeners (one Tick sent on the bus), beside the bare animation ticks alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "bundle/bundle.hpp"
#include "core/localevent.hpp"
#include "platform/platform.hpp"
#include "platform/world.hpp"
#include "play/avatar.hpp"

namespace {

using namespace oblar;

struct Bodies {
  Platform platform;
  World world{platform};
  std::vector<AvatarBodyPtr> bodies;

  explicit Bodies(int n) {
    bundle::addBuiltInItems(platform.appBundle());
    auto& avatar = world.require<AvatarModule>();
    for (int i = 0; i < n; ++i) {
      bodies.push_back(avatar.get("00000000-0000-4000-8000-000000000002"));
      bodies.back()->animations()->get("Walk")->play();
      world.root()->addChild(bodies.back());
    }
  }
};

constexpr double kFrame = 1.0 / 60;

// Every container's listener ticks its four animations; every stance listener checks its body.
void BM_BodiesThroughListeners(benchmark::State& state) {
  Bodies b(static_cast<int>(state.range(0)));
  auto& bus = b.world.require<LocalEvent>();
  for (auto _ : state) bus.Send(LocalEvent::Name::Tick, {Value(kFrame)});
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BodiesThroughListeners)->Arg(1)->Arg(10)->Arg(100);

// The same animations ticked directly, without the bus, containers or stance checks.
void BM_BareAnimationTicks(benchmark::State& state) {
  Bodies b(static_cast<int>(state.range(0)));
  std::vector<KeyframeAnimationPtr> animations;
  for (const auto& body : b.bodies) {
    for (auto name : AvatarModule::kAnimationNames) animations.push_back(body->animations()->get(name));
  }
  for (auto _ : state) {
    for (const auto& a : animations) a->tick(kFrame);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareAnimationTicks)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
