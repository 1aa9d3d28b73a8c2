// Spawning particles: an emitter taking them from the pool beside fresh read-only copies of
// the template given the same settings, a timer each and a place under the scene root. Every
// iteration spawns a batch of 100; the frame that takes them back is not timed.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/platform.hpp"
#include "platform/world.hpp"
#include "play/particles.hpp"

namespace {

using namespace oblar;

constexpr int kBatch = 100;
constexpr double kLife = 1;

EmitterConfig config() {
  EmitterConfig c;
  c.velocity = [] { return Vec3(0, 50, 10); };
  c.color = [] { return RgbaColor(255, 200, 0); };
  c.life = [] { return kLife; };
  c.physics = [] { return PhysicsKind::Disabled; };
  return c;
}

struct Scene {
  Platform platform{std::make_unique<ManualWallClock>()};
  World world{platform};
  Particles& particles = world.require<Particles>();
  std::shared_ptr<ParticleEmitter> emitter = particles.newEmitter(config());
};

void BM_SpawnFromPool(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    s.emitter->spawn(kBatch);
    state.PauseTiming();
    s.world.step(kLife + 0.1);
    state.ResumeTiming();
  }
  state.counters["made"] = s.particles.n();
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SpawnFromPool);

void BM_SpawnFreshCopies(benchmark::State& state) {
  Scene s;
  const EmitterConfig c = config();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      auto p = s.particles.model()->readOnlyCopy();
      p->setPhysicsKind(c.physics());
      p->setVelocity(c.velocity());
      p->setPosition(s.emitter->position());
      p->palette().setColor(1, c.color());
      s.world.root()->addChild(p);
      s.world.timers().after(c.life(), [p] { p->removeFromParent(); });
    }
    state.PauseTiming();
    s.world.step(kLife + 0.1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SpawnFreshCopies);

}  // namespace
