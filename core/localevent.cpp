/*
 * Keeps listeners by event name in two maps, system and regular, and walks the matching lists when
 * an event is sent. Registering or removing a listener swaps a changed copy of its list into the
 * map. A send settles the name's number and the sender's privilege once, then offers the event to
 * system listeners and, if none captures it, to regular ones. Listeners refer to the lists weakly,
 * so one that outlives the bus does not keep them alive.
 */
#include "core/localevent.hpp"

#include <algorithm>

#include "platform/script.hpp"
#include "platform/world.hpp"

namespace oblar {

// Each name's list is copied on write: a send holds the list it started with (one reference
// count), so registering and removing during a dispatch are safe and a send copies nothing.
// The reserved names are found by number, the others in a map.
struct LocalEventListener::Lists {
  using List = std::vector<LocalEventListenerPtr>;
  using Shared = std::shared_ptr<const List>;
  struct Map {
    // Indexed by the reserved number itself; those run from 1 to 43, so slot 0 belongs to no name.
    std::array<Shared, 44> reserved;
    std::map<EventName, Shared> custom;

    Shared* find(const EventName& name) { return find(name, name.reserved()); }
    // Takes the number from the caller, so a send works it out once for both maps. Null means no
    // list was stored; a list emptied by removals is still found.
    Shared* find(const EventName& name, std::optional<int> number) {
      if (number) return reserved[*number] ? &reserved[*number] : nullptr;
      auto it = custom.find(name);
      return it == custom.end() ? nullptr : &it->second;
    }
    // Makes a custom name's slot if there is none, holding a null pointer. The caller must store a
    // list in it, because find hands out custom slots without checking for null.
    Shared& at(const EventName& name) {
      if (auto n = name.reserved()) return reserved[*n];
      return custom[name];
    }
  };
  Map system;
  Map regular;
};

namespace {

// The order is fixed: a name's number is its index plus one, so KeyboardInput at index 2 is number
// 3. It must agree with the constants in LocalEvent::Name.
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
bool isLimited(std::optional<int> n) { return n && *n != LocalEvent::Name::SensitivityUpdated; }

// NaN equals no name, not even itself: no list can be kept under it.
bool isUsable(const EventName& name) { return name == name; }

// Privilege is asked for when sending these two names, not when listening to them.
bool isReservedToSystem(std::optional<int> n) {
  return n && (*n == LocalEvent::Name::KeyboardInput || *n == LocalEvent::Name::LocalAvatarUpdate);
}

// Finds the listener by address in the map its kind selects. A listener already taken out is not
// found, so removing twice does nothing.
void removeFirst(LocalEventListener::Lists& lists, const LocalEventListener& l, bool system) {
  auto* shared = (system ? lists.system : lists.regular).find(l.name());
  if (!shared) return;
  const auto& list = **shared;
  auto pos = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &l; });
  if (pos == list.end()) return;
  auto copy = std::make_shared<LocalEventListener::Lists::List>(list);
  // pos points into the old list, so its offset is applied to the copy.
  copy->erase(copy->begin() + (pos - list.begin()));
  *shared = std::move(copy);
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
  // A dispatch under way may still hold the old list with this listener in it; the flag makes it
  // skip the listener.
  removed_ = true;
}

LocalEvent::LocalEvent(World& world) : world_(world), lists_(std::make_shared<LocalEventListener::Lists>()) {
  world_.setEventSink(this);
}

LocalEvent::~LocalEvent() {
  // If another sink has been set since, it is left in place.
  if (world_.eventSink() == this) world_.setEventSink(nullptr);
}

LocalEventListenerPtr LocalEvent::listenCallback(EventName name, Callback callback, ListenConfig config) {
  if (!callback) throw ScriptError("LocalEvent:Listen - callback should be a function");
  if (!isUsable(name)) throw ScriptError("LocalEvent:Listen - name can't be NaN");
  // Access that the platform does not accept gives a regular listener, without an error.
  const bool system = config.system && world_.platform().isSystemAccess(config.system);
  // The constructor is private, which rules out make_shared.
  auto listener = LocalEventListenerPtr(new LocalEventListener(name, std::move(callback), system, lists_));
  auto& shared = (system ? lists_->system : lists_->regular).at(name);
  auto list = shared ? std::make_shared<LocalEventListener::Lists::List>(*shared)
                     : std::make_shared<LocalEventListener::Lists::List>();
  // The latest top-priority listener goes first: A, then B with topPriority, gives the order B, A.
  if (config.topPriority) {
    list->insert(list->begin(), listener);
  } else {
    list->push_back(listener);
  }
  shared = std::move(list);
  return listener;
}

bool LocalEvent::Send(const EventName& name, const Args& args) { return deliver(name, nullptr, args); }

bool LocalEvent::Send(const EventName& name, const SystemAccess& access, const Args& args) {
  return deliver(name, &access, args);
}

bool LocalEvent::sendEvent(const EventName& name, const SystemAccess* access, Args args) {
  return deliver(name, access, args);
}

bool LocalEvent::deliver(const EventName& name, const SystemAccess* access, const Args& args) {
  // Keep the lists alive even if a listener ends the bus's world mid-dispatch.
  auto keep = lists_;
  if (!isUsable(name)) return false;
  const auto number = name.reserved();
  const bool privileged = access && world_.platform().isSystemAccess(access);
  const Dispatch how{number, isReservedToSystem(number) && !privileged, isLimited(number)};
  // A capture by a system listener ends the send, and regular listeners don't hear the event.
  if (dispatch(true, name, how, args)) return true;
  return dispatch(false, name, how, args);
}

bool LocalEvent::dispatch(bool systemMap, const EventName& name, const Dispatch& how, const Args& args) {
  auto* shared = (systemMap ? lists_->system : lists_->regular).find(name, how.reserved);
  if (!shared) return false;
  // Reached only when this map has a list for the name; a denied send that finds no list in either
  // map returns false instead.
  if (how.denied) throw ScriptError("not allowed to send this localevent without access to System");
  // Holding the list keeps the walk steady while callbacks register or remove. A listener added
  // during the walk is first heard at a later send.
  const LocalEventListener::Lists::Shared snapshot = *shared;
  for (const auto& l : *snapshot) {
    // Checked at each turn, since an earlier callback may have removed, paused or emptied this
    // listener. An unset paused counts as running.
    if (l->removed_ || l->paused.value_or(false) || !l->callback) continue;
    // The callback is called where it stands (see ListenerCallback), its answer read in place.
    bool captures = false;
    if (how.limited) {
      if (auto err = ScriptLimiter::run([&] { captures = l->callback(args).isTrue(); })) {
        // A failing system listener stays registered and is called again at the next send.
        if (l->system_) {
          world_.console().print("❌ " + *err);
        } else {
          // Switched off for good; the rest of the list still hears the event.
          world_.console().print("❌ " + *err + " (function disabled)");
          l->Remove();
        }
        continue;
      }
    } else {
      // Custom names and SensitivityUpdated come here. An exception from the callback leaves the
      // send, so the listeners after it are not called.
      captures = l->callback(args).isTrue();
    }
    if (captures) return true;
  }
  return false;
}

}  // namespace oblar
