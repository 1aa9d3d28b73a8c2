// What outlives a world: the privileged capability and the wall clock. Later services (HTTP,
// accounts, device, item store, network) hang here too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <string>

#include "platform/http.hpp"
#include "platform/system_access.hpp"

namespace oblar {

class Accounts;
class AppBundle;
class DeviceBridge;
class ItemSource;
class LaunchService;

// A date and time of day as a calendar shows it.
struct LocalDateTime {
  int year = 1970, month = 1, day = 1;  // month 1-12, day 1-31
  int hour = 0, minute = 0, second = 0;
};

// Milliseconds since the Unix epoch.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::int64_t nowMs() const = 0;
};

class SystemWallClock final : public WallClock {
 public:
  std::int64_t nowMs() const override;
};

// A wall clock that only moves when told to, for tests.
class ManualWallClock final : public WallClock {
 public:
  explicit ManualWallClock(std::int64_t ms = 0) : ms_(ms) {}
  std::int64_t nowMs() const override { return ms_; }
  void set(std::int64_t ms) { ms_ = ms; }
  void advance(std::int64_t ms) { ms_ += ms; }

 private:
  std::int64_t ms_;
};

class Platform {
 public:
  // Uses the system wall clock unless one is given.
  explicit Platform(std::unique_ptr<WallClock> clock = nullptr);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Only the launcher (the app's entry point, tests) asks for this; it hands the capability
  // to the code that needs privilege.
  const SystemAccess& systemAccess() const { return access_; }
  bool isSystemAccess(const SystemAccess* a) const { return a == &access_; }
  // Raises "<operation> requires System privileges" unless `a` is this platform's capability.
  void checkSystemAccess(const SystemAccess& a, std::string_view operation) const;

  const WallClock& wallClock() const { return *clock_; }
  // The wall clock's calendar fields in the device's time zone: the system's zone, or a fixed
  // offset from UTC once one is set (tests).
  LocalDateTime localTime() const;
  void setUtcOffsetMinutes(std::optional<int> minutes) { utcOffsetMinutes_ = minutes; }

  DeviceBridge& deviceBridge() const { return *device_; }
  // The signed-in state, the platform-screen flag, logging out.
  Accounts& accounts() const { return *accounts_; }
  // Where worlds ask to join, leave, launch the editor or quit; the launcher takes the requests.
  LaunchService& launchService() const { return *launch_; }
  // Where items are kept (in memory unless the launcher sets another source).
  ItemSource& itemSource() const { return *items_; }
  void setItemSource(std::shared_ptr<ItemSource> source);
  AppBundle& appBundle() const { return *bundle_; }
  // The web client every world's requests go through, with the API origin and the signed-in
  // identity it attaches; an offline client until one is set.
  HttpClient& http() { return *http_; }
  void setHttpClient(std::unique_ptr<HttpClient> client);
  // The tag that the server-list request passes on to the web service.
  const std::string& serverTag() const { return serverTag_; }
  void setServerTag(std::string tag) { serverTag_ = std::move(tag); }
  // The web app, which world launch links open: an https address.
  static constexpr std::string_view kDefaultWebAppAddress = "https://app.oblar.app/";
  const std::string& webAppAddress() const { return webAppAddress_; }
  // Raises std::invalid_argument for an address that is not https or holds a space or control.
  void setWebAppAddress(std::string address);

 private:
  SystemAccess access_;
  std::unique_ptr<WallClock> clock_;
  std::unique_ptr<DeviceBridge> device_;
  std::unique_ptr<Accounts> accounts_;
  std::unique_ptr<LaunchService> launch_;
  std::shared_ptr<ItemSource> items_;
  std::unique_ptr<AppBundle> bundle_;
  std::unique_ptr<HttpClient> http_;
  std::string serverTag_;
  std::string webAppAddress_{kDefaultWebAppAddress};
  std::optional<int> utcOffsetMinutes_;
};

}  // namespace oblar
