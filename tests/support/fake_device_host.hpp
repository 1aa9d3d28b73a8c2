// A device host that records what the bridge asks of the device and lets a test script the
// device's answers (facts, editor availability, notification flags).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_bridge.hpp"
#include "platform/platform.hpp"

namespace oblar::testing {

class FakeDeviceHost : public DeviceHost {
 public:
  DeviceFacts deviceFacts;
  bool editorAvailable = true;
  bool notificationsOn = false;
  bool popupFirst = true;

  std::vector<std::string> openedLinks;
  std::vector<std::string> webPages;
  std::vector<TextEditorRequest> editorsShown;
  std::vector<bool> keyboardRequests;  // true: show, false: hide
  std::vector<bool> pointerForcing;
  int haptics = 0;
  int notificationRequests = 0;
  int popupPostponed = 0;
  int cacheClears = 0;
  // File dialogs wait until the test answers them.
  std::vector<FileAnswer> picks;
  struct Save {
    std::string name;
    ByteData bytes;
  };
  std::vector<Save> saves;
  std::string saveError;

  DeviceFacts facts() const override { return deviceFacts; }
  void openLink(const std::string& url) override { openedLinks.push_back(url); }
  void showWebPage(const std::string& url) override { webPages.push_back(url); }
  bool textEditorAvailable() const override { return editorAvailable; }
  void showTextEditor(const TextEditorRequest& r) override { editorsShown.push_back(r); }
  void hapticFeedback() override { ++haptics; }
  void setVirtualKeyboardShown(bool shown) override { keyboardRequests.push_back(shown); }
  void setPointerForcedVisible(bool forced) override { pointerForcing.push_back(forced); }
  bool notificationsAvailable() const override { return notificationsOn; }
  bool notificationPopupFirst() const override { return popupFirst; }
  void requestNotificationAccess() override { ++notificationRequests; }
  void notificationPopupPostponed() override { ++popupPostponed; }
  void clearVisitedWorldsCache() override { ++cacheClears; }
  void pickFile(FileAnswer answer) override { picks.push_back(std::move(answer)); }
  void saveFile(const std::string& name, const ByteData& bytes, SaveAnswer answer) override {
    saves.push_back({name, bytes});
    answer(saveError);
  }
  // Answers the oldest open file pick.
  void answerPick(std::optional<ByteData> file) {
    auto answer = std::move(picks.front());
    picks.erase(picks.begin());
    answer(std::move(file));
  }
};

// Installs a fresh recording host on the platform's bridge.
inline FakeDeviceHost& installFakeDeviceHost(Platform& platform) {
  auto host = std::make_shared<FakeDeviceHost>();
  platform.deviceBridge().setHost(host);
  return *host;
}

// A screen capture hook that counts its calls and answers the bytes it is given.
struct FakeCapture {
  int calls = 0;
  std::optional<ByteData> answer = ByteData{0x89, 'P', 'N', 'G'};
  DeviceBridge::CaptureFunction function() {
    return [this]() -> std::optional<ByteData> {
      ++calls;
      return answer;
    };
  }
};

}  // namespace oblar::testing
