/*
 * Checks how Explode throws copies of an object's shapes about. A test builds a small tree, calls
 * shapes on it and then collects the copies from under the scene root, so a source shape must not
 * be placed directly there. The random source is seeded in the fixture's constructor, which lets
 * the last test repeat the draws in a second world and work out the expected velocities. Copies go
 * away as the world is stepped forward.
 */
#include "play/explode.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "platform/map_shape.hpp"
#include "platform/random.hpp"
#include "platform/world.hpp"
#include "tests/support/near.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

constexpr std::uint64_t kSeed = 2024;

std::shared_ptr<EditableVoxelShape> cube(const char* name) {
  auto s = EditableVoxelShape::create(name);
  s->addBlock(RgbaColor::white(), {0, 0, 0});
  return s;
}

struct ExplodeTest : ::testing::Test {
  testing::WorldFixture fx;
  Explode& explode = fx.world.require<Explode>();
  ExplodeTest() { fx.world.require<RandomSource>().seed(kSeed); }

  // The copies under the scene root, in the order they were made.
  std::vector<std::shared_ptr<VoxelShape>> copies() const {
    std::vector<std::shared_ptr<VoxelShape>> out;
    for (const auto& c : fx.world.root()->children()) {
      // The map can be a shape under the root as well, so it is left out; plain objects such as a
      // source's holder fail the cast.
      if (auto s = std::dynamic_pointer_cast<VoxelShape>(c); s && s != fx.world.map()) out.push_back(s);
    }
    return out;
  }
};

TEST_F(ExplodeTest, EveryShapeOfTheTreeGetsOneCopyWithoutChildren) {
  struct Case {
    const char* what;
    SceneObjectPtr object;
    std::vector<std::string> copied;
  };
  auto group = SceneObject::create("group");
  group->addChild(cube("a"));
  group->addChild(cube("b"));
  auto parent = cube("parent");
  parent->addChild(cube("child"));
  auto deep = SceneObject::create("deep");
  auto middle = SceneObject::create("middle");
  middle->addChild(cube("inner"));
  deep->addChild(middle);
  deep->addChild(cube("last"));
  const Case cases[] = {
      {"a plain object with two shape children", group, {"a", "b"}},
      {"a shape with one shape child", parent, {"parent", "child"}},
      {"shapes under plain objects, depth first", deep, {"inner", "last"}},
      {"an object with no shapes", SceneObject::create("empty"), {}},
  };
  for (const auto& c : cases) {
    fx.world.step(Explode::kCopyLife);  // the previous case's copies leave
    ASSERT_TRUE(copies().empty());
    explode.shapes(c.object);
    std::vector<std::string> names;
    for (const auto& copy : copies()) {
      names.push_back(copy->name());
      EXPECT_EQ(copy->childCount(), 0u) << c.what;
    }
    EXPECT_EQ(names, c.copied) << c.what;
  }
  // The sources are untouched.
  EXPECT_EQ(parent->childCount(), 1u);
  // The copies become dynamic, so this shows that the setting was not made on the source.
  EXPECT_EQ(parent->physicsKind(), PhysicsKind::Disabled);
}

TEST_F(ExplodeTest, CopiesTakeTheWorldTransformAndLeaveAfterFiveSeconds) {
  auto holder = SceneObject::create("holder");
  holder->setPosition({10, 0, 0});
  holder->setLocalScale({2, 2, 2});
  holder->setRotation(EulerRotation(0, std::numbers::pi / 2, 0));
  auto shape = cube("s");
  shape->setLocalPosition({0, 0, 3});
  shape->setLocalScale({1, 3, 1});
  holder->addChild(shape);
  fx.world.root()->addChild(holder);

  explode.shapes(holder);
  auto made = copies();
  ASSERT_EQ(made.size(), 1u);
  const auto& copy = made[0];
  EXPECT_TRUE(testing::near(copy->position(), shape->position(), 1e-9));
  // The shape is 3 along Z in a holder scaled by 2, which makes 6; the quarter turn about Y swings
  // that onto X, and 10 + 6 = 16.
  EXPECT_TRUE(testing::near(copy->position(), {16, 0, 0}, 1e-9));
  // A copy hangs directly under the root, so its local scale must hold the product of both scales:
  // 2 x 1, 2 x 3, 2 x 1.
  EXPECT_EQ(copy->localScale(), Vec3(2, 6, 2));
  EXPECT_TRUE(testing::near(copy->rotation().asVec3(), shape->rotation().asVec3(), 1e-9));
  EXPECT_EQ(copy->physicsKind(), PhysicsKind::Dynamic);
  EXPECT_TRUE(copy->collisionGroups().empty());
  EXPECT_EQ(copy->collidesWithGroups(), fx.world.map()->collisionGroups());
  EXPECT_EQ(copy->bounciness(), 0.1);
  EXPECT_EQ(copy->blockCount(), 1u);

  fx.world.step(4.9);
  EXPECT_EQ(copies().size(), 1u);
  // The two steps add up to 5.1 s, just past the copy's life.
  fx.world.step(0.2);
  EXPECT_TRUE(copies().empty());
  EXPECT_EQ(shape->parent(), holder);
}

TEST_F(ExplodeTest, SpeedsAndDirectionsComeFromTheSeededSource) {
  auto group = SceneObject::create("group");
  for (int i = 0; i < 20; ++i) group->addChild(cube("c"));
  explode.shapes(group);
  const auto made = copies();
  ASSERT_EQ(made.size(), 20u);

  // Three draws a copy: speed, then the X angle, then the Y angle.
  testing::WorldFixture other;
  auto& draws = other.world.require<RandomSource>();
  // The same seed in a separate world gives the same sequence, provided nothing in the tested
  // world drew a number before shapes was called.
  draws.seed(kSeed);
  for (const auto& copy : made) {
    const double speed = 50 + draws.uniform() * 100;
    // The draw is negated, so the pitch lies between -pi and 0 and y comes out at zero or more.
    // Draws of 0.5 give a speed of 100 and a pitch of -pi / 2, which is straight up.
    const double pitch = -draws.uniform() * std::numbers::pi;
    const double yaw = draws.uniform() * 2 * std::numbers::pi;
    const Vec3 expected{std::cos(pitch) * std::sin(yaw) * speed, -std::sin(pitch) * speed,
                        std::cos(pitch) * std::cos(yaw) * speed};
    EXPECT_TRUE(testing::near(copy->velocity(), expected, 1e-9));
    EXPECT_GE(copy->velocity().length(), 50);
    EXPECT_LT(copy->velocity().length(), 150);
    EXPECT_GE(copy->velocity().y, 0);  // thrown level or upwards
  }
}

}  // namespace
}  // namespace oblar
