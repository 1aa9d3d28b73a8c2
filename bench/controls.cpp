// A mouse drag through the bus (UI kit listeners included) and controls into onPointerDrag,
// and a pad drag on a touch screen into onDirPad, each beside calling the hook directly.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/localevent.hpp"
#include "platform/device_bridge.hpp"
#include "platform/input.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "play/controls.hpp"

namespace {

using namespace oblar;

// Times pointer drags sent over the bus to the world's hooks, against invoking those hooks without
// the bus. Both paths add to one sum, which is handed to DoNotOptimize so the work is kept. The
// bus runs send a PointerDown before the timed drags, and the pad runs install the mobile host.
class Touch final : public DeviceHost {
 public:
  DeviceFacts facts() const override {
    DeviceFacts f;
    f.isMobile = true;
    return f;
  }
};

struct Bench {
  Platform platform;
  World world{platform};
  LocalEvent& bus = world.require<LocalEvent>();
  double sum = 0;

  explicit Bench(bool touch) {
    // The host is set before Controls is required, so the touch facts are already in place when
    // that module is created.
    if (touch) platform.deviceBridge().setHost(std::make_shared<Touch>());
    world.screen().setSize(812, 375);
    world.require<Controls>();
    world.hooks().onPointerDrag = [this](const PointerInput& e) { sum += e.dx; };
    world.hooks().onDirPad = [this](double x, double y) { sum += x + y; };
  }
  std::shared_ptr<PointerInput> event(Vec2 at, int index) {
    // Pixels become fractions of the 812x375 screen set above: (150, 97.5) gives about (0.185,
    // 0.26). The delta is fixed at (1, 0).
    return std::make_shared<PointerInput>(world, Vec2(at.x / 812, at.y / 375), Vec2(1, 0), true, index);
  }
};

void BM_PointerDragThroughControls(benchmark::State& state) {
  Bench b(false);
  auto drag = b.event({300, 200}, pointer_index::MouseLeft);
  b.bus.Send(LocalEvent::Name::PointerDown, {Value(b.event({300, 200}, pointer_index::MouseLeft))});
  // Built once outside the loop, so allocating the event is not timed.
  const Args args{Value(drag)};
  for (auto _ : state) {
    b.bus.Send(LocalEvent::Name::PointerDrag, args);
    benchmark::DoNotOptimize(b.sum);
  }
}

void BM_PointerDragHookDirectly(benchmark::State& state) {
  Bench b(false);
  auto drag = b.event({300, 200}, pointer_index::MouseLeft);
  for (auto _ : state) {
    // Fetched anew on every pass, so the lookup and the copy made by auto count towards the direct
    // cost.
    auto hook = b.world.hooks().onPointerDrag;
    hook(*drag);
    benchmark::DoNotOptimize(b.sum);
  }
}

void BM_PadDragThroughControls(benchmark::State& state) {
  Bench b(true);
  b.bus.Send(LocalEvent::Name::PointerDown, {Value(b.event({150, 97.5}, pointer_index::Touch1))});
  const Args right{Value(b.event({150, 97.5}, pointer_index::Touch1))};
  for (auto _ : state) {
    b.bus.Send(LocalEvent::Name::PointerDrag, right);
    benchmark::DoNotOptimize(b.sum);
  }
}

void BM_PadHookDirectly(benchmark::State& state) {
  Bench b(true);
  for (auto _ : state) {
    auto hook = b.world.hooks().onDirPad.get();
    hook(1, 0);
    benchmark::DoNotOptimize(b.sum);
  }
}

}  // namespace

BENCHMARK(BM_PointerDragThroughControls);
BENCHMARK(BM_PointerDragHookDirectly);
BENCHMARK(BM_PadDragThroughControls);
BENCHMARK(BM_PadHookDirectly);
