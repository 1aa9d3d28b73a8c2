// A system menu stand-in behind the play layer's menu link: a test turns it active and inactive,
// and it calls the registered callbacks as the real menu does.
#pragma once

#include <vector>

#include "play/menu_link.hpp"

namespace oblar::testing {

class FakeMenu final : public MenuInterface {
 public:
  bool IsActive() const override { return active_; }
  void AddDidBecomeActiveCallback(Callback callback) override { becomeActive_.push_back(std::move(callback)); }
  void AddDidResignActiveCallback(Callback callback) override { resignActive_.push_back(std::move(callback)); }

  void setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    const auto callbacks = active ? becomeActive_ : resignActive_;
    for (const auto& callback : callbacks) callback();
  }

 private:
  bool active_ = false;
  std::vector<Callback> becomeActive_;
  std::vector<Callback> resignActive_;
};

}  // namespace oblar::testing
