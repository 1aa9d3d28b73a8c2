// The UI kit with N nodes: a press (two hit tests, down and up), a layout pass over N children
// and building N nodes, each beside the plain work it stands for (a scan of the same
// rectangles, the children's placement callbacks called in a loop).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/localevent.hpp"
#include "platform/input.hpp"
#include "platform/screen.hpp"
#include "platform/platform.hpp"
#include "platform/world.hpp"
#include "ui/uikit.hpp"

namespace {

using namespace oblar;

struct Kit {
  Platform platform{std::make_unique<ManualWallClock>()};
  World world{platform};
  LocalEvent& bus = world.require<LocalEvent>();
  UIKitInstance& ui = world.require<UIKit>().sharedUI();
  UINodePtr holder = ui.createNode();
  std::vector<std::shared_ptr<FrameNode>> frames;
  int pressed = 0;

  // N pressable 10 x 10 frames in a grid of 100 columns under one holder.
  explicit Kit(int n) {
    world.screen().setSize(1000, 1000);
    for (int i = 0; i < n; ++i) {
      auto f = ui.createFrame(RgbaColor(200, 0, 0));
      f->setParent(holder);
      f->setSize(Vec2(9, 9));
      f->parentDidResize = [i](UINode& self) { self.setPos(10.0 * (i % 100), 10.0 * (i / 100)); };
      f->parentDidResize(*f);
      f->setOnPress([this] { ++pressed; });
      frames.push_back(f);
    }
  }
  bool tap(double x, double y) {
    auto e = std::make_shared<PointerInput>(world, Vec2(x / 1000, y / 1000), Vec2(), true, 1);
    const bool captured = bus.Send(LocalEvent::Name::PointerDown, {Value(e)});
    auto u = std::make_shared<PointerInput>(world, Vec2(x / 1000, y / 1000), Vec2(), false, 1);
    bus.Send(LocalEvent::Name::PointerUp, {Value(u)});
    return captured;
  }
};

void BM_UIPress(benchmark::State& state) {
  Kit kit(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kit.tap(55, 5));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same press while an object elsewhere in the scene moves every time: each node's cached
// rectangle is checked against its object's version, none recomputed.
void BM_UIPressBusyScene(benchmark::State& state) {
  Kit kit(static_cast<int>(state.range(0)));
  auto mover = SceneObject::create();
  kit.world.root()->addChild(mover);
  double x = 0;
  for (auto _ : state) {
    mover->setLocalPosition({x += 1, 0, 0});
    benchmark::DoNotOptimize(kit.tap(55, 5));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same rectangles scanned in a plain loop, nearest first.
void BM_PlainRectScan(benchmark::State& state) {
  struct Rect {
    double x, y, w, h, z;
  };
  std::vector<Rect> rects;
  for (int i = 0; i < state.range(0); ++i) rects.push_back({10.0 * (i % 100), 10.0 * (i / 100), 9, 9, -i * 0.1});
  for (auto _ : state) {
    const Rect* best = nullptr;
    for (const auto& r : rects) {
      if (55 >= r.x && 55 <= r.x + r.w && 5 >= r.y && 5 <= r.y + r.h && (!best || r.z < best->z)) best = &r;
    }
    benchmark::DoNotOptimize(best);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UILayoutPass(benchmark::State& state) {
  Kit kit(static_cast<int>(state.range(0)));
  auto width = std::make_shared<double>(0);
  kit.holder->_width = [width](const UINode&) { return *width; };
  kit.holder->_setWidth = [width](UINode&, std::optional<double> v) { *width = v.value_or(0); };
  double w = 0;
  for (auto _ : state) kit.holder->setWidth(w += 1);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The children's placement callbacks, called in a loop.
void BM_PlainPlacementCallbacks(benchmark::State& state) {
  Kit kit(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const auto& f : kit.frames) f->parentDidResize(*f);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UIBuildNodes(benchmark::State& state) {
  for (auto _ : state) {
    Kit kit(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(kit.frames.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_UIPress)->Arg(500)->Arg(1500)->Arg(5000);
BENCHMARK(BM_UIPressBusyScene)->Arg(500)->Arg(1500)->Arg(5000);
BENCHMARK(BM_PlainRectScan)->Arg(500)->Arg(1500)->Arg(5000);
BENCHMARK(BM_UILayoutPass)->Arg(500)->Arg(1500)->Arg(5000);
BENCHMARK(BM_PlainPlacementCallbacks)->Arg(500)->Arg(1500)->Arg(5000);
BENCHMARK(BM_UIBuildNodes)->Arg(500)->Arg(1500)->Arg(5000)->Unit(benchmark::kMillisecond);
