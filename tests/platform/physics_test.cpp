#include <gtest/gtest.h>

#include "platform/map_shape.hpp"
#include "platform/physics_integrator.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

constexpr double kFrame = 1.0 / 60;

// The map (5 units a block) with a floor of 10 x 10 blocks at block y 0 (world y 0 to 5), and
// a dynamic box 2 wide and 2 high standing on its base point.
struct MapScene : testing::WorldFixture {
  std::shared_ptr<SceneObject> box = SceneObject::create("box");

  MapScene() {
    for (int x = 0; x < 10; ++x) {
      for (int z = 0; z < 10; ++z) world.map()->addBlock(RgbaColor::grey(), {x, 0, z});
    }
    box->setPhysicsKind(PhysicsKind::Dynamic);
    box->setCollidesWithGroups({MapShape::kCollisionGroup});
    box->setCollisionBox(AxisBox({-1, 0, -1}, {1, 2, 1}));
    world.root()->addChild(box);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step(kFrame);
  }
};

TEST(Physics, FallsOntoTheMapAndRestsOnTheGround) {
  MapScene s;
  s.box->setPosition({25, 30, 25});
  s.frames(10);
  EXPECT_LT(s.box->position().y, 30);
  EXPECT_FALSE(s.box->isOnGround());
  s.frames(120);
  EXPECT_NEAR(s.box->position().y, 5, 1e-3);
  EXPECT_GE(s.box->position().y, 5);
  EXPECT_TRUE(s.box->isOnGround());
  EXPECT_EQ(s.box->velocity().y, 0);
  const double rest = s.box->position().y;
  s.frames(60);
  EXPECT_DOUBLE_EQ(s.box->position().y, rest);
  EXPECT_EQ(s.box->position().x, 25);
}

// A box placed a rounding error inside the ground (or a wall) is stopped and put back out,
// then walks on; one placed deep inside passes as before.
TEST(Physics, ARoundingErrorInsideABlockDoesNotLetABoxThrough) {
  for (double depth : {1e-12, 1e-9, 5e-5}) {
    MapScene s;
    s.world.map()->addBlock(RgbaColor::grey(), {6, 1, 5});  // a wall block, x 30 to 35
    s.box->setPosition({25, 5 - depth, 27.5});
    s.frames(30);
    EXPECT_GE(s.box->position().y, 5) << depth;
    EXPECT_NEAR(s.box->position().y, 5, 1e-3) << depth;
    EXPECT_TRUE(s.box->isOnGround()) << depth;
    s.box->setPosition({29 + depth, s.box->position().y, 27.5});
    s.box->setMotion({10, 0, 0});
    s.frames(30);
    EXPECT_LE(s.box->position().x, 29) << depth;
    EXPECT_NEAR(s.box->position().x, 29, 1e-3) << depth;
    s.box->setMotion({0, 0, 10});
    s.frames(30);
    EXPECT_NEAR(s.box->position().z, 32.5, 1e-9) << depth;
    EXPECT_TRUE(s.box->isOnGround()) << depth;
  }
  MapScene deep;
  deep.box->setPosition({25, 4, 25});
  deep.frames(30);
  EXPECT_LT(deep.box->position().y, 0);
}

TEST(Physics, CannotPassThroughAWallEvenFast) {
  for (double speed : {50.0, 100000.0}) {
    MapScene s;
    for (int y = 1; y <= 3; ++y) s.world.map()->addBlock(RgbaColor::grey(), {6, y, 5});  // x 30 to 35
    s.box->setPosition({20, 5.0001, 27.5});
    s.box->setMotion({speed, 0, 0});
    s.frames(120);
    EXPECT_NEAR(s.box->position().x, 29, 1e-3) << speed;
    EXPECT_LE(s.box->position().x, 29) << speed;
    EXPECT_TRUE(s.box->isOnGround());
  }
}

TEST(Physics, ClimbsNothingOnItsOwn) {
  MapScene s;
  for (int x = 6; x < 9; ++x) s.world.map()->addBlock(RgbaColor::grey(), {x, 1, 5});  // a step, x 30 to 45
  s.box->setPosition({20, 5.0001, 27.5});
  s.box->setMotion({40, 0, 0});
  s.frames(90);
  EXPECT_NEAR(s.box->position().x, 29, 1e-3);
  EXPECT_NEAR(s.box->position().y, 5, 1e-3);
  // An upward speed, as step climbing gives, takes it over.
  for (int i = 0; i < 30 && s.box->position().y < 10.5; ++i) {
    s.box->setVelocity({0, 60, 0});
    s.frames(1);
  }
  s.box->setMotion({10, 0, 0});
  s.frames(40);
  EXPECT_GT(s.box->position().x, 31);
  EXPECT_NEAR(s.box->position().y, 10, 1e-3);
}

TEST(Physics, GroupsTriggersAndStaticKindsDecideWhatStops) {
  {
    MapScene s;
    s.box->setCollidesWithGroups({3});
    s.box->setPosition({25, 30, 25});
    s.frames(60);
    EXPECT_LT(s.box->position().y, 0);  // falls through: not colliding with the map's group
  }
  {
    MapScene s;
    s.world.map()->setPhysicsKind(PhysicsKind::TriggerPerBlock);
    s.box->setPosition({25, 30, 25});
    s.frames(60);
    EXPECT_LT(s.box->position().y, 0);  // a per-block trigger stops nothing
  }
  {
    MapScene s;
    auto floor = EditableVoxelShape::create();
    floor->addBlock(RgbaColor::white(), {0, 0, 0});
    floor->setLocalScale({100, 1, 100});
    floor->setLocalPosition({-50, -40, -50});
    floor->setPhysicsKind(PhysicsKind::StaticPerBlock);
    floor->setCollisionGroups({3});
    s.world.root()->addChild(floor);
    s.box->setCollidesWithGroups({3});
    s.box->setPosition({25, 30, 25});
    s.frames(120);
    EXPECT_NEAR(s.box->position().y, -39, 1e-3);  // any static per-block shape in a collided group
  }
}

TEST(Physics, BouncinessAndFriction) {
  MapScene s;
  s.box->setBounciness(0.5);
  s.box->setPosition({25, 30, 25});
  double upward = 0;
  for (int i = 0; i < 120 && upward <= 0; ++i) {
    s.frames(1);
    upward = s.box->velocity().y;
  }
  EXPECT_GT(upward, 0);
  s.frames(600);  // the bounces die out and it rests
  EXPECT_EQ(s.box->velocity().y, 0);
  EXPECT_TRUE(s.box->isOnGround());
  const double rest = s.box->position().y;
  s.frames(10);
  EXPECT_EQ(s.box->position().y, rest);

  MapScene g;
  g.box->setPosition({5, 5.0001, 25});
  g.box->setFriction(1);
  g.box->setVelocity({50, 0, 0});
  g.frames(2);
  const double slowed = g.box->velocity().x;
  EXPECT_LT(slowed, 50);
  EXPECT_GT(slowed, 0);
  g.frames(60);
  EXPECT_EQ(g.box->velocity().x, 0);
}

TEST(Physics, MovesNotifyAndMotionStaysTheCallers) {
  MapScene s;
  int moves = 0;
  s.box->addOnSet(WatchedField::Position, [&](SceneObject&) { ++moves; });
  s.box->setPosition({25, 20, 25});
  moves = 0;
  s.box->setMotion({1, 0, 0});
  s.frames(3);
  EXPECT_EQ(moves, 3);
  EXPECT_EQ(s.box->motion(), Vec3(1, 0, 0));
  s.world.physics().gravity = {};
  s.box->setVelocity({});
  const Vec3 before = s.box->position();
  s.box->setMotion({});
  s.frames(5);
  EXPECT_EQ(s.box->position(), before);
}

}  // namespace
}  // namespace oblar
