// Asking the device for permission to show remote notifications, after an explanation that the
// caller shows when the platform wants one. Holds no state: the platform's flags are read at
// each call.
#pragma once

#include <functional>
#include <string_view>

namespace oblar {

class SystemAccess;
class World;

class SystemNotifications {
 public:
  static constexpr std::string_view kName = "system_notifications";
  using Action = std::function<void()>;
  // Shows the explanation and runs one of the two actions on the user's answer.
  using Popup = std::function<void(Action yes, Action later)>;

  SystemNotifications(World& world, const SystemAccess& access);

  // Remote notifications are already usable on this device.
  bool available() const;
  bool shouldShowExplanation() const { return !available(); }
  // Nothing when available; otherwise asks for access, through the popup first when the
  // platform wants the explanation.
  void request(const Popup& popup);

 private:
  World& world_;
  const SystemAccess& access_;
};

}  // namespace oblar
