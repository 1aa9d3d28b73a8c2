// The play layer's link to the system menu.
//
// The menu lives in the shell, above this layer, so play/ knows it only through `MenuInterface`:
// the menu registers itself with its world's `MenuLink` when it loads. The launcher installs a
// loader on each world's link, which loads the menu and then the chat; `controls` runs it when
// it loads. Without a registered menu the menu is never active.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace oblar {

class World;

class MenuInterface {
 public:
  using Callback = std::function<void()>;

  virtual ~MenuInterface() = default;
  // True while a modal, an alert or the loading modal of the menu is shown, or one of the
  // platform's own screens is open.
  virtual bool IsActive() const = 0;
  // Called with no argument each time the menu becomes active, or ceases to be.
  virtual void AddDidBecomeActiveCallback(Callback callback) = 0;
  virtual void AddDidResignActiveCallback(Callback callback) = 0;
};

class MenuLink {
 public:
  static constexpr std::string_view kName = "menu_link";
  using Loader = std::function<void(World&)>;

  explicit MenuLink(World& world) : world_(world) {}
  MenuLink(const MenuLink&) = delete;
  MenuLink& operator=(const MenuLink&) = delete;

  // What loading the menu and the chat means in this app (installed by the launcher).
  void setLoader(Loader loader) { loader_ = std::move(loader); }
  // Runs the loader once; nothing without one.
  void loadMenuAndChat();

  // The menu registers itself when it loads, and may leave with null. Callbacks added before
  // a menu came are handed to it then.
  void registerMenu(MenuInterface* menu);
  MenuInterface* menu() const { return menu_; }

  bool isActive() const { return menu_ && menu_->IsActive(); }
  void addDidBecomeActiveCallback(MenuInterface::Callback callback);
  void addDidResignActiveCallback(MenuInterface::Callback callback);

 private:
  World& world_;
  Loader loader_;
  bool loaded_ = false;
  MenuInterface* menu_ = nullptr;
  std::vector<MenuInterface::Callback> becomeActive_;
  std::vector<MenuInterface::Callback> resignActive_;
};

}  // namespace oblar
