/*
 * Checks two geometry helpers of the editor: a plane that is hit by a ray, and a builder that
 * makes a polygon outline out of stretched blocks. The plane takes an origin and two directions
 * and derives its normal from them. The builder returns one child shape for each side, or null
 * with a logged error when there are too few sides.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editor/plane.hpp"
#include "editor/polygonbuilder.hpp"
#include "tests/support/near.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

using testing::near;

TEST(Plane, HitsTheWholeLineAndItsOwnOrigin) {
  const auto plane = Plane::New({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_TRUE(near(plane.normal, {0, 0, 1}));
  struct Case {
    Vec3 origin, direction;
    std::optional<Vec3> expected;
  };
  // The ray counts as a full line, so a hit behind its origin is still a hit. The last case solves
  // 4 - 2t = 0, giving t = 2 and z = 0.
  const Case cases[] = {
      {{0, 0, -2}, {0, 0, 1}, Vec3(0, 0, 0)},
      {{1, 2, 0}, {1, 0, 1}, Vec3(1, 2, 0)},     // the origin lies in the plane
      {{0, 0, -1}, {1, 0, 0}, std::nullopt},     // parallel, off the plane
      {{0, 0, 2}, {0, 0, 1}, Vec3(0, 0, 0)},     // behind the origin
      {{3, -1, 4}, {0, 0, -2}, Vec3(3, -1, 0)},  // a direction that is not a unit vector
  };
  for (const auto& c : cases) {
    auto hit = plane.hit(SceneRay(c.origin, c.direction));
    // Must be an ASSERT: the next line reads c.expected whenever there is a hit.
    ASSERT_EQ(hit.has_value(), c.expected.has_value());
    if (hit) EXPECT_TRUE(near(*hit, *c.expected));
  }
}

TEST(Plane, KeepsCopiesOfItsValues) {
  Vec3 origin{1, 1, 1};
  const auto plane = Plane::New(origin, {0, 0, 2}, {2, 0, 0});
  origin = {9, 9, 9};
  EXPECT_EQ(plane.origin, Vec3(1, 1, 1));
  // The cross product of (0, 0, 2) and (2, 0, 0) is (0, 4, 0), so the normal is scaled to unit
  // length.
  EXPECT_TRUE(near(plane.normal, {0, 1, 0}));
}

TEST(PolygonBuilder, DefaultIsASquareWithInnerThickness) {
  testing::WorldFixture f;
  auto square = f.world.require<PolygonBuilder>().create();
  ASSERT_TRUE(square);
  ASSERT_EQ(square->childCount(), 4u);
  // The first corner is repeated at the end so that corners[i + 1] also works for the fourth side.
  const Vec3 corners[] = {{0, -10, 0}, {10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    auto side = std::dynamic_pointer_cast<VoxelShape>(square->child(i));
    ASSERT_TRUE(side);
    EXPECT_FALSE(std::dynamic_pointer_cast<EditableVoxelShape>(side));
    EXPECT_TRUE(near(side->localScale(), {10 * std::sqrt(2.0), 0.3, 0.3}));
    // The outer face lies on the chord between two corners; the block reaches inwards.
    const Vec3 a = side->localToWorld({-0.5, 0, 0});
    const Vec3 b = side->localToWorld({0.5, 0, 0});
    // Either end may come first, as the direction in which a side runs does not matter.
    const bool forward = near(a, corners[i], 1e-9) && near(b, corners[i + 1], 1e-9);
    const bool backward = near(b, corners[i], 1e-9) && near(a, corners[i + 1], 1e-9);
    EXPECT_TRUE(forward || backward) << "side " << i;
    // One local unit down is 0.3 after scaling, so the distance from the centre falls from about
    // 7.07 to 6.77.
    const Vec3 inner = side->localToWorld({0, -1, 0});
    EXPECT_LT(inner.length(), side->position().length());
  }
}

TEST(PolygonBuilder, FewerThanThreeSidesBuildsNothing) {
  testing::WorldFixture f;
  EXPECT_EQ(f.world.require<PolygonBuilder>().create({2}), nullptr);
  EXPECT_EQ(f.lines().back(), "Error: can't create a polygon with less than 3 sides.");
  auto ring = f.world.require<PolygonBuilder>().create({16, RgbaColor::red(), 7, 1});
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->childCount(), 16u);
}

}  // namespace
}  // namespace oblar
