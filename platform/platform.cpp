#include "platform/platform.hpp"

#include <chrono>

namespace oblar {

std::int64_t SystemWallClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Platform::Platform(std::unique_ptr<WallClock> clock)
    : clock_(clock ? std::move(clock) : std::make_unique<SystemWallClock>()) {}

}  // namespace oblar
