// Sound effects: plays a named built-in sound from a pool of audio emitters.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.hpp"
#include "platform/values.hpp"

namespace oblar {

class World;

// A sound request's settings, every one given.
struct SoundSettings {
  Vec3 Position;
  double Volume = 1;
  double Radius = 600;
  bool Spatialized = true;
  double Pitch = 1.0;
};

// A sound request's configuration; what is absent takes the default.
struct SoundConfig {
  std::optional<Vec3> Position;
  std::optional<double> Volume;
  std::optional<double> Radius;
  std::optional<bool> Spatialized;
  std::optional<double> Pitch;
};

class Sfx {
 public:
  static constexpr std::string_view kName = "sfx";
  static constexpr SoundSettings defaultConfig{};
  // Per sound name, the idle emitters made for it; the one that came back last is at the back.
  using Pool = std::map<std::string, std::vector<AudioEmitterPtr>, std::less<>>;

  // Attaches the world's sound listener to the main camera when it has no parent.
  explicit Sfx(World& world);

  // Plays the sound at once on an idle emitter of its pool, or on a new one under the scene
  // root; the emitter comes back to the pool 0.1 s after the sound's length.
  void operator()(std::string_view name, const SoundConfig& config = {});

  const Pool& pool() const { return *pool_; }

 private:
  World& world_;
  std::shared_ptr<Pool> pool_;
};

}  // namespace oblar
