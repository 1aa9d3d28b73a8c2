/*
 * Checks how Sfx plays sounds through emitters that it pools by sound name. A play takes an idle
 * emitter of that name or makes a new one under the scene root, and the emitter returns to the
 * pool some time after its sound ends. The tests advance the world's clock to trigger those
 * returns, then read each emitter's playLog to see which one was used and with what settings.
 */
#include "core/sfx.hpp"

#include <gtest/gtest.h>

#include "platform/camera.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

struct SfxTest : ::testing::Test {
  testing::WorldFixture fx;
  // Loading the module is part of the set-up, because it also attaches the sound listener; fx must
  // be declared first, as its world is used here.
  Sfx& sfx = fx.world.require<Sfx>();

  // The emitters under the scene root, in the order they were made.
  std::vector<AudioEmitterPtr> emitters() const {
    std::vector<AudioEmitterPtr> out;
    for (const auto& c : fx.world.root()->children()) {
      // The root holds other objects too, the main camera among them, so the cast picks out the
      // emitters.
      if (auto e = std::dynamic_pointer_cast<AudioEmitter>(c)) out.push_back(e);
    }
    return out;
  }
  std::size_t idle(std::string_view name) const {
    auto it = sfx.pool().find(name);
    // A name that was never played has no pool entry, which counts as 0 just like an emptied pool.
    return it == sfx.pool().end() ? 0 : it->second.size();
  }
};

TEST_F(SfxTest, LoadingPutsTheListenerOnTheMainCamera) {
  EXPECT_EQ(soundListener(fx.world)->parent(), fx.world.mainCamera());
  EXPECT_EQ(fx.world.mainCamera()->parent(), fx.world.root());
}

TEST(SfxLoad, ListenerWithAParentStaysWhereItIs) {
  testing::WorldFixture fx;
  auto holder = SceneObject::create("holder");
  holder->addChild(soundListener(fx.world));
  fx.world.require<Sfx>();
  // Loading attaches the listener to the camera only if it has no parent yet.
  EXPECT_EQ(soundListener(fx.world)->parent(), holder);
}

TEST_F(SfxTest, AbsentConfigPlaysWithEveryDefault) {
  sfx("button_1");
  auto made = emitters();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->sound(), "button_1");
  EXPECT_EQ(made[0]->playLog(), (std::vector<AudioPlay>{{Vec3(0, 0, 0), 1, 600, true, 1.0}}));
}

TEST_F(SfxTest, ConfigValuesApplyAndAReusedEmitterFallsBackToDefaults) {
  SoundConfig config;
  config.Position = Vec3(1, 2, 3);
  // Zero is a value like any other here: it must not be taken as absent and replaced by the
  // default of 1.
  config.Volume = 0;
  config.Radius = 50;
  config.Spatialized = false;
  config.Pitch = 1.5;
  sfx("coin_1", config);
  auto emitter = emitters().at(0);
  // Stepping past the end of the sound puts the emitter back, so that the next play reuses it
  // instead of making a second.
  fx.world.step(emitter->length() + 0.1);
  sfx("coin_1");

  ASSERT_EQ(emitters().size(), 1u);
  EXPECT_EQ(emitter->playLog(), (std::vector<AudioPlay>{
                                    {Vec3(1, 2, 3), 0, 50, false, 1.5},
                                    {Vec3(0, 0, 0), 1, 600, true, 1.0},
                                }));
}

TEST_F(SfxTest, OverlappingPlaysGrowThePoolAndTheLastBackIsReusedFirst) {
  sfx("button_1");
  fx.world.step(0.05);
  sfx("button_1");
  auto made = emitters();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(idle("button_1"), 0u);

  const double length = made[0]->length();
  // The first emitter is now length + 0.12 past its start and the second length + 0.07, so the
  // return falls between those two delays.
  fx.world.step(length + 0.07);  // the first is back, the second still playing
  EXPECT_EQ(idle("button_1"), 1u);
  fx.world.step(0.1);
  EXPECT_EQ(idle("button_1"), 2u);

  sfx("button_1");
  // The second emitter came back last and is taken first; the next play then gets the first one,
  // and no third is made.
  EXPECT_EQ(made[1]->playLog().size(), 2u);
  EXPECT_EQ(made[0]->playLog().size(), 1u);
  sfx("button_1");
  EXPECT_EQ(made[0]->playLog().size(), 2u);
  EXPECT_EQ(emitters().size(), 2u);
  EXPECT_EQ(idle("button_1"), 0u);
  EXPECT_EQ(idle("coin_1"), 0u);
}

}  // namespace
}  // namespace oblar
