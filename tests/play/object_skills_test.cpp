#include "play/object_skills.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/map_shape.hpp"
#include "platform/world.hpp"
#include "tests/support/near.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

constexpr double kDt = 1.0 / 60;

// The map (scale 5) with a climber standing on block layer 0 (feet at y = 5), walking along +X
// down a lane of block z. Map blocks of layer 1 (y 5 to 10) are steps at foot level; blocks of
// layer 2 (y 10 to 15) are walls at the height of the second ray (y = 12.5).
struct ClimbScene : ::testing::Test {
  testing::WorldFixture fx;
  ObjectSkills& skills = fx.world.require<ObjectSkills>();

  SceneObjectPtr climber(double halfWidth, double height, int lane, double x) {
    auto c = SceneObject::create("climber");
    c->setCollisionBox(AxisBox({-halfWidth, 0, -halfWidth}, {halfWidth, height, halfWidth}));
    c->setPosition({x, 5, lane * 5 + 2.5});
    // The motion's Y must not tilt the rays down into the floor.
    c->setMotion({20, -40, 0});
    c->setVelocity({1, -7, 2});
    fx.world.root()->addChild(c);
    return c;
  }
  void block(int x, int y, int lane) { fx.world.map()->addBlock(RgbaColor::grey(), {x, y, lane}); }
  // Whether one frame lifted the climber.
  bool lifted(const SceneObjectPtr& c) {
    c->setVelocity({1, -7, 2});
    fx.world.step(kDt);
    return c->velocity() == Vec3(1, 30, 2);
  }
};

TEST_F(ClimbScene, DefaultsAndThresholdsAreWrittenIntoTheCallersTable) {
  // The map defaults were read when the module loaded.
  fx.world.map()->setLocalScale({2, 2, 2});
  StepClimbingConfig config;
  auto c = climber(4.5, 29, 0, 0);
  skills.addStepClimbing(c, config);
  EXPECT_EQ(config.collisionGroups, CollisionGroups({1}));
  EXPECT_EQ(config.mapScale, 5);
  EXPECT_EQ(config.velocityImpulse, 30);
  EXPECT_NEAR(*config.radius, 6.364, 1e-3);
  EXPECT_NEAR(*config.radius, 4.5 * std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(*config.stepDistance, 8.864, 1e-3);
  EXPECT_EQ(config.stepAndAHalf, Vec3(0, 7.5, 0));
  // The object's own box is left as it was.
  EXPECT_EQ(c->collisionBox(), AxisBox({-4.5, 0, -4.5}, {4.5, 29, 4.5}));
  // Given settings are kept.
  StepClimbingConfig own;
  own.mapScale = 10;
  own.velocityImpulse = 12;
  skills.addStepClimbing(c, own);
  EXPECT_EQ(own.velocityImpulse, 12);
  EXPECT_NEAR(*own.stepDistance, 4.5 * std::sqrt(2.0) + 5, 1e-12);
  EXPECT_EQ(own.stepAndAHalf, Vec3(0, 15, 0));
  EXPECT_EQ(skills.stepClimber(*c)->velocityImpulse, 12);
}

TEST_F(ClimbScene, DecisionTable) {
  // radius 6.364, stepDistance 8.864: the step face stands at x = 10 (block x 2).
  struct Row {
    const char* what;
    double stepAt;     // distance from the climber to the step face
    int wallColumn;    // block x of a wall on layer 2, -1 for none
    Vec3 motion;
    bool lifts;
  };
  const Row rows[] = {
      {"a step within reach, free above", 8, -1, {20, -40, 0}, true},
      {"a step just within reach", 8.8, -1, {20, 0, 0}, true},
      {"a step out of reach", 9, -1, {20, 0, 0}, false},
      {"a wall as close above the step", 8, 2, {20, 0, 0}, false},
      {"a wall farther above than stepDistance", 8, 3, {20, 0, 0}, true},
      {"walking away from the step", 8, -1, {-20, 0, 0}, false},
      {"no horizontal motion", 8, -1, {0, -40, 0}, false},
  };
  int lane = 0;
  for (const auto& row : rows) {
    block(2, 1, lane);
    if (row.wallColumn >= 0) block(row.wallColumn, 2, lane);
    auto c = climber(4.5, 29, lane, 10 - row.stepAt);
    c->setMotion(row.motion);
    skills.addStepClimbing(c);
    EXPECT_EQ(lifted(c), row.lifts) << row.what;
    lane += 2;
  }
}

TEST_F(ClimbScene, TheLiftIsGivenAgainEachTickAndStopsWhenRemoved) {
  block(2, 1, 0);
  auto c = climber(4.5, 29, 0, 2);
  skills.addStepClimbing(c);
  EXPECT_TRUE(lifted(c));
  EXPECT_TRUE(lifted(c));
  skills.removeStepClimbing(*c);
  EXPECT_FALSE(lifted(c));
  EXPECT_FALSE(skills.stepClimber(*c));
  // Removing an object never added changes nothing.
  skills.removeStepClimbing(*SceneObject::create());
}

TEST_F(ClimbScene, ClimbersOfTwoSizesSharingOneTableKeepTheirOwnThresholds) {
  StepClimbingConfig shared;
  block(2, 1, 0);
  block(2, 1, 4);
  auto big = climber(4.5, 29, 0, 4);   // stepDistance 8.864
  auto small = climber(1, 10, 4, 4);   // stepDistance 1.414 + 2.5
  skills.addStepClimbing(big, shared);
  skills.addStepClimbing(small, shared);
  EXPECT_NEAR(*shared.radius, std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(*shared.stepDistance, std::sqrt(2.0) + 2.5, 1e-12);
  EXPECT_NEAR(*skills.stepClimber(*big)->stepDistance, 8.864, 1e-3);
  // Both steps stand 6 units ahead: within the big climber's reach only.
  big->setVelocity({});
  small->setVelocity({});
  fx.world.step(kDt);
  EXPECT_EQ(big->velocity().y, 30);
  EXPECT_EQ(small->velocity().y, 0);
}

TEST_F(ClimbScene, AnObjectWithoutABoxIsRefusedAndClimbersAreHeldWeakly) {
  auto plain = SceneObject::create("plain");
  StepClimbingConfig config;
  skills.addStepClimbing(plain, config);
  EXPECT_EQ(fx.lines().back(), "⚠️ can't add step climbing skill if object has no CollisionBox");
  EXPECT_FALSE(skills.stepClimber(*plain));
  EXPECT_FALSE(config.radius);

  auto c = climber(4.5, 29, 0, 2);
  skills.addStepClimbing(c);
  std::weak_ptr<SceneObject> weak = c;
  c->removeFromParent();
  c.reset();
  EXPECT_TRUE(weak.expired());
  fx.world.step(kDt);
}

}  // namespace
}  // namespace oblar
