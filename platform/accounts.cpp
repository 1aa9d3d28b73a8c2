/*
 * Keeps the sign-in flag and the platform-screen flag, and has the platform check the caller's
 * access before either changes or a logout goes ahead. The screen flag is stored before its
 * observers run, so one that reads it back gets the new value.
 */
#include "platform/accounts.hpp"

#include <algorithm>

#include "platform/platform.hpp"
#include "platform/world_services.hpp"

namespace oblar {

void Accounts::setAuthenticated(const SystemAccess& access, bool on) {
  platform_.checkSystemAccess(access, "Accounts:setAuthenticated");
  authenticated_ = on;
}

void Accounts::setPlatformScreenOpen(const SystemAccess& access, bool open) {
  platform_.checkSystemAccess(access, "Accounts:setPlatformScreenOpen");
  if (screenOpen_ == open) return;
  screenOpen_ = open;
  // An observer may remove itself (its world ends), so walk a copy.
  auto observers = observers_;
  for (const auto& [id, observer] : observers) observer();
}

std::size_t Accounts::addPlatformScreenObserver(std::function<void()> observer) {
  // Ids count up from 1 and are not given out again, so removing with an old id erases nothing.
  observers_.emplace_back(nextObserver_, std::move(observer));
  return nextObserver_++;
}

void Accounts::removePlatformScreenObserver(std::size_t id) {
  std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

void Accounts::logoutAndExit(const SystemAccess& access) {
  platform_.checkSystemAccess(access, "Accounts:logoutAndExit");
  authenticated_ = false;
  platform_.http().setIdentity(std::nullopt);
  platform_.launchService().request(QuitRequest{});
}

}  // namespace oblar
