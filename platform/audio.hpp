// Audio: emitters that play the platform's built-in sounds, and the world's one listener.
//
// Nothing is heard in this engine layer; every play is recorded on its emitter instead.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene_object.hpp"

namespace oblar {

class World;

// Length in seconds of a built-in sound; absent for a name the platform does not have.
std::optional<double> builtinSoundLength(std::string_view name);

// The settings an emitter played with.
struct AudioPlay {
  Vec3 position;
  double volume = 1;
  double radius = 0;
  bool spatialized = true;
  double pitch = 1;

  bool operator==(const AudioPlay&) const = default;
};

// An audio source for one built-in sound. Its position is its local position, so it plays
// where it stands when it hangs under the scene root.
class AudioEmitter : public SceneObject {
 public:
  static std::shared_ptr<AudioEmitter> create(std::string sound);
  std::string_view typeName() const override { return "AudioEmitter"; }

  const std::string& sound() const { return sound_; }
  // Seconds the sound lasts; 0 for a name the platform does not have (it plays silence).
  double length() const { return length_; }

  double volume() const { return volume_; }
  void setVolume(double v) { volume_ = v; }
  // Distance over which a spatialised sound is heard.
  double radius() const { return radius_; }
  void setRadius(double r) { radius_ = r; }
  // Whether position and radius apply.
  bool spatialized() const { return spatialized_; }
  void setSpatialized(bool s) { spatialized_ = s; }
  double pitch() const { return pitch_; }
  void setPitch(double p) { pitch_ = p; }

  // Starts the sound from its beginning.
  void play();
  const std::vector<AudioPlay>& playLog() const { return plays_; }

 private:
  AudioEmitter(std::string sound, double length);

  std::string sound_;
  double length_;
  double volume_ = 1;
  double radius_ = 0;
  bool spatialized_ = true;
  double pitch_ = 1;
  std::vector<AudioPlay> plays_;
};

using AudioEmitterPtr = std::shared_ptr<AudioEmitter>;

// Where sounds are heard from; one per world, made on first use without a parent.
class SoundListener : public SceneObject {
 public:
  std::string_view typeName() const override { return "SoundListener"; }

 private:
  friend struct SoundListenerSlot;
  SoundListener() : SceneObject("SoundListener") {}
};

const std::shared_ptr<SoundListener>& soundListener(World& world);

}  // namespace oblar
