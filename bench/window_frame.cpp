// The window's own cost a frame, beside the world's step and the drawing: the scene signature
// that decides whether a frame is drawn, over a scene of n quads and n labels. The counter
// `budget` is its share of one 60 Hz frame.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/image_quad.hpp"
#include "platform/text_label.hpp"
#include "platform/world.hpp"
#include "window/frame_pacing.hpp"

namespace {

using namespace oblar;

void BM_SceneSignature(benchmark::State& state) {
  Platform platform;
  World world(platform);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto group = SceneObject::create();
    world.root()->addChild(group);
    auto quad = ImageQuad::create();
    quad->setWidth(i);
    group->addChild(quad);
    group->addChild(TextLabel::create(world.text(), "label number " + std::to_string(i)));
  }
  std::uint64_t signature = 0;
  for (auto _ : state) {
    signature ^= window::sceneSignature(world);
    benchmark::DoNotOptimize(signature);
  }
  state.counters["budget"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 60, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneSignature)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
