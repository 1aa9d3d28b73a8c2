/*
 * Creates the platform's services with working defaults and lets some be replaced later. A null
 * clock, item source or web client gives way to the built-in one, so the accessors that
 * dereference them have an object.
 */
#include "platform/platform.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>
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

// Members are built in declaration order, so the device bridge and accounts get a platform whose
// launch service, item source, bundle and web client do not exist yet; their constructors must not
// use these.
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

void Platform::setWebAppAddress(std::string address) {
  const std::string_view scheme = "https://";
  const bool printable = std::all_of(address.begin(), address.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7f;
  });
  // The scheme alone, 8 characters, is refused too. Throwing here leaves the former address in
  // place.
  if (address.size() <= scheme.size() || address.compare(0, scheme.size(), scheme) != 0 || !printable) {
    throw std::invalid_argument("the web app's address must be an https address: " + address);
  }
  webAppAddress_ = std::move(address);
}

}  // namespace oblar
