/*
 * Shows one message in the console, then in the menu's alert if that module is loaded; the
 * callback form wraps the same function.
 */
#include "content/menu_alert.hpp"

#include "platform/world.hpp"
#include "shell/menu.hpp"

namespace oblar {

void showMenuAlert(World& world, const SystemAccess& access, const std::string& message) {
  world.console().print(message);
  if (auto* menu = world.loaded<MenuModule>()) {
    AlertConfig alert;
    alert.message = message;
    menu->menu().ShowAlert(alert, access);
  }
}

DetailsAlert menuAlert(World& world, const SystemAccess& access) {
  // Plain pointers are captured, so both objects must outlive the callback.
  World* w = &world;
  const SystemAccess* a = &access;
  return [w, a](const std::string& message) { showMenuAlert(*w, *a, message); };
}

}  // namespace oblar
