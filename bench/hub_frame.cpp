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

void BM_HubFrameSignedInDrawn(benchmark::State& state) {
  Platform platform{std::make_unique<ManualWallClock>()};
  bundle::addBuiltInItems(platform.appBundle());
  platform.accounts().setAuthenticated(platform.systemAccess(), true);
  app::Launcher launcher(platform, true);
  World& world = launcher.start(app::WorldKind::Hub);
  world.screen().setSize(1280, 720);
  for (int i = 0; i < 120; ++i) world.step(1.0 / 60);
  for (auto _ : state) {
    world.step(1.0 / 60);
    auto frame = launcher.renderer()->renderFrame(1);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["budget"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 60, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_EmptyWorldFrame);
BENCHMARK(BM_HubFrameAtTitleScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HubFrameSignedInDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
