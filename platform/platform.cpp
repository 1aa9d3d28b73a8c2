#include "platform/platform.hpp"

#include <chrono>
#include <string>

#include "platform/accounts.hpp"
#include "platform/device_bridge.hpp"
#include "platform/item_store.hpp"
#include "platform/script.hpp"
#include "platform/world_services.hpp"

namespace oblar {

std::int64_t SystemWallClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Platform::Platform(std::unique_ptr<WallClock> clock)
    : clock_(clock ? std::move(clock) : std::make_unique<SystemWallClock>()),
      device_(std::make_unique<DeviceBridge>(*this)),
      accounts_(std::make_unique<Accounts>(*this)),
      launch_(std::make_unique<LaunchService>()),
      items_(std::make_shared<MemoryItemSource>()),
      bundle_(std::make_unique<AppBundle>()),
      http_(std::make_unique<OfflineHttpClient>()) {}

Platform::~Platform() = default;

void Platform::setItemSource(std::shared_ptr<ItemSource> source) {
  items_ = source ? std::move(source) : std::make_shared<MemoryItemSource>();
}

void Platform::checkSystemAccess(const SystemAccess& a, std::string_view operation) const {
  if (!isSystemAccess(&a)) throw ScriptError(std::string(operation) + " requires System privileges");
}

void Platform::setHttpClient(std::unique_ptr<HttpClient> client) {
  http_ = client ? std::move(client) : std::make_unique<OfflineHttpClient>();
}

}  // namespace oblar
