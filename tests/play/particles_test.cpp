/*
 * Runs emitters in a fixture world to check how particles move between scene and pool. An
 * emitter's spawn takes shapes from the shared pool or makes new ones, stepping the world ends
 * their life, and ended shapes wait in the pool. Since n() grows only when a shape is made,
 * comparing it with scene and pool tells reuse from creation. Further tests cover config functions
 * that count their calls, throw or replace themselves, and an emitter that outlives its world.
 */
#include "play/particles.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/world.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

struct ParticlesTest : ::testing::Test {
  testing::WorldFixture fx;
  // Refers into fx.world, so it must stay declared after fx: members are initialised in
  // declaration order.
  Particles& particles = fx.world.require<Particles>();

  // Looks only at direct children of the root, in child order, so a pooled shape without a parent
  // is not counted.
  std::vector<std::shared_ptr<VoxelShape>> inScene() const {
    std::vector<std::shared_ptr<VoxelShape>> out;
    for (const auto& c : fx.world.root()->children()) {
      if (auto s = std::dynamic_pointer_cast<VoxelShape>(c); s && s->name() == "particle") out.push_back(s);
    }
    return out;
  }
};

TEST_F(ParticlesTest, TheTemplateGetsItsBlockAtTheFirstEmitter) {
  EXPECT_FALSE(particles.initialized());
  EXPECT_EQ(particles.model()->blockCount(), 0u);
  auto emitter = particles.newEmitter();
  particles.newEmitter();
  EXPECT_TRUE(particles.initialized());
  ASSERT_EQ(particles.model()->blockCount(), 1u);
  EXPECT_EQ(particles.model()->block({0, 0, 0})->color, RgbaColor::white());
  // The emitter is the caller's to place.
  EXPECT_FALSE(emitter->parent());
}

TEST_F(ParticlesTest, DefaultsApplyAndTheParticlesOfOneLifeComeBackToThePool) {
  auto emitter = particles.newEmitter();
  emitter->setPosition({10, 20, 30});
  emitter->spawn(3);
  EXPECT_EQ(particles.n(), 3);
  EXPECT_TRUE(particles.pool().empty());
  const auto made = inScene();
  ASSERT_EQ(made.size(), 3u);
  for (const auto& p : made) {
    EXPECT_EQ(p->position(), Vec3(10, 20, 30));
    EXPECT_EQ(p->physicsKind(), PhysicsKind::Dynamic);
    EXPECT_EQ(p->localScale(), Vec3::one());
    EXPECT_EQ(p->mass(), 1);
    EXPECT_EQ(p->palette().color(1), RgbaColor::white());
    EXPECT_TRUE(p->collisionGroups().empty());
    EXPECT_TRUE(p->collidesWithGroups().empty());
    EXPECT_EQ(p->blockCount(), 1u);
  }
  // The two steps bracket the default life: all three are still there at 9.9 s and gone at 10.1 s.
  fx.world.step(9.9);
  EXPECT_EQ(inScene().size(), 3u);
  fx.world.step(0.2);
  EXPECT_TRUE(inScene().empty());
  ASSERT_EQ(particles.pool().size(), 3u);

  // The next spawn takes from the pool, last back first, and makes none.
  const auto lastBack = particles.pool().back();
  emitter->spawn();
  EXPECT_EQ(inScene(), std::vector{lastBack});
  // One pooled shape is already out again, so these two empty the pool: 1 + 2 = 3 and n() stays 3.
  emitter->spawn(2);
  EXPECT_EQ(particles.n(), 3);
  EXPECT_TRUE(particles.pool().empty());
  emitter->spawn(0);
  EXPECT_EQ(particles.n(), 3);
}

TEST_F(ParticlesTest, EachParticleCallsTheFunctionsAnew) {
  int calls = 0;
  EmitterConfig config;
  config.velocity = [&] { return Vec3(++calls, 0, 0); };
  config.position = [] { return Vec3(0, 1, 0); };
  config.acceleration = [] { return Vec3(0, 0, -3); };
  config.scale = [] { return 0.5; };
  config.mass = [] { return 4.0; };
  config.physics = [] { return PhysicsKind::Disabled; };
  // Reads the counter that velocity raises, so velocity has to be called before color for each
  // particle: the first gets 1 and 10, the second 2 and 20.
  config.color = [&] { return RgbaColor(calls * 10, 0, 0); };
  config.collisionGroups = [] { return CollisionGroups{3}; };
  config.collidesWithGroups = [] { return CollisionGroups{1, 2}; };
  config.life = [] { return 0.5; };
  auto emitter = particles.newEmitter(config);
  auto holder = SceneObject::create();
  holder->setPosition({100, 0, 0});
  holder->addChild(emitter);
  // The expected position sums holder, emitter and config: 100 + 1 + 0 = 101 on x, and 1 from the
  // config on y.
  emitter->setLocalPosition({1, 0, 0});
  emitter->spawn(2);
  const auto made = inScene();
  ASSERT_EQ(made.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const auto& p = made[i];
    EXPECT_EQ(p->velocity(), Vec3(i + 1, 0, 0));
    EXPECT_EQ(p->position(), Vec3(101, 1, 0));
    EXPECT_EQ(p->acceleration(), Vec3(0, 0, -3));
    EXPECT_EQ(p->localScale(), Vec3(0.5, 0.5, 0.5));
    EXPECT_EQ(p->mass(), 4);
    EXPECT_EQ(p->physicsKind(), PhysicsKind::Disabled);
    EXPECT_EQ(p->palette().color(1), RgbaColor((i + 1) * 10, 0, 0));
    EXPECT_EQ(p->collisionGroups(), CollisionGroups{3});
    EXPECT_EQ(p->collidesWithGroups(), CollisionGroups({1, 2}));
  }
  // A vector scale, and a life of 0.5 s.
  emitter->config.scale = [] { return Vec3(1, 2, 3); };
  fx.world.step(0.4);
  EXPECT_EQ(particles.pool().size(), 0u);
  fx.world.step(0.2);
  EXPECT_EQ(particles.pool().size(), 2u);
  // Takes a shape that last had scale 0.5, so a reused shape must have its settings written again.
  emitter->spawn();
  EXPECT_EQ(inScene().at(0)->localScale(), Vec3(1, 2, 3));
}

TEST_F(ParticlesTest, AFailingFunctionPutsItsParticleBackAndReachesTheCaller) {
  bool fail = true;
  EmitterConfig config;
  config.mass = [&]() -> double {
    if (fail) throw std::runtime_error("no mass");
    return 1;
  };
  auto emitter = particles.newEmitter(config);
  // The first particle already throws, so only one of the three asked for is ever made.
  EXPECT_THROW(emitter->spawn(3), std::runtime_error);
  EXPECT_TRUE(inScene().empty());
  EXPECT_EQ(particles.n(), 1);
  ASSERT_EQ(particles.pool().size(), 1u);
  fail = false;
  emitter->spawn();
  EXPECT_EQ(particles.n(), 1);
  EXPECT_EQ(inScene().size(), 1u);
}

TEST_F(ParticlesTest, AFunctionMayReplaceTheEmittersFunctions) {
  auto emitter = particles.newEmitter();
  emitter->config.mass = [&emitter] {
    // This assignment replaces the function while it runs; calling the config's own copy directly
    // would destroy it in mid-call.
    emitter->config.mass = [] { return 2.0; };
    return 5.0;
  };
  emitter->spawn(2);
  const auto made = inScene();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->mass(), 5);
  EXPECT_EQ(made[1]->mass(), 5);  // the spawn keeps the functions it started with
  emitter->spawn();
  EXPECT_EQ(inScene().at(2)->mass(), 2);
}

TEST(ParticlesLifetime, AnEmitterOutlivingItsWorldSpawnsNothing) {
  std::shared_ptr<ParticleEmitter> emitter;
  {
    testing::WorldFixture fx;
    emitter = fx.world.require<Particles>().newEmitter();
    emitter->spawn();
  }
  // There is no expectation here: the test passes if the call returns without touching the
  // destroyed world.
  emitter->spawn();
}

}  // namespace
}  // namespace oblar
