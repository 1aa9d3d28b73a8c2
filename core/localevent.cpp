#include "core/localevent.hpp"

#include <algorithm>

#include "platform/script.hpp"
#include "platform/world.hpp"

namespace oblar {

struct LocalEventListener::Lists {
  using List = std::vector<LocalEventListenerPtr>;
  std::map<EventName, List> system;
  std::map<EventName, List> regular;
};

namespace {

constexpr std::array<std::string_view, 43> kNames = {
    "Tick",           "AvatarLoaded",     "KeyboardInput",     "VirtualKeyboardShown", "VirtualKeyboardHidden",
    "ScreenDidResize", "ClientFieldSet",  "PointerShown",      "PointerHidden",        "PointerDown",
    "PointerUp",      "PointerDragBegin", "PointerDrag",       "PointerDragEnd",       "HomeMenuOpened",
    "HomeMenuClosed", "OpenChat",         "PointerWheel",      "PointerCancel",        "PointerLongPress",
    "PointerMove",    "Action1Set",       "Action2Set",        "Action3Set",           "Action1ReleaseSet",
    "Action2ReleaseSet", "Action3ReleaseSet", "DirPadSet",     "AnalogPadSet",         "AnalogPad",
    "DirPad",         "CloseChat",        "OnPlayerJoin",      "OnPlayerLeave",        "DidReceiveEvent",
    "InfoMessage",    "WarningMessage",   "ErrorMessage",      "SensitivityUpdated",   "OnChat",
    "SetChatTextInput", "CppMenuStateChanged", "LocalAvatarUpdate"};

// Every reserved name but SensitivityUpdated runs under the execution limiter.
bool isLimited(const EventName& name) {
  auto n = name.reserved();
  return n && *n != LocalEvent::Name::SensitivityUpdated;
}

// NaN equals no name, not even itself: no list can be kept under it.
bool isUsable(const EventName& name) { return name == name; }

bool isReservedToSystem(const EventName& name) {
  auto n = name.reserved();
  return n && (*n == LocalEvent::Name::KeyboardInput || *n == LocalEvent::Name::LocalAvatarUpdate);
}

void removeFirst(LocalEventListener::Lists& lists, const LocalEventListener& l, bool system) {
  auto& map = system ? lists.system : lists.regular;
  auto it = map.find(l.name());
  if (it == map.end()) return;
  auto& list = it->second;
  auto pos = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &l; });
  if (pos != list.end()) list.erase(pos);
}

}  // namespace

std::optional<int> LocalEvent::Name::lookup(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<int>(i + 1);
  }
  return std::nullopt;
}

std::string_view LocalEvent::Name::text(int number) {
  return number >= 1 && number <= 43 ? kNames[number - 1] : std::string_view();
}

void LocalEventListener::Remove() {
  auto lists = lists_.lock();
  if (!lists) return;
  removeFirst(*lists, *this, system_);
  removed_ = true;
}

LocalEvent::LocalEvent(World& world) : world_(world), lists_(std::make_shared<LocalEventListener::Lists>()) {
  world_.setEventSink(this);
}

LocalEvent::~LocalEvent() {
  if (world_.eventSink() == this) world_.setEventSink(nullptr);
}

LocalEventListenerPtr LocalEvent::listenCallback(EventName name, Callback callback, ListenConfig config) {
  if (!callback) throw ScriptError("LocalEvent:Listen - callback should be a function");
  if (!isUsable(name)) throw ScriptError("LocalEvent:Listen - name can't be NaN");
  const bool system = config.system && world_.platform().isSystemAccess(config.system);
  auto listener = LocalEventListenerPtr(new LocalEventListener(name, std::move(callback), system, lists_));
  auto& list = (system ? lists_->system : lists_->regular)[name];
  if (config.topPriority) {
    list.insert(list.begin(), listener);
  } else {
    list.push_back(listener);
  }
  return listener;
}

bool LocalEvent::Send(const EventName& name, Args args) { return sendEvent(name, nullptr, std::move(args)); }

bool LocalEvent::Send(const EventName& name, const SystemAccess& access, Args args) {
  return sendEvent(name, &access, std::move(args));
}

bool LocalEvent::sendEvent(const EventName& name, const SystemAccess* access, Args args) {
  // Keep the lists alive even if a listener ends the bus's world mid-dispatch.
  auto keep = lists_;
  if (!isUsable(name)) return false;
  const bool privileged = access && world_.platform().isSystemAccess(access);
  const Dispatch how{isReservedToSystem(name) && !privileged, isLimited(name)};
  if (dispatch(true, name, how, args)) return true;
  return dispatch(false, name, how, args);
}

bool LocalEvent::dispatch(bool systemMap, const EventName& name, Dispatch how, const Args& args) {
  auto& map = systemMap ? lists_->system : lists_->regular;
  auto it = map.find(name);
  if (it == map.end()) return false;
  if (how.denied) throw ScriptError("not allowed to send this localevent without access to System");
  const auto snapshot = it->second;
  std::vector<LocalEventListenerPtr> failed;
  bool captured = false;
  for (const auto& l : snapshot) {
    if (l->removed_ || l->paused.value_or(false) || !l->callback) continue;
    auto callback = l->callback;  // the callback may replace itself
    Value result;
    if (how.limited) {
      if (auto err = ScriptLimiter::run([&] { result = callback(args); })) {
        if (l->system_) {
          world_.console().print("❌ " + *err);
        } else {
          world_.console().print("❌ " + *err + " (function disabled)");
          failed.push_back(l);
        }
        continue;
      }
    } else {
      result = callback(args);
    }
    if (result.isTrue()) {
      captured = true;
      break;
    }
  }
  for (const auto& l : failed) l->Remove();
  return captured;
}

}  // namespace oblar
