/*
 * Checks the arithmetic and comparison rules of colours, vectors and the dynamic Value type.
 * Colours hold whole components from 0 to 255, so the HSV setters and lerp round their results.
 * Value compares numbers, strings and vectors by content but maps by identity, and copying a Value
 * that holds a map shares that map.
 */
#include "platform/values.hpp"

#include <gtest/gtest.h>

#include "platform/value.hpp"

namespace oblar {
namespace {

TEST(RgbaColorTest, ConstructionRule) {
  struct Case {
    double in;
    int out;
  };
  // Whole numbers are components (clamped); other numbers are fractions of 1.
  for (auto [in, out] : std::vector<Case>{{0, 0}, {1, 1}, {128, 128}, {255, 255}, {2013, 255}, {-4, 0},
                                           {0.5, 128}, {0.3, 77}, {0.1, 26}, {0.999, 255}}) {
    // 0.5 becomes 127.5 and rounds to 128, while a whole 1 stays 1 rather than meaning full
    // intensity.
    EXPECT_EQ(RgbaColor(0, 0, 0, in).a, out) << in;
    EXPECT_EQ(RgbaColor(in, 0, 0).r, out) << in;
  }
  EXPECT_EQ(RgbaColor(1, 2, 3).a, 255);
  EXPECT_EQ(RgbaColor::transparent(), RgbaColor(0, 0, 0, 0));
}

TEST(RgbaColorTest, HsvComponentsOneAtATime) {
  RgbaColor red(255, 0, 0);
  EXPECT_DOUBLE_EQ(red.hue(), 0);
  EXPECT_DOUBLE_EQ(red.saturation(), 1);
  EXPECT_DOUBLE_EQ(red.value(), 1);
  RgbaColor c = red;
  c.setHue(120);
  EXPECT_EQ(c, RgbaColor(0, 255, 0));
  c.setSaturation(0);
  EXPECT_EQ(c, RgbaColor(255, 255, 255));
  c = RgbaColor(255, 0, 0, 10);
  c.setValue(0.5);
  EXPECT_EQ(c, RgbaColor(128, 0, 0, 10));  // alpha kept
  // The difference is on the 0 to 1 scale: 0.2 x 255 = 51 takes red from 200 to 149, and green
  // stays near half of red. In the next case the value is capped at 1.
  EXPECT_EQ(RgbaColor(200, 100, 0).withBrightnessDiff(-0.2), RgbaColor(149, 74, 0));
  EXPECT_EQ(RgbaColor(200, 100, 0).withBrightnessDiff(1), RgbaColor(255, 128, 0));
  EXPECT_NEAR(RgbaColor(0, 0, 255).hue(), 240, 1e-9);
}

TEST(RgbaColorTest, Lerp) {
  EXPECT_EQ(RgbaColor::lerp(RgbaColor(0, 0, 0, 0), RgbaColor(255, 100, 10, 255), 0.5), RgbaColor(128, 50, 5, 128));
}

TEST(Vec3Test, Arithmetic) {
  Vec3 a(1, 2, 3), b(4, 5, 6);
  EXPECT_EQ(a + b, Vec3(5, 7, 9));
  EXPECT_EQ(Vec3::cross(Vec3::right(), Vec3::up()), Vec3::forward());
  // A zero vector has no direction, so it comes back as zero instead of being divided by its
  // length.
  EXPECT_EQ(Vec3().normalized(), Vec3());
  EXPECT_DOUBLE_EQ(Vec3(3, 4, 0).length(), 5);
  EXPECT_EQ(faceNormal(BlockFace::Front), Vec3::forward());
}

TEST(ValueTest, EqualityByValueOrIdentity) {
  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_EQ(Value("a"), Value(std::string("a")));
  EXPECT_EQ(Value(Vec3(1, 2, 3)), Value(Vec3(1, 2, 3)));
  auto m = Value::map({{"k", 1}});
  EXPECT_EQ(m, m);
  EXPECT_FALSE(m == Value::map({{"k", 1}}));
  Value copy = m;
  copy.asMap()->set("k", 2);
  EXPECT_EQ(m.get("k"), Value(2));  // shared reference
  EXPECT_TRUE(Value(true).isTrue());
  // isTrue wants the boolean true, while truthy also accepts the number 0 and refuses an empty
  // Value.
  EXPECT_FALSE(Value(1).isTrue());
  EXPECT_FALSE(Value().truthy());
  EXPECT_TRUE(Value(0).truthy());
  EXPECT_EQ(Value(2.5).asInteger(), std::nullopt);
  EXPECT_EQ(Value(-7).asInteger(), -7);
  EXPECT_EQ(Value::list({1, "a"}).debugString(), "[1, a]");
  EXPECT_EQ(Value::function([](const Args& a) { return Value(a.size()); }).call({1, 2}), Value(2));
}

}  // namespace
}  // namespace oblar
