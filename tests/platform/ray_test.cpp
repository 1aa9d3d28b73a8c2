#include <gtest/gtest.h>

#include <numbers>

#include "platform/image_quad.hpp"
#include "platform/ray.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

// A row of three blocks along block X with one block on top of the first, pivoted at the
// middle of the row's bottom, scaled 2 and turned a quarter about Y, at (10, 0, 0). In the
// world the row runs from z = 3 (block 0) to z = -3 (block 2), x in [9, 11], y in [0, 2]; the
// top block stands at y in [2, 4], z in [1, 3].
struct ShapeScene : testing::WorldFixture {
  std::shared_ptr<EditableVoxelShape> shape = EditableVoxelShape::create("row");

  ShapeScene() {
    for (BlockCoords c : {BlockCoords{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}) shape->addBlock(RgbaColor::white(), c);
    shape->setPivot({1.5, 0, 0.5});
    shape->setLocalScale({2, 2, 2});
    shape->setLocalRotation(EulerRotation(0, std::numbers::pi / 2, 0));
    shape->setLocalPosition({10, 0, 0});
    shape->setPhysicsKind(PhysicsKind::StaticPerBlock);
    shape->setCollisionGroups({3});
    world.root()->addChild(shape);
  }
  std::optional<RayImpact> cast(const SceneRay& ray, CollisionGroups groups = {3}) const {
    return ray.cast(*world.root(), groups);
  }
};

TEST(SceneRayTest, TableAgainstATurnedScaledPivotedShape) {
  ShapeScene s;
  struct Row {
    Vec3 origin, direction;
    double distance;
    BlockCoords block;
    BlockFace face;
  };
  const Row rows[] = {
      {{0, 1, 0}, {1, 0, 0}, 9, {1, 0, 0}, BlockFace::Back},
      {{0, 1, 0}, {5, 0, 0}, 9, {1, 0, 0}, BlockFace::Back},  // normalised inside the cast
      {{20, 1, 0}, {-1, 0, 0}, 9, {1, 0, 0}, BlockFace::Front},
      {{10, 10, 2}, {0, -1, 0}, 6, {0, 1, 0}, BlockFace::Top},
      {{10, 10, 0}, {0, -1, 0}, 8, {1, 0, 0}, BlockFace::Top},
      {{10, 1, 10}, {0, 0, -1}, 7, {0, 0, 0}, BlockFace::Left},
      {{10, 1, -10}, {0, 0, 1}, 7, {2, 0, 0}, BlockFace::Right},
      {{10, 3, -2}, {0, 0, 1}, 3, {0, 1, 0}, BlockFace::Right},  // passes the empty cell first
      {{10, 1, 0}, {1, 0, 0}, 0, {1, 0, 0}, BlockFace::Back},    // starts inside a block
  };
  for (const auto& row : rows) {
    auto hit = s.cast({row.origin, row.direction});
    ASSERT_TRUE(hit) << row.origin.x << " " << row.origin.y << " " << row.origin.z;
    EXPECT_NEAR(hit->distance, row.distance, 1e-9);
    ASSERT_TRUE(hit->block);
    EXPECT_EQ(hit->block->coords, row.block) << row.origin.x << " " << row.origin.y << " " << row.origin.z;
    EXPECT_EQ(hit->face, row.face) << row.origin.x << " " << row.origin.y << " " << row.origin.z;
    EXPECT_EQ(hit->shape, s.shape);
    EXPECT_EQ(hit->object, s.shape);
    // The same through a cast against the one object.
    auto one = SceneRay(row.origin, row.direction).castAgainst(*s.shape);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->block->coords, row.block);
  }
  EXPECT_FALSE(s.cast({{0, 5, 0}, {1, 0, 0}}));     // above the shape
  EXPECT_FALSE(s.cast({{0, 1, 0}, {-1, 0, 0}}));    // away from it
  EXPECT_FALSE(s.cast({{0, 1, 0}, {0, 0, 0}}));     // no direction
  EXPECT_FALSE(s.cast({{0, 1, 0}, {1, 0, 0}}, {1, 2}));  // other groups
}

TEST(SceneRayTest, HiddenDetachedAndDisabledObjects) {
  ShapeScene s;
  const SceneRay ray{{0, 1, 0}, {1, 0, 0}};
  s.shape->setHiddenSelf(true);
  EXPECT_FALSE(s.cast(ray));
  EXPECT_FALSE(ray.castAgainst(*s.shape));
  s.shape->setHiddenSelf(false);

  auto group = SceneObject::create();
  s.world.root()->addChild(group);
  group->addChild(s.shape, KeepWorld::Yes);
  group->setHidden(true);
  EXPECT_FALSE(s.cast(ray));
  EXPECT_FALSE(ray.castAgainst(*s.shape));
  group->setHidden(false);
  EXPECT_TRUE(s.cast(ray));

  group->removeFromParent();
  EXPECT_FALSE(ray.castAgainst(*s.shape));
  s.world.root()->addChild(s.shape, KeepWorld::Yes);

  // Disabled physics: out of group casts, still hit when cast against alone.
  s.shape->setPhysicsKind(PhysicsKind::Disabled);
  EXPECT_FALSE(s.cast(ray));
  EXPECT_TRUE(ray.castAgainst(*s.shape));
}

TEST(SceneRayTest, PerBlockTriggersGiveBlocksPlainTriggersTheirBox) {
  ShapeScene s;
  const SceneRay down{{10, 10, 0}, {0, -1, 0}};
  s.shape->setPhysicsKind(PhysicsKind::TriggerPerBlock);
  auto hit = s.cast(down);
  ASSERT_TRUE(hit && hit->block);
  EXPECT_NEAR(hit->distance, 8, 1e-9);

  s.shape->setPhysicsKind(PhysicsKind::Trigger);
  hit = s.cast(down);
  ASSERT_TRUE(hit);
  EXPECT_FALSE(hit->block);
  EXPECT_EQ(hit->shape, s.shape);
  EXPECT_NEAR(hit->distance, 6, 1e-9);  // the top of the box, over the empty cell
  EXPECT_EQ(hit->face, BlockFace::Top);
}

TEST(SceneRayTest, QuadsAndCollisionBoxesNearestFirstAndIgnore) {
  testing::WorldFixture f;
  auto back = ImageQuad::create("back");
  back->setWidth(100);
  back->setHeight(50);
  back->setLocalPosition({0, 0, 500});
  auto front = ImageQuad::create("front");
  front->setLocalPosition({0, 0, 400});
  front->setCollisionBox(AxisBox({0, 0, 0}, {20, 20, 0.1}));
  for (auto& q : {back, front}) {
    q->setPhysicsKind(PhysicsKind::Trigger);
    q->setCollisionGroups({7});
    f.world.root()->addChild(q);
  }
  const SceneRay ray{{10, 10, 0}, {0, 0, 1}};
  auto hit = ray.cast(*f.world.root(), {7});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, front);
  EXPECT_EQ(hit->shape, nullptr);
  EXPECT_FALSE(hit->block);
  EXPECT_DOUBLE_EQ(hit->distance, 400);
  EXPECT_EQ(hit->face, BlockFace::Back);

  hit = ray.cast(*f.world.root(), {7}, front.get());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, back);

  hit = SceneRay({30, 10, 0}, {0, 0, 1}).cast(*f.world.root(), {7});  // beside the front quad
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, back);

  // Equal distances: the object met first in the tree wins.
  front->setLocalPosition({0, 0, 500});
  hit = ray.cast(*f.world.root(), {7});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, back);

  // A plain object has no box unless given one.
  auto plain = SceneObject::create();
  plain->setPhysicsKind(PhysicsKind::Dynamic);
  plain->setCollisionGroups({2});
  f.world.root()->addChild(plain);
  EXPECT_FALSE(ray.cast(*f.world.root(), {2}));
  plain->setCollisionBox(AxisBox({-1, -1, -1}, {1, 1, 1}));
  plain->setLocalPosition({10, 10, 50});
  hit = ray.cast(*f.world.root(), {2});
  ASSERT_TRUE(hit);
  EXPECT_DOUBLE_EQ(hit->distance, 49);
}

// The cast keeps each object's inverse world transform: a move of the object or of an ancestor,
// and a scale that flattens it, must show in the next cast.
TEST(SceneRayTest, CachedInverseFollowsMovesOfTheObjectAndItsAncestors) {
  ShapeScene s;
  const SceneRay ray{{0, 1, 0}, {1, 0, 0}};
  ASSERT_TRUE(s.cast(ray));
  EXPECT_NEAR(s.cast(ray)->distance, 9, 1e-9);
  s.shape->setLocalPosition({20, 0, 0});
  auto hit = s.cast(ray);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 19, 1e-9);

  auto group = SceneObject::create();
  s.world.root()->addChild(group);
  group->addChild(s.shape);  // the shape keeps its local place under the group
  group->setLocalPosition({-15, 0, 0});
  hit = s.cast(ray);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4, 1e-9);
  group->setLocalPosition({0, 0, 0});
  group->setLocalScale({0.5, 0.5, 0.5});  // the row now spans x in [9.5, 10.5], y in [0, 1]
  hit = s.cast({{0, 0.5, 0}, {1, 0, 0}});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 9.5, 1e-9);
  EXPECT_EQ(hit->block->coords, (BlockCoords{1, 0, 0}));

  s.shape->setLocalScale({0, 2, 2});  // flattened: nothing to hit
  EXPECT_FALSE(s.cast({{0, 0.5, 0}, {1, 0, 0}}));
  s.shape->setLocalScale({2, 2, 2});
  EXPECT_TRUE(s.cast({{0, 0.5, 0}, {1, 0, 0}}));

  // A cast from the shape itself as the root gives the shape.
  hit = SceneRay({0, 0.5, 0}, {1, 0, 0}).cast(*s.shape, {3});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, s.shape);
  EXPECT_EQ(hit->shape, s.shape);
}

// Shapes behind the nearest hit are cut short; the nearer one wins wherever it stands in the
// tree, and on equal distances the one met first does.
TEST(SceneRayTest, NearestShapeWinsAndTiesGoToTheFirstMet) {
  testing::WorldFixture f;
  auto make = [&](double x, RgbaColor color) {
    auto shape = EditableVoxelShape::create();
    for (int y = 0; y < 3; ++y) shape->addBlock(color, {0, y, 0});
    shape->setLocalPosition({x, 0, 0});
    shape->setPhysicsKind(PhysicsKind::StaticPerBlock);
    shape->setCollisionGroups({1});
    f.world.root()->addChild(shape);
    return shape;
  };
  auto far = make(30, RgbaColor::white());
  auto near = make(10, RgbaColor(255, 0, 0, 255));
  const SceneRay ray{{0, 1.5, 0.5}, {1, 0, 0}};
  auto hit = ray.cast(*f.world.root());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, near);
  EXPECT_NEAR(hit->distance, 10, 1e-9);
  EXPECT_EQ(hit->block->color, RgbaColor(255, 0, 0, 255));
  EXPECT_EQ(hit->block->coords, (BlockCoords{0, 1, 0}));

  far->setLocalPosition({10, 0, 0});
  hit = ray.cast(*f.world.root());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, far);
  EXPECT_EQ(hit->block->color, RgbaColor::white());
}

// The traversal agrees with a test of every block's cube on a random sparse shape.
TEST(SceneRayTest, TraversalMatchesEveryBlockTest) {
  testing::WorldFixture f;
  auto shape = EditableVoxelShape::create();
  std::uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto unit = [&] { return (next() % 10000) / 10000.0; };
  for (int x = -6; x < 6; ++x) {
    for (int y = 0; y < 12; ++y) {
      for (int z = 0; z < 12; ++z) {
        if (next() % 5 == 0) shape->addBlock(RgbaColor::white(), {x, y, z});
      }
    }
  }
  shape->setPivot({0.5, 3, 2});
  shape->setLocalScale({1.5, 0.75, 2});
  shape->setLocalRotation(EulerRotation(0.4, -1.1, 0.9));
  f.world.root()->addChild(shape);
  const Affine toBlocks = *shape->worldTransform().inverse();
  const auto blocks = shape->blocks();
  int hits = 0;
  for (int i = 0; i < 300; ++i) {
    const Vec3 origin{unit() * 60 - 30, unit() * 60 - 30, unit() * 60 - 30};
    const Vec3 target{unit() * 16 - 8, unit() * 16 - 8, unit() * 16 - 8};
    const SceneRay ray{origin, target - origin};
    const Vec3 o = shape->localToBlock(toBlocks.point(origin));
    const Vec3 d = toBlocks.linear(ray.direction.normalized());
    std::optional<double> best;
    for (const auto& b : blocks) {
      auto hit = intersectBox(o, d, AxisBox(b.coords.toVec3(), b.coords.toVec3() + Vec3::one()));
      if (hit && (!best || hit->t < *best)) best = hit->t;
    }
    auto impact = ray.castAgainst(*shape);
    ASSERT_EQ(impact.has_value(), best.has_value()) << i;
    if (!impact) continue;
    ++hits;
    EXPECT_NEAR(impact->distance, *best, 1e-9) << i;
    const Vec3 c = impact->block->coords.toVec3();
    EXPECT_TRUE(intersectBox(o, d, AxisBox(c, c + Vec3::one()))) << i;
  }
  EXPECT_GT(hits, 100);
}

}  // namespace
}  // namespace oblar
