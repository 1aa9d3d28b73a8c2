/*
 * Plays named sounds on emitters that are used again: a call takes an idle one from the name's
 * list or creates one, configures it and starts it, and a world timer later puts it back.
 */
#include "core/sfx.hpp"

#include "platform/camera.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

// Writes all five settings on each play, so a reused emitter carries nothing over from its
// previous sound.
void configure(AudioEmitter& emitter, const SoundConfig& config) {
  const SoundSettings& d = Sfx::defaultConfig;
  emitter.setLocalPosition(config.Position.value_or(d.Position));
  emitter.setVolume(config.Volume.value_or(d.Volume));
  emitter.setRadius(config.Radius.value_or(d.Radius));
  emitter.setSpatialized(config.Spatialized.value_or(d.Spatialized));
  emitter.setPitch(config.Pitch.value_or(d.Pitch));
}

}  // namespace

Sfx::Sfx(World& world) : world_(world), pool_(std::make_shared<Pool>()) {
  const auto& listener = soundListener(world);
  if (!listener->parent()) world.mainCamera()->addChild(listener);
}

void Sfx::operator()(std::string_view name, const SoundConfig& config) {
  auto& idle = pool_->try_emplace(std::string(name)).first->second;
  AudioEmitterPtr emitter;
  if (!idle.empty()) {
    emitter = idle.back();
    idle.pop_back();
  } else {
    emitter = AudioEmitter::create(std::string(name));
    world_.root()->addChild(emitter);
  }
  configure(*emitter, config);
  emitter->play();
  // The timer holds the emitter strongly but the pool weakly, so a timer that outlives the Sfx
  // finds no pool and puts nothing back.
  world_.timers().after(emitter->length() + 0.1,
                        [weak = std::weak_ptr<Pool>(pool_), emitter, key = std::string(name)] {
                          if (auto pool = weak.lock()) (*pool)[key].push_back(emitter);
                        });
}

}  // namespace oblar
