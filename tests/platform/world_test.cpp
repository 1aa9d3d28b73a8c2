/*
 * Drives a world by hand through fixed steps and checks what each frame does and in what order.
 * Modules are loaded on demand and log their construction and destruction, which shows the load
 * order and its reverse at teardown. The timer tests read time as the sum of the steps given, so
 * every expected firing follows from the due times and those sums. Script errors thrown inside a
 * frame are expected as console lines, while the rest of the frame still runs. The last tests
 * cover the scene tree on its own and a driver that steps the world in a loop.
 */
#include "platform/world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/realtime_driver.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

struct Log {
  std::vector<std::string> lines;
};

// Holds a reference to the log and writes to it from the destructor, so the log must outlive the
// world that owns the module.
struct ModuleA {
  static constexpr std::string_view kName = "a";
  Log& log;
  ModuleA(World&, Log& l) : log(l) { log.lines.push_back("load a"); }
  ~ModuleA() { log.lines.push_back("unload a"); }
};

struct ModuleB {
  static constexpr std::string_view kName = "b";
  Log& log;
  ModuleB(World& w, Log& l) : log(l) {
    // Requiring the other module before logging makes "load a" come first. That module is then
    // complete before this constructor ends, which is why it is unloaded last.
    w.require<ModuleA>(l);
    log.lines.push_back("load b");
  }
  ~ModuleB() { log.lines.push_back("unload b"); }
};

struct Loop1;
// The constructor is only declared here, because its body requires Loop1, which is not yet a
// complete type.
struct Loop2 {
  static constexpr std::string_view kName = "loop2";
  explicit Loop2(World& w);
};
struct Loop1 {
  static constexpr std::string_view kName = "loop1";
  explicit Loop1(World& w) { w.require<Loop2>(); }
};
Loop2::Loop2(World& w) { w.require<Loop1>(); }

TEST(WorldTest, ModulesLoadOnceAndUnloadInReverse) {
  Log log;
  {
    // The inner scope destroys the world before the log is compared; without it the two unload
    // lines would be missing.
    testing::WorldFixture f;
    auto& b = f.world.require<ModuleB>(log);
    EXPECT_EQ(&f.world.require<ModuleB>(log), &b);
    EXPECT_NE(f.world.loaded<ModuleA>(), nullptr);
  }
  EXPECT_EQ(log.lines, (std::vector<std::string>{"load a", "load b", "unload b", "unload a"}));
}

TEST(WorldTest, ModuleLoopIsAnError) {
  testing::WorldFixture f;
  // Loop1 asks for Loop2, whose constructor asks for Loop1 again while that is still being built.
  // The failed load must leave no entry behind, hence the null check after it.
  EXPECT_THROW(f.world.require<Loop1>(), ScriptError);
  EXPECT_EQ(f.world.loaded<Loop1>(), nullptr);
}

TEST(WorldTest, FrameOrder) {
  testing::WorldFixture f;
  std::vector<std::string> order;
  // A delay of 0 makes the timer due in the very next step, so all four kinds of callback run in
  // the same frame.
  f.world.timers().after(0, [&] { order.push_back("timer"); });
  f.world.addPoller([&] { order.push_back("poll"); });
  f.world.hooks().onTick = [&](double) { order.push_back("hook"); };
  auto obj = SceneObject::create("o");
  obj->setTick([&](SceneObject&, double) { order.push_back("object"); });
  f.world.root()->addChild(obj);
  f.world.step(0.1);
  EXPECT_EQ(order, (std::vector<std::string>{"timer", "poll", "hook", "object"}));
}

// The tick of a changes the tree while the frame is walking it: b must not tick once removed, and
// the new child must not upset the walk. The error from c, a child of a, becomes a console line
// instead of leaving step.
TEST(WorldTest, ObjectTicksWalkASnapshot) {
  testing::WorldFixture f;
  std::vector<std::string> ticks;
  auto a = SceneObject::create("a"), b = SceneObject::create("b"), c = SceneObject::create("c");
  // The root may already have children, so the final count is relative: a and b add two, removing
  // b takes one away, and "new" brings it back to two.
  const auto before = f.world.root()->childCount();
  a->addChild(c);
  f.world.root()->addChild(a);
  f.world.root()->addChild(b);
  a->setTick([&](SceneObject&, double) {
    ticks.push_back("a");
    b->removeFromParent();  // b leaves the scene before its turn
    f.world.root()->addChild(SceneObject::create("new"));
  });
  b->setTick([&](SceneObject&, double) { ticks.push_back("b"); });
  c->setTick([&](SceneObject&, double) { throw ScriptError("c failed"); });
  f.world.step(0.016);
  EXPECT_EQ(ticks, std::vector<std::string>{"a"});
  EXPECT_EQ(f.lines(), std::vector<std::string>{"❌ c failed"});
  EXPECT_EQ(f.world.root()->childCount(), before + 2);  // a and new
}

TEST(TimersTest, DueOrderCancelAndRepeat) {
  testing::WorldFixture f;
  auto& t = f.world.timers();
  std::vector<std::string> fired;
  t.after(0.3, [&] { fired.push_back("0.3"); });
  t.after(0.1, [&] { fired.push_back("0.1a"); });
  t.after(0.1, [&] { fired.push_back("0.1b"); });
  auto cancelled = t.after(0.2, [&] { fired.push_back("cancelled"); });
  // Declared before the call to every because the callback captures it by reference and cancels
  // its own timer on the third run.
  TimerHandle rep;
  int reps = 0;
  rep = t.every(0.25, [&] {
    if (++reps == 3) rep.cancel();
  });
  cancelled.cancel();
  EXPECT_FALSE(cancelled.isActive());
  // The repeating timer's interval of 0.25 fits twice into this step, yet it runs once. The two
  // timers due at 0.1 keep the order they were made in.
  f.world.step(0.5);
  EXPECT_EQ(fired, (std::vector<std::string>{"0.1a", "0.1b", "0.3"}));
  EXPECT_EQ(reps, 1);  // once a frame at most
  f.world.step(0.25);
  f.world.step(0.25);
  f.world.step(1);
  EXPECT_EQ(reps, 3);
  EXPECT_FALSE(rep.isActive());
  EXPECT_EQ(t.pending(), 0u);
}

// A repeating timer keeps its creation order against a later timer due at the same time, and
// a tiny or zero interval still fires once a frame.
TEST(TimersTest, RepeatingTimersKeepTheirCreationOrder) {
  testing::WorldFixture f;
  auto& t = f.world.timers();
  std::vector<std::string> fired;
  auto tick = t.every(1, [&] { fired.push_back("every"); });
  t.after(2, [&] { fired.push_back("after"); });
  int fast = 0;
  auto spin = t.every(0, [&] { ++fast; });
  // After two steps the time is 2, when both the repeating timer and the single one are due; the
  // repeating one was made first, so it goes first.
  f.world.step(1);
  f.world.step(1);
  EXPECT_EQ(fired, (std::vector<std::string>{"every", "every", "after"}));
  EXPECT_EQ(fast, 2);
  f.world.step(1e9);
  EXPECT_EQ(fast, 3);
  tick.cancel();
  spin.cancel();
}

TEST(TimersTest, TimersMadeWhileFiringWaitAndErrorsAreContained) {
  testing::WorldFixture f;
  auto& t = f.world.timers();
  int inner = 0;
  t.after(0, [&] {
    t.after(0, [&] { ++inner; });
    throw ScriptError("timer failed");
  });
  // Made after the throwing timer and due at the same time, so it shows that an error does not
  // stop the timers behind it. The first step therefore counts 1, and the timer made during firing
  // brings it to 2 in the next.
  t.after(0, [&] { ++inner; });
  f.world.step(0);
  EXPECT_EQ(inner, 1);
  f.world.step(0);
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(f.lines(), std::vector<std::string>{"❌ timer failed"});
}

TEST(TimersTest, ManyTimersFireInDueThenCreationOrder) {
  testing::WorldFixture f;
  auto& t = f.world.timers();
  std::vector<std::pair<double, int>> fired;
  std::vector<TimerHandle> handles;
  for (int i = 0; i < 500; ++i) {
    // 37 and 50 share no factor, so the 500 timers spread evenly: 50 due times from 0 to 0.49 with
    // ten timers each. For example, i = 1 and i = 51 are both due at 0.37.
    const double due = (i * 37 % 50) / 100.0;  // many timers share each due time
    handles.push_back(t.after(due, [&fired, due, i] { fired.emplace_back(due, i); }));
  }
  // Cancels i = 0, 3, ... 498, which is 167 timers and leaves 333.
  for (int i = 0; i < 500; i += 3) handles[i].cancel();
  EXPECT_EQ(t.pending(), 333u);
  f.world.step(0.25);
  f.world.step(1);
  ASSERT_EQ(fired.size(), 333u);
  // Pairs compare by due time and then by index, so being sorted means that ties fired in creation
  // order, across both steps.
  EXPECT_TRUE(std::is_sorted(fired.begin(), fired.end()));
  for (const auto& [due, i] : fired) EXPECT_NE(i % 3, 0);
  EXPECT_EQ(t.pending(), 0u);
}

TEST(SceneObjectTest, TreeBasics) {
  auto root = SceneObject::create("root");
  auto a = SceneObject::create("a"), b = SceneObject::create("b");
  root->addChild(a);
  a->addChild(b);
  EXPECT_EQ(root->findDescendant("b"), b);
  b->addChild(root);  // a loop is refused
  EXPECT_EQ(b->childCount(), 0u);
  root->addChild(b);  // moving detaches from the old parent
  EXPECT_EQ(a->childCount(), 0u);
  EXPECT_EQ(b->parent(), root);
  EXPECT_TRUE(b->setField("LocalPosition", Vec3(1, 2, 3)));
  EXPECT_EQ(b->localPosition(), Vec3(1, 2, 3));
  // A value of the wrong type and an unknown name are both answered with false rather than an
  // exception.
  EXPECT_FALSE(b->setField("LocalPosition", "text"));
  EXPECT_FALSE(b->setField("Unknown", 1));
  b->setExtra("speed", 2);
  EXPECT_EQ(b->getField("speed"), Value(2));
}

TEST(RealTimeDriverTest, StopsWhenAsked) {
  testing::WorldFixture f;
  int frames = 0;
  f.world.hooks().onTick = [&](double dt) {
    EXPECT_GE(dt, 0);
    ++frames;
  };
  RealTimeDriver driver(f.world, 1000);
  // The result equals the number of ticks, so the predicate has to be asked after each frame and
  // before another starts.
  EXPECT_EQ(driver.run(-1, [&] { return frames == 3; }), 3);
}

}  // namespace
}  // namespace oblar
