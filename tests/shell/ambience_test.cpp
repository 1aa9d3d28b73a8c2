/*
 * Checks how light presets reach a world's sky, fog, ambient light and sun, and how a preset may
 * be edited. Every test builds a world of its own, because requiring Ambience creates the sun and
 * applies noon at once, and later calls to set overwrite the state held by Sky. The tests read
 * that state back, or look into the configs for accepted keys, defaults and copies.
 */
#include "shell/ambience.hpp"

#include <gtest/gtest.h>

#include "platform/script.hpp"
#include "platform/sky.hpp"
#include "platform/world.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::testing {
namespace {

// Dereferences the colour unchecked, so the group and key have to hold one.
RgbaColor color(const AmbienceConfig& c, std::string_view g, std::string_view k) { return *c.get(g, k).asColor(); }

TEST(Ambience, LoadingMakesTheSunAndAppliesNoon) {
  WorldFixture f;
  auto& a = f.world.require<Ambience>();
  ASSERT_TRUE(a.sun);
  EXPECT_EQ(a.sun->parent(), f.world.root());
  EXPECT_TRUE(a.sun->castsShadows);
  auto& sky = f.world.require<Sky>();
  EXPECT_EQ(sky.sky.skyColor, RgbaColor(0, 168, 255));
  EXPECT_EQ(a.sun->color, RgbaColor(255, 247, 204));
  EXPECT_NEAR(a.sun->rotation().x, 1.061161, 1e-9);
  // Noon again changes nothing; dawn changes everything it names.
  a.set(a.noon);
  EXPECT_EQ(sky.fog.near, 300);
  EXPECT_EQ(sky.ambientLight.dirLightFactor, 0.2);
  a.set(a.dawn);
  EXPECT_EQ(sky.sky.skyColor, RgbaColor(255, 110, 76));
  EXPECT_EQ(sky.sky.lightColor, RgbaColor(229, 183, 209));
  EXPECT_EQ(sky.fog.color, RgbaColor(229, 129, 90));
  EXPECT_EQ(sky.ambientLight.dirLightFactor, 0.21);
  EXPECT_NEAR(a.sun->rotation().y, 2.111841, 1e-9);
  a.set(a.midnight);
  EXPECT_EQ(sky.sky.abyssColor, RgbaColor(0, 8, 102));
  EXPECT_EQ(a.sun->color, RgbaColor(27, 7, 76));
}

TEST(Ambience, PresetsDifferWhereTheyShould) {
  WorldFixture f;
  auto& a = f.world.require<Ambience>();
  // The two angles lie only 1e-6 apart, so the tolerance has to be far smaller for the check to
  // tell them from equal ones.
  EXPECT_NEAR(a.dawn.get("sun", "rotation").asVec3()->x - a.dusk.get("sun", "rotation").asVec3()->x, 1e-6, 1e-12);
  // Dawn is left out because its factor is 0.21.
  for (const auto* p : {&a.noon, &a.dusk, &a.midnight}) EXPECT_EQ(p->get("ambient", "dirLightFactor"), Value(0.2));
  for (const auto* p : {&a.dawn, &a.noon, &a.dusk, &a.midnight}) {
    EXPECT_TRUE(p->get("ambient", "color").isNil());
    EXPECT_EQ(p->get("sky", "lightIntensity"), Value(0.6));
    EXPECT_EQ(p->get("fog", "lightAbsorbtion"), Value(0.4));
  }
}

TEST(Ambience, KeyRulesAndCopies) {
  WorldFixture f;
  auto& a = f.world.require<Ambience>();
  try {
    a.noon.setField("foo", Value(1.0));
    FAIL() << "a new top-level key was taken";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "key not supported in ambience config: foo");
  }
  EXPECT_TRUE(a.noon.field("foo").isNil());
  EXPECT_EQ(color(a.noon, "sky", "skyColor"), RgbaColor(0, 168, 255));
  // Only top-level keys are restricted; a group takes a new key.
  a.noon.set("sky", "foo", Value(1.0));
  EXPECT_EQ(a.noon.get("sky", "foo"), Value(1.0));

  // A replaced group reads its missing keys through the defaults; a copy owns them.
  a.dusk.setField("fog", Value::map({{"near", Value(10.0)}}));
  EXPECT_EQ(a.dusk.get("fog", "far"), Value(700.0));
  AmbienceConfig copy = a.dusk.copy();
  // Reads the group itself, without the config's fallback, to show that the copy stores the 700
  // that dusk only inherits.
  EXPECT_EQ(copy.field("fog").get("far"), Value(700.0));
  EXPECT_EQ(copy.get("fog", "near"), Value(10.0));
  EXPECT_TRUE(copy.get("ambient", "color").isNil());
  // Writing to the copy must not reach dusk, so the groups can't be shared.
  copy.set("sky", "skyColor", Value(RgbaColor(1, 2, 3)));
  EXPECT_EQ(color(a.dusk, "sky", "skyColor"), RgbaColor(159, 76, 255));
  EXPECT_THROW(copy.setField("bar", Value()), ScriptError);
}

TEST(Ambience, APlainRecordFallsBackToNoon) {
  WorldFixture f;
  auto& a = f.world.require<Ambience>();
  // Midnight goes first, so the noon colours seen below prove that absent keys come from noon and
  // not from whatever was set before.
  a.set(a.midnight);
  a.set(Value::map({{"fog", Value::map({{"near", Value(100.0)}})}}));
  auto& sky = f.world.require<Sky>();
  EXPECT_EQ(sky.fog.near, 100);
  EXPECT_EQ(sky.fog.far, 700);
  EXPECT_EQ(sky.fog.color, RgbaColor(19, 159, 204));
  EXPECT_EQ(sky.sky.skyColor, RgbaColor(0, 168, 255));
  EXPECT_EQ(a.sun->color, RgbaColor(255, 247, 204));
}

}  // namespace
}  // namespace oblar::testing
