#include <gtest/gtest.h>

#include "platform/camera.hpp"
#include "platform/input.hpp"
#include "platform/platform_events.hpp"
#include "platform/screen.hpp"
#include "tests/support/near.hpp"
#include "tests/support/recording_sink.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

namespace ev = platform_event;

struct InputScene : testing::WorldFixture {
  testing::RecordingSink sink{world};
};

TEST(Screen, ChangesAnnounceAndCallTheHook) {
  InputScene s;
  std::vector<Vec2> resized;
  s.world.hooks().onScreenResize = [&](double w, double h) { resized.emplace_back(w, h); };
  s.world.screen().setSize(1000, 800);
  s.world.screen().setSize(1000, 800);  // unchanged: nothing
  ASSERT_EQ(s.sink.named(ev::ScreenDidResize).size(), 1u);
  EXPECT_EQ(s.sink.events[0].args, (Args{Value(1000), Value(800)}));
  EXPECT_EQ(resized, (std::vector<Vec2>{{1000, 800}}));
  s.world.screen().setSafeArea({44, 20, 0, 0});
  EXPECT_EQ(s.sink.named(ev::ScreenDidResize).size(), 2u);
  EXPECT_EQ(s.world.screen().safeArea().top, 44);

  s.world.hooks().onScreenResize = [](double, double) { throw ScriptError("layout failed"); };
  s.world.screen().setSize(500, 500);
  EXPECT_EQ(s.world.console().last(), "❌ layout failed");
}

TEST(Pointer, ShownAndHiddenAreAnnouncedOnChange) {
  InputScene s;
  EXPECT_TRUE(s.world.pointer().isShown());
  s.world.pointer().show();
  s.world.pointer().hide();
  s.world.pointer().hide();
  s.world.pointer().show();
  ASSERT_EQ(s.sink.events.size(), 2u);
  EXPECT_EQ(s.sink.events[0].name, EventName(ev::PointerHidden));
  EXPECT_EQ(s.sink.events[1].name, EventName(ev::PointerShown));
}

TEST(Hooks, PadAndActionSlotsAnnounceTheirFunction) {
  InputScene s;
  auto& hooks = s.world.hooks();
  int jumps = 0;
  hooks.onAction1 = [&] { ++jumps; };
  hooks.onPointerDown = [](const PointerInput&) {};  // not announced
  hooks.onAction3Release = nullptr;
  double px = 0, py = 0;
  hooks.onDirPad = [&](double x, double y) { px = x, py = y; };
  ASSERT_EQ(s.sink.events.size(), 3u);
  EXPECT_EQ(s.sink.events[0].name, EventName(ev::Action1Set));
  EXPECT_EQ(s.sink.events[1].name, EventName(ev::Action3ReleaseSet));
  EXPECT_TRUE(s.sink.events[1].args[0].isNil());
  EXPECT_EQ(s.sink.events[2].name, EventName(ev::DirPadSet));

  s.sink.events[0].args[0].call();
  hooks.onAction1();
  EXPECT_EQ(jumps, 2);
  s.sink.events[2].args[0].call({Value(0.5), Value(-1)});
  EXPECT_EQ(px, 0.5);
  EXPECT_EQ(py, -1);
  EXPECT_FALSE(hooks.onAction2);
  hooks.onAction2();  // an empty slot does nothing
}

TEST(InputInjection, PointerEventsCarryPositionDeltasIndexAndRay) {
  InputScene s;
  s.world.screen().setSize(1000, 500);
  s.sink.events.clear();
  auto& cam = *s.world.mainCamera();
  cam.setPosition({0, 0, -10});
  auto& input = s.world.input();
  input.pointerDown(pointer_index::MouseLeft, {0.5, 0.5});
  input.pointerDrag(pointer_index::MouseLeft, {0.6, 0.4});
  input.pointerUp(pointer_index::MouseLeft, {0.6, 0.4});
  input.pointerWheel(-3);
  input.pointerCancel(pointer_index::Touch2);
  ASSERT_EQ(s.sink.events.size(), 5u);
  auto event = [&](std::size_t i) { return s.sink.events[i].args[0].asObjectOf<PointerInput>(); };
  auto down = event(0);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->index, pointer_index::MouseLeft);
  EXPECT_TRUE(down->down);
  EXPECT_EQ(down->dx, 0);
  EXPECT_EQ(down->ray.origin, Vec3(0, 0, -10));
  EXPECT_TRUE(testing::near(down->ray.direction, {0, 0, 1}));
  auto drag = event(1);
  EXPECT_EQ(s.sink.events[1].name, EventName(ev::PointerDrag));
  EXPECT_NEAR(drag->dx, 100, 1e-9);
  EXPECT_NEAR(drag->dy, -50, 1e-9);
  EXPECT_DOUBLE_EQ(drag->x, 0.6);
  EXPECT_FALSE(event(2)->down);
  EXPECT_EQ(s.sink.events[3].args, Args{Value(-3)});
  EXPECT_EQ(s.sink.events[4].args, Args{Value(pointer_index::Touch2)});

  // An event made by the app gets its ray from the main camera all the same.
  PointerInput made(s.world, {0.5, 0.5}, {0, 0}, true, 8);
  EXPECT_EQ(made.ray.origin, Vec3(0, 0, -10));
}

TEST(InputInjection, KeysGoWithTheSystemAccessAndTheVirtualKeyboard) {
  InputScene s;
  s.world.input().key("a", 65, 0, true);
  ASSERT_EQ(s.sink.events.size(), 1u);
  EXPECT_EQ(s.sink.events[0].name, EventName(ev::KeyboardInput));
  EXPECT_EQ(s.sink.events[0].access, &s.access());
  EXPECT_EQ(s.sink.events[0].args, (Args{Value("a"), Value(65), Value(0), Value(true)}));
  s.world.input().showVirtualKeyboard(300);
  EXPECT_EQ(s.world.input().virtualKeyboardHeight(), 300);
  s.world.input().hideVirtualKeyboard();
  EXPECT_FALSE(s.world.input().virtualKeyboardHeight());
  EXPECT_EQ(s.sink.named(ev::VirtualKeyboardShown)[0].args, Args{Value(300)});
  EXPECT_EQ(s.sink.named(ev::VirtualKeyboardHidden).size(), 1u);
}

}  // namespace
}  // namespace oblar
