// Particle emitters: each spawn takes a one-block particle from the world's pool (or copies
// the white template block when the pool is empty), shapes it with the emitter's functions,
// puts it under the scene root and takes it back into the pool when its life ends.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/voxel_shape.hpp"

namespace oblar {

class World;

// A particle's scale: one number for the three axes, or a vector.
struct ParticleScale {
  Vec3 value;
  ParticleScale(double s) : value(s, s, s) {}
  ParticleScale(const Vec3& v) : value(v) {}
};

// Every field is called once for each particle spawned; an empty one gives the default.
struct EmitterConfig {
  std::function<Vec3()> velocity;                   // zero
  std::function<Vec3()> position;                   // offset from the emitter; zero
  std::function<Vec3()> acceleration;               // zero
  std::function<ParticleScale()> scale;             // 1
  std::function<double()> mass;                     // 1
  std::function<PhysicsKind()> physics;             // dynamic
  std::function<RgbaColor()> color;                 // white
  std::function<CollisionGroups()> collisionGroups;     // none
  std::function<CollisionGroups()> collidesWithGroups;  // none
  std::function<double()> life;                     // 10 seconds
};

class ParticleEmitter;

class Particles {
 public:
  static constexpr std::string_view kName = "particles";
  static constexpr double kDefaultLife = 10;

  explicit Particles(World& world);

  // A new emitter, not in the scene: the caller places it (particles start at its position)
  // and may parent it. The first one gives the template its block.
  std::shared_ptr<ParticleEmitter> newEmitter(EmitterConfig config = {});

  // Idle particles; the one that came back last is taken first.
  const std::vector<std::shared_ptr<VoxelShape>>& pool() const { return state_->pool; }
  // The template every particle is a read-only copy of.
  const std::shared_ptr<EditableVoxelShape>& model() const { return state_->model; }
  // Whether the template has its block.
  bool initialized() const { return state_->initialized; }
  // How many particles were ever made.
  int n() const { return state_->n; }

  template <class T>
  static T fromConfigOrDefault(const std::function<T()>& f, T otherwise) {
    return f ? f() : std::move(otherwise);
  }

  struct State {
    World& world;
    std::vector<std::shared_ptr<VoxelShape>> pool;
    std::shared_ptr<EditableVoxelShape> model;
    bool initialized = false;
    int n = 0;
  };

 private:
  std::shared_ptr<State> state_;
};

class ParticleEmitter final : public SceneObject {
 public:
  EmitterConfig config;

  // Spawns n particles (none for n below 1). A function that throws puts the particle it was
  // shaping back in the pool, and the error reaches the caller; the spawn stops there.
  // An emitter that outlives its world spawns nothing.
  void spawn(int n = 1);

 private:
  friend class Particles;
  ParticleEmitter(EmitterConfig c, std::weak_ptr<Particles::State> state)
      : SceneObject("Emitter"), config(std::move(c)), state_(std::move(state)) {}
  void spawnOne(Particles::State& state, const EmitterConfig& functions);

  std::weak_ptr<Particles::State> state_;
};

}  // namespace oblar
