// One frame of the hub at the title screen (the menu, the chat, the controls, the five map
// chunks, the turning camera, the title screen's animation) beside one frame of an empty
// world: the ratio is what the hub adds to the frame loop. Drawing is not part of a frame.
#include <benchmark/benchmark.h>

#include "app/launcher.hpp"
#include "bundle/bundle.hpp"
#include "platform/platform.hpp"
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

BENCHMARK(BM_EmptyWorldFrame);
BENCHMARK(BM_HubFrameAtTitleScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
