/*
 * Checks system access at construction, then works through the device bridge. A request stops
 * early when notifications are available; otherwise it either hands two actions to the popup or
 * asks directly.
 */
#include "shell/system_notifications.hpp"

#include "platform/device_bridge.hpp"
#include "platform/world.hpp"

namespace oblar {

SystemNotifications::SystemNotifications(World& world, const SystemAccess& access) : world_(world), access_(access) {
  world.platform().checkSystemAccess(access, "system_notifications");
}

bool SystemNotifications::available() const {
  return world_.platform().deviceBridge().notificationsAvailable(access_);
}

void SystemNotifications::request(const Popup& popup) {
  if (available()) return;
  DeviceBridge& device = world_.platform().deviceBridge();
  // The actions capture the bridge and access objects, not this one, so a popup may run them after
  // request returns.
  const SystemAccess& access = access_;
  Action yes = [&device, &access] { device.requestNotificationAccess(access); };
  Action later = [&device, &access] { device.postponeNotificationPopup(access); };
  if (device.notificationPopupFirst(access) && popup) {
    popup(yes, later);
  } else {
    yes();
  }
}

}  // namespace oblar
