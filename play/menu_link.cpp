/*
 * Callbacks are kept here and replayed to a menu when it registers, so callers may add them before
 * or after it loads.
 */
#include "play/menu_link.hpp"

namespace oblar {

void MenuLink::loadMenuAndChat() {
  if (loaded_ || !loader_) return;
  // Set before the loader runs, so a call from inside it returns at once instead of loading again.
  loaded_ = true;
  auto loader = loader_;
  loader(world_);
}

void MenuLink::registerMenu(MenuInterface* menu) {
  menu_ = menu;
  if (!menu_) return;
  for (const auto& callback : becomeActive_) menu_->AddDidBecomeActiveCallback(callback);
  for (const auto& callback : resignActive_) menu_->AddDidResignActiveCallback(callback);
}

void MenuLink::addDidBecomeActiveCallback(MenuInterface::Callback callback) {
  if (!callback) return;
  becomeActive_.push_back(callback);
  if (menu_) menu_->AddDidBecomeActiveCallback(std::move(callback));
}

void MenuLink::addDidResignActiveCallback(MenuInterface::Callback callback) {
  if (!callback) return;
  resignActive_.push_back(callback);
  if (menu_) menu_->AddDidResignActiveCallback(std::move(callback));
}

}  // namespace oblar
