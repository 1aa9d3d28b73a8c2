#include "platform/platform.hpp"

#include <chrono>

namespace oblar {

std::int64_t SystemWallClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Platform::Platform(std::unique_ptr<WallClock> clock)
    : clock_(clock ? std::move(clock) : std::make_unique<SystemWallClock>()),
      http_(std::make_unique<OfflineHttpClient>()) {}

void Platform::setHttpClient(std::unique_ptr<HttpClient> client) {
  http_ = client ? std::move(client) : std::make_unique<OfflineHttpClient>();
}

}  // namespace oblar
