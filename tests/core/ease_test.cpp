/*
 * Tests the easing module by stepping a world by hand and reading the eased fields after each
 * group of steps. An easing is created with a target, a duration and optional callbacks; set then
 * records a field's start and goal and gets the driver running, and world steps move the field
 * along the curve. Most tests use steps of 0.25, which binary floating point holds exactly, so
 * values can be compared without a tolerance. Targets are either Probe objects or real scene
 * objects, both reached through FieldAccess.
 */
#include "core/ease.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

// An object with named fields that is not a scene object, as UI nodes will be.
class Probe final : public FieldAccess {
 public:
  // Size and Label hold types that easing refuses, which the refusal test needs. The transparent
  // comparator lets find take a string_view without building a string.
  std::map<std::string, Value, std::less<>> fields{
      {"Position", Vec3()}, {"Color", RgbaColor::black()}, {"Alpha", 0}, {"Size", Vec2()}, {"Label", "hi"}};

  // An unknown name gives nullopt, which easing reports as a nil field.
  std::optional<Value> getField(std::string_view name) const override {
    auto it = fields.find(name);
    return it == fields.end() ? std::nullopt : std::optional<Value>(it->second);
  }
  // Writes to existing fields only, so a wrong name cannot add an entry.
  bool setField(std::string_view name, const Value& value) override {
    auto it = fields.find(name);
    if (it == fields.end()) return false;
    it->second = value;
    return true;
  }
  // The field must exist and hold a number, as both lookups are dereferenced directly.
  double number(std::string_view name) const { return *fields.find(name)->second.asNumber(); }
};

struct EaseTest : ::testing::Test {
  // Declared before ease, which is initialised from this world.
  testing::WorldFixture fx;
  Ease& ease = fx.world.require<Ease>();
  std::shared_ptr<Probe> probe = std::make_shared<Probe>();

  // Runs n ticks of dt seconds each, so steps(4, 0.25) covers a one-second easing.
  void steps(int n, double dt) {
    for (int i = 0; i < n; ++i) fx.world.step(dt);
  }
};

using Operation = EaseInstancePtr (Ease::*)(const std::shared_ptr<FieldAccess>&, double, const EaseConfig&);

// Pairs a curve function with the module operation of the same name, plus the expected values at
// 0, 25, 50 and 100 percent of the run.
struct CurveRow {
  const char* name;
  curves::Curve fn;
  Operation op;
  double at0, at25, at50, at100;
};

// Values below 0 or above 1 are intended for the back and elastic curves, which overshoot before
// settling at exactly 1.
TEST_F(EaseTest, CurvesAtQuarterPoints) {
  const CurveRow rows[] = {
      {"linear", curves::linear, &Ease::linear, 0, 0.25, 0.5, 1},
      {"inSine", curves::inSine, &Ease::inSine, 0, 0.0761205, 0.2928932, 1},
      {"outSine", curves::outSine, &Ease::outSine, 0, 0.3826834, 0.7071068, 1},
      {"inOutSine", curves::inOutSine, &Ease::inOutSine, 0, 0.1464466, 0.5, 1},
      {"inQuad", curves::inQuad, &Ease::inQuad, 0, 0.0625, 0.25, 1},
      {"outQuad", curves::outQuad, &Ease::outQuad, 0, 0.4375, 0.75, 1},
      {"inOutQuad", curves::inOutQuad, &Ease::inOutQuad, 0, 0.125, 0.5, 1},
      {"inBack", curves::inBack, &Ease::inBack, 0, -0.0641366, -0.0876975, 1},
      {"outBack", curves::outBack, &Ease::outBack, 0, 0.8174097, 1.0876975, 1},
      {"inElastic", curves::inElastic, &Ease::inElastic, 0, -0.0055243, -0.015625, 1},
      {"outElastic", curves::outElastic, &Ease::outElastic, 0, 0.9116117, 1.015625, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(row.fn(0), row.at0, 1e-7);
    EXPECT_NEAR(row.fn(0.25), row.at25, 1e-7);
    EXPECT_NEAR(row.fn(0.5), row.at50, 1e-7);
    EXPECT_NEAR(row.fn(1), row.at100, 1e-12);

    // The module's operation of that name runs that curve.
    auto target = std::make_shared<Probe>();
    // Easing from 0 to 100 over one second makes the first step show the curve's quarter value
    // times 100, for example 43.75 for outQuad. The table is rounded to seven decimals, an error
    // of up to 5e-8 that grows to 5e-6 here, hence the wider tolerance of 1e-5.
    std::invoke(row.op, ease, target, 1.0, EaseConfig{})->set("Alpha", 100);
    fx.world.step(0.25);
    EXPECT_NEAR(target->number("Alpha"), 100 * row.at25, 1e-5);
    steps(3, 0.25);
    EXPECT_NEAR(target->number("Alpha"), 100, 1e-9);
  }
}

// Six steps are run although the easing needs four; the two extra ones show that no callback
// follows onDone. The final update comes before done.
TEST_F(EaseTest, LinearRunCallsUpdateEachStepThenDoneOnce) {
  std::vector<std::string> log;
  EaseConfig config;
  config.onUpdate = [&](FieldAccess& o) { log.push_back("update " + o.getField("Alpha")->debugString()); };
  config.onDone = [&](FieldAccess& o) {
    EXPECT_EQ(&o, probe.get());
    log.push_back("done");
  };
  ease.linear(probe, 1, config)->set("Alpha", 10);

  steps(6, 0.25);
  EXPECT_EQ(log, (std::vector<std::string>{"update 2.5", "update 5", "update 7.5", "update 10", "done"}));
  EXPECT_EQ(probe->number("Alpha"), 10);
}

// Channels are rounded to the nearest integer: 63.75 gives 64, 127.5 gives 128 and 191.25 gives
// 191. Each step has to start again from the recorded colour; continuing from the rounded 128
// would give 191.5 and so 192 at the third step.
TEST_F(EaseTest, ColourKeepsItsStartAndReachesTheTarget) {
  ease.linear(probe, 1)->set("Color", RgbaColor::white());
  std::vector<int> reds;
  for (int i = 0; i < 4; ++i) {
    fx.world.step(0.25);
    reds.push_back(probe->fields["Color"].asColor()->r);
  }
  EXPECT_EQ(reds, (std::vector<int>{64, 128, 191, 255}));
  EXPECT_EQ(*probe->fields["Color"].asColor(), RgbaColor::white());
}

// Dividing the elapsed time by such a duration would give a meaningless progress, so the first
// step must land on the goal even with a curve that overshoots. The second step checks that
// neither callback runs again.
TEST_F(EaseTest, ZeroOrNegativeDurationJumpsToTheTargetInOneStep) {
  for (double duration : {0.0, -1.0}) {
    SCOPED_TRACE(duration);
    auto target = std::make_shared<Probe>();
    int updates = 0, done = 0;
    // The config takes onDone first and onUpdate second.
    ease.outBack(target, duration, {[&](FieldAccess&) { ++done; }, [&](FieldAccess&) { ++updates; }})
        ->set("Alpha", 4)
        .set("Position", Vec3(1, 2, 3));
    fx.world.step(0.016);
    fx.world.step(0.016);
    EXPECT_EQ(target->number("Alpha"), 4);
    EXPECT_TRUE(std::isfinite(target->number("Alpha")));
    EXPECT_EQ(*target->fields["Position"].asVec3(), Vec3(1, 2, 3));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(done, 1);
  }
}

// The probe has two separate easings, both halfway when cancelled: Alpha stays at 5 and Position
// at 2. Neither calls onDone, while the other object carries on to 10.
TEST_F(EaseTest, CancelStopsEveryEasingOfThatObjectOnly) {
  auto other = std::make_shared<Probe>();
  bool done = false;
  ease.linear(probe, 1, {[&](FieldAccess&) { done = true; }, {}})->set("Alpha", 10);
  ease.linear(probe, 1, {[&](FieldAccess&) { done = true; }, {}})->set("Position", Vec3(4, 0, 0));
  ease.linear(other, 1)->set("Alpha", 10);
  steps(2, 0.25);

  ease.cancel(*probe);
  steps(4, 0.25);
  EXPECT_EQ(probe->number("Alpha"), 5);
  EXPECT_EQ(*probe->fields["Position"].asVec3(), Vec3(2, 0, 0));
  EXPECT_FALSE(done);
  EXPECT_EQ(other->number("Alpha"), 10);
}

TEST_F(EaseTest, CallbacksMayCancelAndStartEasingsDuringTheTick) {
  int updates = 0;
  bool done = false;
  EaseConfig self;
  self.onUpdate = [&](FieldAccess& o) {
    // The field is written before onUpdate runs, so Alpha is already 5 at the second update and
    // stays there. Neither a third update nor onDone may follow.
    if (++updates == 2) ease.cancel(o);  // the running instance itself
  };
  self.onDone = [&](FieldAccess&) { done = true; };
  ease.linear(probe, 1, self)->set("Alpha", 10);

  // A chain: the second easing starts from the first one's onDone, from where it ended.
  auto chained = std::make_shared<Probe>();
  EaseConfig chain;
  chain.onDone = [&](FieldAccess&) { ease.linear(chained, 0.5)->set("Alpha", 0); };
  ease.linear(chained, 0.5, chain)->set("Alpha", 8);

  // The second step finishes the first chained easing, and its onDone starts the next. That new
  // easing must not advance within the same tick, so the value is still 8; one more step takes it
  // halfway to 0, which is 4.
  steps(2, 0.25);
  EXPECT_EQ(chained->number("Alpha"), 8);
  steps(1, 0.25);
  EXPECT_EQ(chained->number("Alpha"), 4);
  steps(3, 0.25);
  EXPECT_EQ(updates, 2);
  EXPECT_FALSE(done);
  EXPECT_EQ(probe->number("Alpha"), 5);
  EXPECT_EQ(chained->number("Alpha"), 0);
}

// A list of three numbers is accepted as the goal for vector and rotation fields alike, and each
// component moves on its own path to 10.
TEST_F(EaseTest, ListOfThreeNumbersOnVectorAndRotationFields) {
  auto object = SceneObject::create("box");
  auto list = [] { return Value::list({10, 10, 10}); };
  ease.linear(object, 1)->set("LocalPosition", list()).set("LocalRotation", list());
  steps(2, 0.25);
  EXPECT_EQ(object->localPosition(), Vec3(5, 5, 5));
  steps(2, 0.25);
  EXPECT_EQ(object->localPosition(), Vec3(10, 10, 10));
  EXPECT_EQ(object->localRotation(), EulerRotation(10, 10, 10));
}

// Covers goals of the wrong type, missing fields, nil goals and types that cannot be eased even
// when start and goal match. The same instance already has a valid easing on Alpha, and the
// refused attempts on that field must leave it running to 10.
TEST_F(EaseTest, RefusedAssignmentsRecordNothing) {
  struct Case {
    const char* field;
    Value target;
    const char* error;
  };
  const Case cases[] = {
      {"Color", Value::list({10, 10, 10}), "ease: can't ease from Color to table"},
      {"Position", Value::list({1, 2}), "ease: can't ease from Number3 to table"},
      {"Alpha", "5", "ease: can't ease from number to string"},
      {"Missing", 1, "ease: can't ease from nil field"},
      {"Alpha", Value(), "ease: can't ease to nil value"},
      {"Size", Vec2(1, 1), "ease: type not supported"},
      {"Label", "bye", "ease: type not supported"},
  };
  auto instance = ease.linear(probe, 1);
  instance->set("Alpha", 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    try {
      instance->set(c.field, c.target);
      ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  steps(4, 0.25);
  EXPECT_EQ(probe->number("Alpha"), 10);
  EXPECT_EQ(*probe->fields["Color"].asColor(), RgbaColor::black());
  EXPECT_EQ(*probe->fields["Label"].asText(), "hi");
}

// A new goal takes the current value as its start but keeps the instance's clock. At 0.75 seconds
// the value is 5 + 15 * 0.75 = 16.25; with a restarted clock it would be 8.75. The field therefore
// still arrives at 1 second.
TEST_F(EaseTest, ReassigningAFieldRestartsItFromItsValueNow) {
  auto instance = ease.linear(probe, 1);
  instance->set("Alpha", 10);
  steps(2, 0.25);
  EXPECT_EQ(probe->number("Alpha"), 5);
  instance->set("Alpha", 20);
  fx.world.step(0.25);
  EXPECT_EQ(probe->number("Alpha"), 5 + 15 * 0.75);
  fx.world.step(0.25);
  EXPECT_EQ(probe->number("Alpha"), 20);
}

// Both the parent's and the test's own reference are dropped, so the object is gone while its
// easing is unfinished. The driver must pass over it without calling onDone and still move the
// probe to its goal.
TEST_F(EaseTest, DestroyedObjectIsSkippedWithoutCallbacks) {
  auto doomed = SceneObject::create("doomed");
  fx.world.root()->addChild(doomed);
  bool doomedDone = false;
  ease.linear(doomed, 1, {[&](FieldAccess&) { doomedDone = true; }, {}})->set("LocalPosition", Vec3(8, 0, 0));
  ease.linear(probe, 1)->set("Alpha", 10);
  fx.world.step(0.25);

  doomed->removeFromParent();
  doomed.reset();
  steps(3, 0.25);
  EXPECT_FALSE(doomedDone);
  EXPECT_EQ(probe->number("Alpha"), 10);
}

// Creating an easing does not start the driver; the first set does. Once another object's easing
// has started it, the waiting instance is advanced as well and finishes.
TEST_F(EaseTest, InstanceWithoutFieldsRunsOutOnceTheDriverRuns) {
  int done = 0;
  ease.linear(probe, 0.5, {[&](FieldAccess&) { ++done; }, {}});
  steps(3, 0.25);
  EXPECT_EQ(done, 0);  // nothing has started the driver yet

  ease.linear(std::make_shared<Probe>(), 1)->set("Alpha", 1);
  steps(3, 0.25);
  EXPECT_EQ(done, 1);
}

// The exception must not escape the world step; it becomes one output line. The two steps after
// the end check that the finished instance is gone even though its callback threw, as it would
// otherwise report again.
TEST_F(EaseTest, FailingCallbackOnTheLastStepIsReportedOnce) {
  ease.linear(probe, 0.5, {[](FieldAccess&) { throw ScriptError("boom"); }, {}})->set("Alpha", 1);
  steps(4, 0.25);
  EXPECT_EQ(fx.lines(), (std::vector<std::string>{"❌ boom"}));
}

}  // namespace
}  // namespace oblar
