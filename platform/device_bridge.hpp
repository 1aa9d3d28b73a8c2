// The device bridge: links and web pages, the multiline text editor, clipboard, haptics, the
// virtual keyboard, notification permission, user settings, device facts and screen capture.
//
// The bridge holds the platform's state (settings, the open editor, the capture hook) and
// checks what comes in; what the device itself does goes to a `DeviceHost`. The default host
// is a headless computer: links go nowhere, the editor is unavailable, the clipboard lives in
// memory. Tests install a recording host.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/values.hpp"

namespace oblar {

class Platform;
class SystemAccess;

struct DeviceFacts {
  bool isMobile = false;
  std::string operatingSystem = "Linux";
  std::string appVersion = "0.1.0";
  std::string buildNumber = "1";
};

// What the multiline text editor is opened with. `maxLength` counts characters (0: no limit);
// `pattern` is the input filter ("" for any text), applied by the device's editor.
struct TextEditorRequest {
  std::string text;
  std::string title;
  std::string placeholder;
  std::string pattern;
  std::size_t maxLength = 0;
  std::function<void(const std::string& text)> onDone;
  std::function<void()> onCancel;
};

// The device's side of the bridge. Every operation has a headless default.
class DeviceHost {
 public:
  using FileAnswer = std::function<void(std::optional<ByteData> file)>;
  using SaveAnswer = std::function<void(const std::string& error)>;

  virtual ~DeviceHost() = default;
  virtual DeviceFacts facts() const { return {}; }
  virtual void openLink(const std::string& url) { (void)url; }
  virtual void showWebPage(const std::string& url) { (void)url; }
  virtual bool textEditorAvailable() const { return false; }
  // Shows the editor; the host later calls DeviceBridge::finishTextEditor or cancelTextEditor.
  virtual void showTextEditor(const TextEditorRequest& request) { (void)request; }
  virtual void writeClipboard(const std::string& text) { clipboard_ = text; }
  virtual std::string readClipboard() const { return clipboard_; }
  virtual void hapticFeedback() {}
  virtual void setVirtualKeyboardShown(bool shown) { (void)shown; }
  virtual void setPointerForcedVisible(bool forced) { (void)forced; }
  virtual bool notificationsAvailable() const { return false; }
  virtual bool notificationPopupFirst() const { return false; }
  virtual void requestNotificationAccess() {}
  virtual void notificationPopupPostponed() {}
  virtual void clearVisitedWorldsCache() {}
  // The user picks a local file, read whole; absent when cancelled. Answers once, now or later.
  virtual void pickFile(FileAnswer answer) { answer(std::nullopt); }
  // The user chooses where a file goes; the answer is "" or an error text.
  virtual void saveFile(const std::string& suggestedName, const ByteData& bytes, SaveAnswer answer) {
    (void)suggestedName;
    (void)bytes;
    answer("saving files is not available on this device");
  }

 private:
  std::string clipboard_;
};

// The render quality tiers the device offers.
struct RenderQualityRange {
  int lowest = 1;
  int highest = 4;
  bool available = true;
};

class DeviceBridge {
 public:
  using CaptureFunction = std::function<std::optional<ByteData>()>;

  explicit DeviceBridge(const Platform& platform);
  ~DeviceBridge();
  DeviceBridge(const DeviceBridge&) = delete;
  DeviceBridge& operator=(const DeviceBridge&) = delete;

  // Replaces the device's side (an absent host restores the headless one).
  void setHost(std::shared_ptr<DeviceHost> host);
  DeviceHost& host() const { return *host_; }

  DeviceFacts facts() const { return host_->facts(); }

  // Outside the app, and in the app's web view. Only http and https addresses are opened;
  // anything else raises a ScriptError.
  void openLink(std::string_view url);
  void showWebPage(std::string_view url);

  // The multiline text editor. `open` returns at once; one editor at a time. While it is open
  // the accounts' platform-screen flag is set.
  bool textEditorAvailable() const { return host_->textEditorAvailable(); }
  bool textEditorOpen() const { return editor_.has_value(); }
  void openTextEditor(TextEditorRequest request);
  // The host's answers: the final text (cut to the request's maximum length) or a cancel.
  void finishTextEditor(const std::string& text);
  void cancelTextEditor();

  void copyToClipboard(const std::string& text) { host_->writeClipboard(text); }
  std::string readClipboard(const SystemAccess& access) const;

  // Does nothing while the user has turned haptic feedback off.
  void hapticFeedback();
  void showVirtualKeyboard() { host_->setVirtualKeyboardShown(true); }
  void hideVirtualKeyboard() { host_->setVirtualKeyboardShown(false); }
  void forcePointerVisible(bool forced);
  bool pointerForcedVisible() const { return pointerForced_; }

  // Remote notifications.
  bool notificationsAvailable(const SystemAccess& access) const;
  bool notificationPopupFirst(const SystemAccess& access) const;
  void requestNotificationAccess(const SystemAccess& access);
  void postponeNotificationPopup(const SystemAccess& access);

  // User settings: anyone reads them, writing needs the privileged interface. Sensitivities
  // are finite and above 0; a tier is clamped into the range.
  double pointerSensitivity() const { return pointerSensitivity_; }
  double zoomSensitivity() const { return zoomSensitivity_; }
  void setPointerSensitivity(const SystemAccess& access, double value);
  void setZoomSensitivity(const SystemAccess& access, double value);
  int renderQualityTier() const { return tier_; }
  const RenderQualityRange& renderQualityRange() const { return tierRange_; }
  void setRenderQualityTier(const SystemAccess& access, int tier);
  // The device's tiers (platform set-up); the current tier is clamped into the new range.
  void setRenderQualityRange(RenderQualityRange range);
  bool hapticFeedbackEnabled() const { return haptics_; }
  void setHapticFeedbackEnabled(const SystemAccess& access, bool on);
  bool fullscreen() const { return fullscreen_; }
  void setFullscreen(const SystemAccess& access, bool on);
  void clearVisitedWorldsCache(const SystemAccess& access);

  // Called after a sensitivity changed. Gives an id for removal.
  std::size_t addSensitivityObserver(std::function<void()> observer);
  void removeSensitivityObserver(std::size_t id);

  // Screen capture: the renderer installs the function; without one a capture gives nothing.
  void setCaptureFunction(CaptureFunction fn) { capture_ = std::move(fn); }
  std::optional<ByteData> captureScreen() const;
  // A named capture: the PNG goes to the device's save as the safe form of the name + ".png".
  // The answer is "" or an error text (also when nothing could be captured).
  void captureScreen(std::string_view name, DeviceHost::SaveAnswer answer) const;

 private:
  void setSensitivity(double& slot, const SystemAccess& access, double value, std::string_view op);
  void check(const SystemAccess& access, std::string_view op) const;
  void setPlatformScreenOpen(bool open);

  const Platform& platform_;
  std::shared_ptr<DeviceHost> host_;
  std::optional<TextEditorRequest> editor_;
  bool pointerForced_ = false;
  double pointerSensitivity_ = 1.0;
  double zoomSensitivity_ = 1.0;
  RenderQualityRange tierRange_;
  int tier_ = 2;
  bool haptics_ = true;
  bool fullscreen_ = false;
  std::vector<std::pair<std::size_t, std::function<void()>>> observers_;
  std::size_t nextObserver_ = 1;
  CaptureFunction capture_;
};

// True for an http or https address without spaces or control characters.
bool isWebAddress(std::string_view url);

// A name fit for a file: ASCII letters, digits, "-" and "_" kept, every other byte "_";
// "capture" for an empty name.
std::string safeFileName(std::string_view name);

// The first `maxChars` characters of a UTF-8 text.
std::string truncateCharacters(const std::string& text, std::size_t maxChars);

}  // namespace oblar
