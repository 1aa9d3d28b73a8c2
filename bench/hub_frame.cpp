// One frame of the hub at the title screen (the menu, the chat, the controls, the five map
// chunks, the turning camera, the title screen's animation) beside one frame of an empty
// world: the ratio is what the hub adds to the frame loop. Drawing is not part of these two.
// Then a whole frame of the signed-in hub as the window shows it (the step and the drawing at
// 1280x720, the menu's top bar, the pad and the player in third person over the map): the
// counter `budget` is its share of one 60 Hz frame.
#include <benchmark/benchmark.h>

#include "app/launcher.hpp"
#include "bundle/bundle.hpp"
#include "platform/accounts.hpp"
#include "platform/platform.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

void BM_EmptyWorldFrame(benchmark::State& state) {
  Platform platform{std::make_unique<ManualWallClock>()};
  World world{platform};
  for (auto _ : state) world.step(1.0 / 60);
}

void BM_HubFrameAtTitleScreen(benchmark::State& state) {
  Platform platform{std::make_unique<ManualWallClock>()};
  bundle::addBuiltInItems(platform.appBundle());
  app::Launcher launcher(platform);
  World& world = launcher.start(app::WorldKind::Hub);
  for (int i = 0; i < 60; ++i) world.step(1.0 / 60);
  for (auto _ : state) world.step(1.0 / 60);
}

// The hub signed in from the start at 1280x720, past its first two seconds.
struct SignedInHub {
  Platform platform{std::make_unique<ManualWallClock>()};
  app::Launcher launcher{platform, true};
  World* world = nullptr;

  SignedInHub() {
    bundle::addBuiltInItems(platform.appBundle());
    platform.accounts().setAuthenticated(platform.systemAccess(), true);
    world = &launcher.start(app::WorldKind::Hub);
    world->screen().setSize(1280, 720);
    for (int i = 0; i < 120; ++i) world->step(1.0 / 60);
  }
};

void budget(benchmark::State& state) {
  state.counters["budget"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 60, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HubFrameSignedInStep(benchmark::State& state) {
  SignedInHub hub;
  for (auto _ : state) hub.world->step(1.0 / 60);
  budget(state);
}

void BM_HubFrameSignedInDrawn(benchmark::State& state) {
  SignedInHub hub;
  for (auto _ : state) {
    hub.world->step(1.0 / 60);
    auto frame = hub.launcher.renderer()->renderFrame(1);
    benchmark::DoNotOptimize(frame);
  }
  budget(state);
}

BENCHMARK(BM_EmptyWorldFrame);
BENCHMARK(BM_HubFrameAtTitleScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HubFrameSignedInStep)->Unit(benchmark::kMicrosecond);
// Wall time: the renderer draws on several threads.
BENCHMARK(BM_HubFrameSignedInDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
