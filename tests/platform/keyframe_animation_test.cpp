/*
 * Feeds keyframe animations hand-picked time steps and checks the poses they leave on scene
 * objects. Keyframes go into named groups at times from 0 to 1, and bind ties a group to an
 * object. After play, a tick moves the cycle on by seconds times speed and writes the interpolated
 * pose to the bound objects. Looping wraps at 1, while Once holds the last pose and stops by
 * itself.
 */
#include "platform/keyframe_animation.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/script.hpp"

namespace oblar {
namespace {

constexpr double kEps = 1e-9;

// A walk-like cycle: the body bobs 15, 12, 14, 15 and the leg swings about X.
struct WalkFixture : ::testing::Test {
  SceneObjectPtr body = SceneObject::create("Body");
  SceneObjectPtr leg = SceneObject::create("LeftLeg");
  KeyframeAnimationPtr walk = KeyframeAnimation::create("Walk", 2, AnimationPlayMode::Loop);

  void SetUp() override {
    // The keys sit at 0, 1/3, 2/3 and 1. The first and last heights are both 15, so the loop wraps
    // without a jump.
    double ys[] = {15, 12, 14, 15};
    for (int i = 0; i < 4; ++i) {
      walk->addKeyframe("Body", {i / 3.0, {}, Vec3(0, ys[i], 0)});
    }
    walk->addKeyframe("LeftLeg", {1, {1, 0, 0}, std::nullopt});
    walk->addKeyframe("LeftLeg", {0, {-1, 0, 0.5}, std::nullopt});  // out of order on purpose
    walk->bind("Body", body);
    walk->bind("LeftLeg", leg);
    // Non-zero, so that a group without positions would be noticed if it wrote zeros.
    leg->setLocalPosition({3, 4, 5});
  }
};

TEST_F(WalkFixture, AppliesInterpolatedValuesAtGivenTimes) {
  walk->play();
  walk->tick(1.0 / 12);  // speed 2: a sixth of the cycle, halfway between the first two keys
  EXPECT_NEAR(walk->cycleTime(), 1.0 / 6, kEps);
  // Halfway between 15 and 12 is 13.5. The leg's two keys span the whole cycle, so only a sixth of
  // its swing is done.
  EXPECT_NEAR(body->localPosition().y, 13.5, kEps);
  EXPECT_NEAR(leg->localRotation().x, -1 + 2.0 / 6, kEps);
  EXPECT_NEAR(leg->localRotation().z, 0.5 - 0.5 / 6, kEps);
  EXPECT_EQ(leg->localPosition(), Vec3(3, 4, 5));  // no positions in that group

  walk->tick(1.0 / 12);  // at 1/3 exactly
  EXPECT_NEAR(body->localPosition().y, 12, kEps);
  // 0.5 s at speed 2 adds exactly 1, and 4/3 wraps to 1/3.
  walk->tick(0.5);  // one more full cycle and a bit: wraps to 1/3 again
  EXPECT_NEAR(walk->cycleTime(), 1.0 / 3, kEps);
  EXPECT_NEAR(body->localPosition().y, 12, kEps);
  EXPECT_TRUE(walk->isPlaying());
}

TEST_F(WalkFixture, DisabledGroupsAndStoppedAnimationsMoveNothing) {
  walk->play();
  walk->setGroupEnabled("LeftLeg", false);
  // A name without a group is accepted and must not disturb the others.
  walk->setGroupEnabled("Nothing", false);
  EXPECT_FALSE(walk->groupEnabled("LeftLeg"));
  walk->tick(0.1);
  EXPECT_EQ(leg->localRotation(), EulerRotation());
  EXPECT_NE(body->localPosition(), Vec3());

  walk->setGroupEnabled("LeftLeg", true);
  leg->setIgnoreAnimations(true);  // enabled, but its object stays put
  walk->tick(0.1);
  EXPECT_EQ(leg->localRotation(), EulerRotation());
  EXPECT_TRUE(leg->copy(false)->ignoreAnimations());
  leg->setIgnoreAnimations(false);

  // The leg's group is enabled and its ignore flag is off again, so only the stop can hold it
  // still.
  walk->stop();
  walk->tick(0.1);
  EXPECT_EQ(leg->localRotation(), EulerRotation());
  EXPECT_FALSE(walk->isPlaying());
}

TEST(KeyframeAnimationTest, OnceStopsOnItsLastPoseAndCallsBack) {
  auto arm = SceneObject::create("RightArm");
  auto swing = KeyframeAnimation::create("SwingRight", 3);
  EXPECT_EQ(swing->mode(), AnimationPlayMode::Once);
  swing->addKeyframe("RightArm", {0, {0, 0, -1}, std::nullopt});
  swing->addKeyframe("RightArm", {0.5, {-0.8, 0.4, 0.1}, std::nullopt});
  swing->addKeyframe("RightArm", {1, {0, 0, -0.5}, std::nullopt});
  swing->bind("RightArm", arm);
  std::vector<std::string> log;
  auto playId = swing->addOnPlay([&](KeyframeAnimation& a) { log.push_back("play " + a.name()); });
  swing->addOnStop([&](KeyframeAnimation& a) { log.push_back("stop " + a.name()); });

  swing->play();
  swing->tick(0.2);  // 0.6 of the cycle
  EXPECT_TRUE(swing->isPlaying());
  // 0.6 + 1.0 * 3 = 3.6 is held at 1, which leaves the last key's z of -0.5.
  swing->tick(1.0);  // past the end
  EXPECT_FALSE(swing->isPlaying());
  EXPECT_NEAR(arm->localRotation().z, -0.5, kEps);
  EXPECT_EQ(log, (std::vector<std::string>{"play SwingRight", "stop SwingRight"}));

  swing->removeCallback(playId);
  // With the play callback removed, this round logs only its stop, the third entry.
  swing->play();
  swing->stop();
  swing->stop();  // not playing: no second call
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(log.back(), "stop SwingRight");
}

TEST(KeyframeAnimationTest, PlayRestartsAndDroppedObjectsAreSkipped) {
  auto anim = KeyframeAnimation::create("Idle", 1, AnimationPlayMode::Loop);
  auto hand = SceneObject::create("Hand");
  anim->addKeyframe("Hand", {0, {0, 0.3, 0}, std::nullopt});
  anim->addKeyframe("Hand", {1, {0, 0.1, 0}, std::nullopt});
  anim->bind("Hand", hand);
  anim->bind("Gone", SceneObject::create("Gone"));  // released at once
  anim->addKeyframe("Gone", {0, {1, 1, 1}, std::nullopt});
  anim->play();
  anim->tick(0.75);
  // Playing while already running goes back to 0. Otherwise the next tick would reach 1.25, wrap
  // to 0.25 and give y 0.25 instead of 0.2.
  anim->play();
  EXPECT_EQ(anim->cycleTime(), 0);
  anim->tick(0.5);
  EXPECT_NEAR(hand->localRotation().y, 0.2, kEps);
}

TEST(KeyframeAnimationTest, RefusesBadTimesAndSpeeds) {
  auto anim = KeyframeAnimation::create("A");
  EXPECT_THROW(anim->addKeyframe("g", {1.5, {}, std::nullopt}), ScriptError);
  EXPECT_THROW(anim->addKeyframe("g", {-0.1, {}, std::nullopt}), ScriptError);
  EXPECT_THROW(anim->setSpeed(-1), ScriptError);
  EXPECT_THROW(KeyframeAnimation::create("B", std::nan("")), ScriptError);
  // A refused keyframe must not leave an empty group behind.
  EXPECT_TRUE(anim->groupNames().empty());
}

}  // namespace
}  // namespace oblar
