/*
 * Spawns short-lived voxel particles and recycles them through a shared State. A spawn takes an
 * idle particle or copies the template, applies the emitter's functions, adds it to the scene and
 * starts a timer that returns it to the pool. Emitters and timers hold the State weakly, so
 * neither keeps it alive.
 */
#include "play/particles.hpp"

#include "platform/world.hpp"

namespace oblar {

namespace {

std::shared_ptr<VoxelShape> takeParticle(Particles::State& state) {
  if (state.pool.empty()) {
    // Counts copies made, not spawns: a reused particle leaves n unchanged.
    ++state.n;
    return state.model->readOnlyCopy();
  }
  auto particle = std::move(state.pool.back());
  state.pool.pop_back();
  return particle;
}

// Gives the particle its settings in a fixed order; gives its life.
double shape(VoxelShape& p, const EmitterConfig& c, const Vec3& origin) {
  using P = Particles;
  // Every setting is written even when its function is empty, because a pooled particle still
  // carries the values of its last use.
  p.setPhysicsKind(P::fromConfigOrDefault(c.physics, PhysicsKind::Dynamic));
  p.setVelocity(P::fromConfigOrDefault(c.velocity, Vec3::zero()));
  p.setPosition(origin + P::fromConfigOrDefault(c.position, Vec3::zero()));
  p.setAcceleration(P::fromConfigOrDefault(c.acceleration, Vec3::zero()));
  p.setLocalScale(P::fromConfigOrDefault(c.scale, ParticleScale(1.0)).value);
  p.setMass(P::fromConfigOrDefault(c.mass, 1.0));
  p.palette().setColor(1, P::fromConfigOrDefault(c.color, RgbaColor::white()));
  p.setCollisionGroups(P::fromConfigOrDefault(c.collisionGroups, CollisionGroups{}));
  p.setCollidesWithGroups(P::fromConfigOrDefault(c.collidesWithGroups, CollisionGroups{}));
  return P::fromConfigOrDefault(c.life, P::kDefaultLife);
}

}  // namespace

Particles::Particles(World& world)
    : state_(std::make_shared<State>(State{world, {}, EditableVoxelShape::create("particle"), false, 0})) {}

std::shared_ptr<ParticleEmitter> Particles::newEmitter(EmitterConfig config) {
  if (!state_->initialized) {
    state_->model->addBlock(RgbaColor::white(), {0, 0, 0});
    state_->initialized = true;
  }
  // The constructor is private to Particles, so std::make_shared could not call it.
  return std::shared_ptr<ParticleEmitter>(new ParticleEmitter(std::move(config), state_));
}

void ParticleEmitter::spawn(int n) {
  auto state = state_.lock();
  if (!state) return;
  // A function may replace the emitter's functions while it runs.
  const EmitterConfig functions = config;
  for (int i = 0; i < n; ++i) spawnOne(*state, functions);
}

void ParticleEmitter::spawnOne(Particles::State& state, const EmitterConfig& functions) {
  auto particle = takeParticle(state);
  double life = 0;
  try {
    life = shape(*particle, functions, position());
  } catch (...) {
    // The particle is not in the scene yet and has no timer, so without this push a throwing
    // function would lose it to the pool.
    state.pool.push_back(std::move(particle));
    throw;
  }
  state.world.root()->addChild(particle);
  // The timer owns the particle, so it still leaves the scene when the State is gone; it is then
  // simply not pooled.
  state.world.timers().after(life, [weak = state_, particle] {
    particle->removeFromParent();
    if (auto s = weak.lock()) s->pool.push_back(particle);
  });
}

}  // namespace oblar
