/*
 * Stands between callers and the device host: it validates arguments, checks system access for
 * privileged operations, keeps the settings and the open editor's request, and forwards the rest
 * to host_. Opening the editor stores the request; the host's later finish or cancel takes it out
 * again and calls the matching callback. Sensitivity changes are announced to observers, while the
 * other settings are simply stored for readers.
 */
#include "platform/device_bridge.hpp"

#include <algorithm>
#include <cmath>

#include "platform/accounts.hpp"
#include "platform/platform.hpp"
#include "platform/script.hpp"

namespace oblar {

namespace {

constexpr std::size_t kMaxUrlLength = 2048;

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool isWebAddress(std::string_view url) {
  if (url.size() > kMaxUrlLength) return false;
  std::string_view rest;
  if (startsWith(url, "https://")) {
    rest = url.substr(8);
  } else if (startsWith(url, "http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/') return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters
    // without this cast.
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

std::string truncateCharacters(const std::string& text, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte that does not continue a UTF-8 sequence starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Tested before counting, so the cut falls where the first surplus character starts. For
      // "aéb" with a limit of 2, "b" starts at byte 3 and the result is the 3 bytes of "aé".
      if (chars == maxChars) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

DeviceBridge::DeviceBridge(const Platform& platform)
    : platform_(platform), host_(std::make_shared<DeviceHost>()) {}

DeviceBridge::~DeviceBridge() = default;

void DeviceBridge::setHost(std::shared_ptr<DeviceHost> host) {
  // host_ is never null, which is why the other methods call it without a check.
  host_ = host ? std::move(host) : std::make_shared<DeviceHost>();
}

void DeviceBridge::check(const SystemAccess& access, std::string_view op) const {
  platform_.checkSystemAccess(access, op);
}

void DeviceBridge::openLink(std::string_view url) {
  if (!isWebAddress(url)) throw ScriptError("DeviceBridge:openLink - not a web address: " + std::string(url));
  host_->openLink(std::string(url));
}

void DeviceBridge::showWebPage(std::string_view url) {
  if (!isWebAddress(url)) throw ScriptError("DeviceBridge:showWebPage - not a web address: " + std::string(url));
  host_->showWebPage(std::string(url));
}

void DeviceBridge::openTextEditor(TextEditorRequest request) {
  // Both refusals come before any change, so an editor that is already open keeps its request.
  if (!host_->textEditorAvailable()) throw ScriptError("DeviceBridge:openTextEditor - the text editor is not available");
  if (editor_) throw ScriptError("DeviceBridge:openTextEditor - a text editor is already open");
  editor_ = std::move(request);
  host_->showTextEditor(*editor_);
  setPlatformScreenOpen(true);
}

void DeviceBridge::setPlatformScreenOpen(bool open) {
  // Uses the platform's own access, so callers need no privilege to open the editor.
  platform_.accounts().setPlatformScreenOpen(platform_.systemAccess(), open);
}

void DeviceBridge::finishTextEditor(const std::string& text) {
  // An answer with no editor open, such as a second one, is ignored.
  if (!editor_) return;
  // The request is taken out and the editor closed before the callback runs, so the callback may
  // open the next editor.
  auto request = std::move(*editor_);
  editor_.reset();
  setPlatformScreenOpen(false);
  auto done = request.onDone;
  if (done) done(request.maxLength ? truncateCharacters(text, request.maxLength) : text);
}

void DeviceBridge::cancelTextEditor() {
  if (!editor_) return;
  // Copied first, because the reset destroys the request that holds it.
  auto cancel = editor_->onCancel;
  editor_.reset();
  setPlatformScreenOpen(false);
  if (cancel) cancel();
}

std::string DeviceBridge::readClipboard(const SystemAccess& access) const {
  check(access, "DeviceBridge:readClipboard");
  return host_->readClipboard();
}

void DeviceBridge::hapticFeedback() {
  if (haptics_) host_->hapticFeedback();
}

void DeviceBridge::forcePointerVisible(bool forced) {
  pointerForced_ = forced;
  host_->setPointerForcedVisible(forced);
}

bool DeviceBridge::notificationsAvailable(const SystemAccess& access) const {
  check(access, "DeviceBridge:notificationsAvailable");
  return host_->notificationsAvailable();
}

bool DeviceBridge::notificationPopupFirst(const SystemAccess& access) const {
  check(access, "DeviceBridge:notificationPopupFirst");
  return host_->notificationPopupFirst();
}

void DeviceBridge::requestNotificationAccess(const SystemAccess& access) {
  check(access, "DeviceBridge:requestNotificationAccess");
  host_->requestNotificationAccess();
}

void DeviceBridge::postponeNotificationPopup(const SystemAccess& access) {
  check(access, "DeviceBridge:postponeNotificationPopup");
  host_->notificationPopupPostponed();
}

// Shared by both sensitivities: `slot` is the member to change and `op` the name used in errors.
// Access is checked before the value.
void DeviceBridge::setSensitivity(double& slot, const SystemAccess& access, double value, std::string_view op) {
  check(access, op);
  if (!std::isfinite(value) || value <= 0) {
    throw ScriptError(std::string(op) + " - sensitivity should be a number above 0");
  }
  // Setting the current value again notifies nobody.
  if (slot == value) return;
  slot = value;
  // Iterates over a copy, so an observer may add or remove observers. One removed during the round
  // is still called in it, and one added waits for the next change.
  auto observers = observers_;
  for (const auto& [id, fn] : observers) fn();
}

void DeviceBridge::setPointerSensitivity(const SystemAccess& access, double value) {
  setSensitivity(pointerSensitivity_, access, value, "DeviceBridge:setPointerSensitivity");
}

void DeviceBridge::setZoomSensitivity(const SystemAccess& access, double value) {
  setSensitivity(zoomSensitivity_, access, value, "DeviceBridge:setZoomSensitivity");
}

void DeviceBridge::setRenderQualityTier(const SystemAccess& access, int tier) {
  check(access, "DeviceBridge:setRenderQualityTier");
  // On a device without tiers the request is ignored without an error.
  if (!tierRange_.available) return;
  tier_ = std::clamp(tier, tierRange_.lowest, tierRange_.highest);
}

void DeviceBridge::setRenderQualityRange(RenderQualityRange range) {
  // std::clamp needs its bounds in order, so a reversed range is turned round first. A current
  // tier of 2 becomes 3 when the range changes to 3..5.
  if (range.highest < range.lowest) std::swap(range.lowest, range.highest);
  tierRange_ = range;
  tier_ = std::clamp(tier_, range.lowest, range.highest);
}

void DeviceBridge::setHapticFeedbackEnabled(const SystemAccess& access, bool on) {
  check(access, "DeviceBridge:setHapticFeedbackEnabled");
  haptics_ = on;
}

void DeviceBridge::setFullscreen(const SystemAccess& access, bool on) {
  check(access, "DeviceBridge:setFullscreen");
  fullscreen_ = on;
}

void DeviceBridge::clearVisitedWorldsCache(const SystemAccess& access) {
  check(access, "DeviceBridge:clearVisitedWorldsCache");
  host_->clearVisitedWorldsCache();
}

std::size_t DeviceBridge::addSensitivityObserver(std::function<void()> observer) {
  observers_.emplace_back(nextObserver_, std::move(observer));
  // Ids only count up, so a removed observer's id is not handed out again.
  return nextObserver_++;
}

void DeviceBridge::removeSensitivityObserver(std::size_t id) {
  std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

std::optional<ByteData> DeviceBridge::captureScreen() const {
  // Runs a copy, so the hook may be replaced while it is capturing.
  auto fn = capture_;
  if (!fn) return std::nullopt;
  return fn();
}

void DeviceBridge::captureScreen(std::string_view name, DeviceHost::SaveAnswer answer) const {
  auto bytes = captureScreen();
  if (!bytes) {
    if (answer) answer("nothing could be captured");
    return;
  }
  // An absent answer becomes an empty function, because a host may call it unchecked, as the
  // default one does.
  host_->saveFile(safeFileName(name) + ".png", *bytes, answer ? std::move(answer) : [](const std::string&) {});
}

std::string safeFileName(std::string_view name) {
  if (name.empty()) return "capture";
  std::string out;
  for (char c : name) {
    // Plain ASCII ranges keep the result independent of the locale. Dots and slashes become "_",
    // so a name cannot carry a path: "a/b.c" gives "a_b_c", and "é", two bytes long, gives "__".
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out += keep ? c : '_';
  }
  return out;
}

}  // namespace oblar
