// The device bridge's host while the app runs in a window: the system clipboard, links opened
// by the desktop, and the facts of the machine the app runs on.
#pragma once

#include "platform/device_bridge.hpp"

namespace oblar::window {

class WindowDevice final : public DeviceHost {
 public:
  WindowDevice();
  DeviceFacts facts() const override { return facts_; }
  void openLink(const std::string& url) override;
  // A desktop has no web view of its own: pages open in the browser as links do.
  void showWebPage(const std::string& url) override { openLink(url); }
  void writeClipboard(const std::string& text) override;
  std::string readClipboard() const override;

 private:
  DeviceFacts facts_;
};

// The machine's facts as SDL reports them: the operating system, and whether the device is a
// phone or tablet (a desktop is a computer even with a touch screen attached).
DeviceFacts machineFacts();

}  // namespace oblar::window
