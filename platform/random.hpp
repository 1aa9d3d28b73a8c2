// The world's random source: uniform numbers from a 64-bit Mersenne Twister that a world can
// seed, so runs that seed it alike draw alike.
#pragma once

#include <cstdint>
#include <random>
#include <string_view>

namespace oblar {

class World;

class RandomSource {
 public:
  static constexpr std::string_view kName = "random";

  // Seeded from the platform's wall clock until `seed` is called.
  explicit RandomSource(World& world);

  void seed(std::uint64_t seed) { engine_.seed(seed); }
  // Uniform in [0, 1), 53 bits of the next draw.
  double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace oblar
