// Animation containers and the four animations of an avatar body.
#include <gtest/gtest.h>

#include <cmath>

#include "core/localevent.hpp"
#include "play/animations.hpp"
#include "play/avatar.hpp"
#include "tests/play/avatar_fixture.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

using testing::AvatarFixture;

// The fixture is declared first because the module reference is initialised from its world.
struct AnimationsTest : ::testing::Test {
  testing::WorldFixture f;
  AnimationsModule& module = f.world.require<AnimationsModule>();
};

// The test never ticks the animation itself: being stored in the container is enough for the
// world's step to advance it. Removal is checked while the animation is still playing and still
// held by the test, so only the missing entry can explain why the pose stops changing.
TEST_F(AnimationsTest, StoredAnimationsAreTickedEveryFrameUntilRemoved) {
  auto container = module.create();
  auto part = SceneObject::create("Arm");
  auto walk = KeyframeAnimation::create("Walk", 1, AnimationPlayMode::Loop);
  walk->addKeyframe("Arm", {0, EulerRotation(0, 0, 0), std::nullopt});
  walk->addKeyframe("Arm", {1, EulerRotation(1, 0, 0), std::nullopt});
  walk->bind("Arm", part);
  container->set("Walk", walk);
  walk->play();
  // Between the keys at 0 and 1 the rotation runs from 0 to 1, so a quarter of the way gives 0.25.
  f.world.step(0.25);
  EXPECT_NEAR(part->localRotation().x, 0.25, 1e-9);
  EXPECT_EQ(container->get("Walk"), walk);
  EXPECT_EQ(container->get("Run"), nullptr);

  // Storing null removes the entry. The arm stays in its last pose; it is not put back.
  container->set("Walk", nullptr);
  f.world.step(0.25);
  EXPECT_NEAR(part->localRotation().x, 0.25, 1e-9);
  EXPECT_EQ(container->get("Walk"), nullptr);
}

TEST_F(AnimationsTest, AttributesAreReadOnlyButStanceDirty) {
  auto container = module.create();
  container->setStanceDirty(true);
  EXPECT_TRUE(container->stanceDirty());
  container->setStanceDirty(false);
  EXPECT_FALSE(container->stanceDirty());
  // The container's own attribute names cannot be used as animation names. That includes
  // stanceDirty, which changes only through its setter, not through set.
  for (const char* key : {"AddOnPlayCallback", "RemoveOnStopCallback", "stanceDirty"}) {
    try {
      container->set(key, KeyframeAnimation::create());
      // Reached only if set did not throw, so a missing error is reported with the key concerned.
      ADD_FAILURE() << key;
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Animations.") + key + " is read-only");
    }
  }
  // The inner handler checks the message and throws again, so that EXPECT_THROW still sees the
  // exception and checks its type.
  EXPECT_THROW(
      try { container->AddOnPlayCallback(nullptr); } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "Animations:AddOnPlayCallback - first argument must be a function");
        throw;
      },
      ScriptError);
  // A pointer to an empty std::function is refused just like a null pointer, so a callback that
  // could not be called never enters the list.
  EXPECT_THROW(
      try { container->AddOnStopCallback(std::make_shared<Animations::Callback>()); } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "Animations:AddOnStopCallback - first argument must be a function");
        throw;
      },
      ScriptError);
}

TEST_F(AnimationsTest, PlayAndStopReachTheListsInOrderWithContainerAndName) {
  auto container = module.create();
  std::vector<std::string> calls;
  // Callbacks are held through shared pointers, which gives them an identity: std::function has no
  // comparison between two functions, but the pointer lets a callback be found again for removal.
  auto first = std::make_shared<Animations::Callback>([&](Animations& c, const std::string& name, KeyframeAnimation& a) {
    EXPECT_EQ(&c, container.get());
    calls.push_back("first " + name + " " + a.name());
  });
  auto second = std::make_shared<Animations::Callback>(
      [&](Animations&, const std::string& name, KeyframeAnimation&) { calls.push_back("second " + name); });
  auto stop = std::make_shared<Animations::Callback>(
      [&](Animations&, const std::string& name, KeyframeAnimation&) { calls.push_back("stop " + name); });
  container->AddOnPlayCallback(first);
  container->AddOnPlayCallback(second);
  container->AddOnPlayCallback(first);
  container->AddOnStopCallback(stop);
  // The animation's own name differs from its key on purpose: listeners receive the key "Swing",
  // while "anim" is seen only through the animation passed with it.
  auto swing = KeyframeAnimation::create("anim");
  container->set("Swing", swing);
  swing->play();
  // The list allows duplicates and is run in the order of adding, so a callback added twice is
  // called twice, around the other one.
  EXPECT_EQ(calls, (std::vector<std::string>{"first Swing anim", "second Swing", "first Swing anim"}));

  // Added twice, removed once: gone.
  container->RemoveOnPlayCallback(first);
  EXPECT_EQ(container->onPlayCallbacks(), std::vector<Animations::CallbackPtr>{second});
  calls.clear();
  // Played again with no stop in between, and the play list is still called.
  swing->play();
  swing->stop();
  EXPECT_EQ(calls, (std::vector<std::string>{"second Swing", "stop Swing"}));
}

// The container must have no other owner than the test, so whatever ticks it for the world may not
// keep it alive. The walk is held separately and survives, which lets the test see that its cycle
// time no longer moves.
TEST_F(AnimationsTest, ADroppedContainerEndsItsListener) {
  auto container = module.create();
  auto walk = KeyframeAnimation::create("Walk", 1, AnimationPlayMode::Loop);
  container->set("Walk", walk);
  std::weak_ptr<Animations> weak = container;
  container.reset();
  EXPECT_TRUE(weak.expired());
  walk->play();
  f.world.step(0.5);
  EXPECT_DOUBLE_EQ(walk->cycleTime(), 0);  // nobody ticks it any more
}

// --- the body's animations -------------------------------------------------------------------

struct BodyAnimationsTest : ::testing::Test {
  // The body is fetched from this fixture's world, so the fixture has to be declared first.
  AvatarFixture f;
  AvatarBodyPtr body = f.world.require<AvatarModule>().get(std::string(testing::kNovaId));
  // The group "Body" stands for the root itself, which a search among its descendants would not
  // return.
  SceneObjectPtr part(const char* name) {
    return std::string(name) == "Body" ? SceneObjectPtr(body) : body->findDescendant(name);
  }
};

TEST_F(BodyAnimationsTest, KeyframesPoseThePartsAtTheirTimes) {
  // One row names an animation, a time within its cycle, and the rotation one part must have at
  // that time.
  struct Case {
    const char* animation;
    double cycle;
    const char* part;
    EulerRotation rotation;
  };
  const Case cases[] = {
      {"Walk", 1.0 / 6, "LeftLeg", {-0.785398, 0, 0}},
      {"Walk", 1.0 / 3, "RightFoot", {1.9635, 0, 0}},
      {"Walk", 0.5, "LeftArm", {-1.37445, 0.19635, 1.0472}},
      {"Walk", 5.0 / 6, "RightHand", {0, -1.1781, 0}},
      {"Idle", 0.5, "LeftHand", {0, 0.19635, -0.0981748}},
      {"Idle", 0.5, "RightArm", {0, 0, -1.14537}},
      {"SwingRight", 1.0 / 3, "RightArm", {-0.785398, 0.392699, 0.1309}},
      {"SwingRight", 2.0 / 3, "RightHand", {-2.74889, -1.5708, 0}},
      // The left swing is the right one mirrored.
      {"SwingLeft", 1.0 / 3, "LeftArm", {-0.785398, -0.392699, -0.1309}},
      {"SwingLeft", 2.0 / 3, "LeftHand", {-2.74889, 1.5708, 0}},
  };
  for (const auto& c : cases) {
    auto a = body->animations()->get(c.animation);
    ASSERT_TRUE(a) << c.animation;
    a->play();
    // Cycle times are divided by the speed because tick multiplies by it. At the walk's speed of
    // 1.8, a cycle time of 1/6 takes a tick of about 0.093; at the idle's 0.5, a cycle time of 0.5
    // takes a tick of 1.
    a->tick(c.cycle / a->speed());
    const EulerRotation r = part(c.part)->localRotation();
    EXPECT_NEAR(r.x, c.rotation.x, 1e-6) << c.animation << " " << c.part;
    EXPECT_NEAR(r.y, c.rotation.y, 1e-6) << c.animation << " " << c.part;
    EXPECT_NEAR(r.z, c.rotation.z, 1e-6) << c.animation << " " << c.part;
    // Rows share animations, and each has to begin at cycle time 0. If time carried over, the
    // walk's second row would land on 1/6 + 1/3 = 1/2 instead of 1/3.
    a->stop();
  }
  EXPECT_EQ(body->animations()->get("Walk")->groupNames().size(), 9u);  // legs, feet, arms, hands, Body
  // None of the four has a group for the head, so playing them leaves its rotation alone.
  for (const char* name : {"Walk", "Idle", "SwingRight", "SwingLeft"}) {
    auto groups = body->animations()->get(name)->groupNames();
    EXPECT_EQ(std::count(groups.begin(), groups.end(), "Head"), 0) << name;
  }
}

TEST_F(BodyAnimationsTest, WalkBouncesTheBodyAndIdleKeepsItAtTwelve) {
  auto walk = body->animations()->get("Walk");
  // Idle plays from the moment the body is made and also sets the body's height, so it is stopped
  // to leave the walk in sole control.
  body->animations()->get("Idle")->stop();
  walk->play();
  // One step of a sixth of the cycle at a time, back to the start.
  const double expected[] = {12, 14, 15, 12, 14, 15};
  // The heights repeat after three ticks, so the body bounces twice a cycle, once for each leg.
  // The sixth tick completes the cycle and wraps to the start, where the height is 15 as it is at
  // the halfway point.
  for (double height : expected) {
    walk->tick(1.0 / 6 / walk->speed());
    EXPECT_NEAR(body->localPosition().y, height, 1e-6);
  }
  EXPECT_DOUBLE_EQ(walk->speed(), 1.8);
  EXPECT_EQ(walk->mode(), AnimationPlayMode::Loop);
  walk->stop();
  auto idle = body->animations()->get("Idle");
  EXPECT_DOUBLE_EQ(idle->speed(), 0.5);
  idle->play();
  for (int i = 0; i < 5; ++i) {
    // At speed 0.5 each tick moves the cycle by 0.185, so the five samples fall at uneven places
    // between the keys and would show any drift in height.
    idle->tick(0.37);
    EXPECT_DOUBLE_EQ(body->localPosition().y, 12);
  }
  EXPECT_EQ(body->animations()->get("SwingLeft")->mode(), AnimationPlayMode::Once);
}

// While the swing plays, its arm belongs to it alone and the stance stays marked dirty. Once it
// has ended, the container itself turns the groups of Walk and Idle back on and clears the mark;
// the test does neither.
TEST_F(BodyAnimationsTest, TheStanceReturnsOnceTheSwingEnds) {
  auto anims = body->animations();
  EXPECT_TRUE(anims->get("Idle")->isPlaying());
  // A swing turns its side's arm groups off and marks the stance, as the player does.
  for (const char* name : {"Walk", "Idle"}) {
    anims->get(name)->setGroupEnabled("RightArm", false);
    anims->get(name)->setGroupEnabled("RightHand", false);
  }
  anims->get("SwingRight")->play();
  anims->setStanceDirty(true);
  // Too short for the swing to finish, so nothing may be restored yet.
  f.world.step(0.1);
  EXPECT_TRUE(anims->stanceDirty());
  EXPECT_FALSE(anims->get("Idle")->groupEnabled("RightArm"));
  // The limit of 30 steps, 1.5 in all, makes a swing that never ends fail the checks below instead
  // of hanging the test.
  for (int i = 0; i < 30 && anims->get("SwingRight")->isPlaying(); ++i) f.world.step(0.05);
  // One more frame, since the end of the swing may be noticed only in the step after it.
  f.world.step(0.05);
  EXPECT_FALSE(anims->stanceDirty());
  for (const char* name : {"Walk", "Idle"}) {
    for (const char* group : {"RightArm", "RightHand", "LeftArm", "LeftHand"}) {
      EXPECT_TRUE(anims->get(name)->groupEnabled(group)) << name << " " << group;
    }
  }
}

// Neither the animation the test still holds nor the unanswered avatar request may own the body.
// The animation is bound to the body's parts, so a strong reference there would keep the body
// alive.
TEST_F(BodyAnimationsTest, ADroppedBodyKeepsNothingAliveAndIsNoLongerTicked) {
  std::weak_ptr<AvatarBody> weakBody = body;
  std::weak_ptr<Animations> weakAnims = body->animations();
  auto idle = body->animations()->get("Idle");
  body.reset();
  EXPECT_TRUE(weakBody.expired());
  EXPECT_TRUE(weakAnims.expired());
  const double t = idle->cycleTime();
  f.world.step(0.2);
  EXPECT_DOUBLE_EQ(idle->cycleTime(), t);
  // The record's answer finds the body gone.
  f.answerAvatar(testing::kNovaId, 200, R"({"hair":"official.hair"})");
  f.world.step(0.0);
  // A late answer must not start fetching wearables for a body that no longer exists.
  EXPECT_TRUE(f.items.pending.empty());
}

}  // namespace
}  // namespace oblar
