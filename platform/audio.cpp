/*
 * Looks up built-in sounds in a fixed table, logs what emitters play, and gives out the world's
 * listener from a slot held by the world.
 */
#include "platform/audio.hpp"

#include <array>
#include <utility>

#include "platform/world.hpp"

namespace oblar {

namespace {

constexpr std::array<std::pair<std::string_view, double>, 5> kBuiltinSounds{{
    {"button_1", 0.2},
    {"button_2", 0.2},
    {"button_3", 0.25},
    {"coin_1", 0.5},
    {"gun_reload_1", 0.9},
}};

}  // namespace

std::optional<double> builtinSoundLength(std::string_view name) {
  for (const auto& [n, length] : kBuiltinSounds) {
    if (n == name) return length;
  }
  return std::nullopt;
}

AudioEmitter::AudioEmitter(std::string sound, double length)
    : SceneObject("AudioEmitter"), sound_(std::move(sound)), length_(length) {}

std::shared_ptr<AudioEmitter> AudioEmitter::create(std::string sound) {
  // Read before the name is moved into the emitter; an unknown name gets length 0.
  double length = builtinSoundLength(sound).value_or(0);
  return std::shared_ptr<AudioEmitter>(new AudioEmitter(std::move(sound), length));
}

// The entry copies the settings of this moment, so later setter calls leave earlier plays as they
// were.
void AudioEmitter::play() { plays_.push_back({localPosition(), volume_, radius_, spatialized_, pitch_}); }

// Holds the listener as a module of the world, so it is made once per world.
struct SoundListenerSlot {
  static constexpr std::string_view kName = "sound_listener";
  // Made with new because the constructor is private and open to this struct as a friend.
  explicit SoundListenerSlot(World&) : listener(new SoundListener()) {}
  std::shared_ptr<SoundListener> listener;
};

const std::shared_ptr<SoundListener>& soundListener(World& world) {
  return world.require<SoundListenerSlot>().listener;
}

}  // namespace oblar
