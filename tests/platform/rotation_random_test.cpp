/*
 * Checks quaternion interpolation through a table of end pairs, and the seeded random source
 * through two worlds given the same seed. Each table result is judged by its unit length and by
 * where it sends the forward vector, so a quaternion and its negation count as the same turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/quaternion.hpp"
#include "platform/random.hpp"
#include "tests/support/near.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(QuaternionSlerp, TurnsAtAConstantRateAlongTheShorterArc) {
  const auto yaw = [](double a) { return Quaternion::axisAngle(Vec3::up(), a); };
  struct Case {
    const char* what;
    Quaternion a, b;
    double t;
    Vec3 forward;  // (0, 0, 1) turned by the result
  };
  // The expected forward of a yaw a is (sin a, 0, cos a). A third of 90 degrees is 30, hence
  // sin(kPi / 6). From 162 to -162 degrees the short arc is 36 degrees through 180, so its middle
  // faces (0, 0, -1).
  const Case cases[] = {
      {"start", yaw(0), yaw(kPi / 2), 0, {0, 0, 1}},
      {"end", yaw(0), yaw(kPi / 2), 1, {1, 0, 0}},
      {"a third of the way", yaw(0), yaw(kPi / 2), 1.0 / 3, {std::sin(kPi / 6), 0, std::cos(kPi / 6)}},
      {"the same turn written negated", yaw(0), Quaternion(-yaw(kPi / 2).w, 0, -yaw(kPi / 2).y, 0), 0.5,
       {std::sin(kPi / 4), 0, std::cos(kPi / 4)}},
      {"across the back: the short way round", yaw(kPi * 0.9), yaw(-kPi * 0.9), 0.5, {0, 0, -1}},
      {"unnormalised input", Quaternion(2, 0, 0, 0), yaw(kPi / 2), 0.5, {std::sin(kPi / 4), 0, std::cos(kPi / 4)}},
      {"equal ends", yaw(1), yaw(1), 0.7, {std::sin(1.0), 0, std::cos(1.0)}},
  };
  for (const auto& c : cases) {
    const Quaternion q = Quaternion::slerp(c.a, c.b, c.t);
    EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1, 1e-12) << c.what;
    EXPECT_TRUE(testing::near(q.rotate(Vec3::forward()), c.forward, 1e-9)) << c.what;
  }
  // Nearly equal ends blend smoothly.
  const Quaternion near = Quaternion::slerp(yaw(0), yaw(1e-10), 0.5);
  EXPECT_NEAR(near.toEuler().y, 5e-11, 1e-15);
}

TEST(RandomSource, ASeedRepeatsItsDrawsInZeroToOne) {
  testing::WorldFixture a, b;
  auto& ra = a.world.require<RandomSource>();
  auto& rb = b.world.require<RandomSource>();
  ra.seed(99);
  rb.seed(99);
  // The start values are inverted so that the first draw can replace both.
  double lowest = 1, highest = 0;
  for (int i = 0; i < 1000; ++i) {
    const double x = ra.uniform();
    EXPECT_EQ(x, rb.uniform());
    lowest = std::min(lowest, x);
    highest = std::max(highest, x);
  }
  EXPECT_GE(lowest, 0);
  EXPECT_LT(highest, 1);
  EXPECT_LT(lowest, 0.01);
  EXPECT_GT(highest, 0.99);
  // Both sources have made 1000 draws by now; only rb starts over, with another seed.
  rb.seed(100);
  EXPECT_NE(ra.uniform(), rb.uniform());
}

}  // namespace
}  // namespace oblar
