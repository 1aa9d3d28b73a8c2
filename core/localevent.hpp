// The app-wide event bus. The platform delivers frame ticks, input, screen, player and network
// events through it under reserved names; modules use it for their own events.
#pragma once

#include <array>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/event_sink.hpp"
#include "platform/system_access.hpp"
#include "platform/value.hpp"

namespace oblar {

class World;
class LocalEvent;

struct ListenConfig {
  // Put the listener in front of its list.
  bool topPriority = false;
  // The privileged interface makes a system listener; anything else a regular one.
  const SystemAccess* system = nullptr;
};

// A listener's callback: an open field the caller may empty or replace at any time, from inside
// the call too. Each call runs the callback the field holds then; one replaced while it runs is
// kept until its last running call returns, so a dispatch calls it in place without a copy.
class ListenerCallback {
 public:
  using Function = std::function<Value(const Args&)>;

  ListenerCallback() = default;
  explicit ListenerCallback(Function fn) { replace(std::move(fn)); }
  ListenerCallback(const ListenerCallback&) = delete;
  ListenerCallback& operator=(const ListenerCallback&) = delete;

  template <class F>
    requires std::is_constructible_v<Function, F&&>
  ListenerCallback& operator=(F&& fn) {
    replace(Function(std::forward<F>(fn)));
    return *this;
  }
  explicit operator bool() const { return fn_ && *fn_; }
  Value operator()(const Args& args) {
    if (!fn_) throw std::bad_function_call();
    Function& fn = *fn_;
    ++running_;
    const Running done{*this};
    return fn(args);
  }

 private:
  struct Running {
    ListenerCallback& slot;
    ~Running() {
      if (--slot.running_ > 0 || slot.retired_.empty()) return;
      // Taken out first, so a retired function's end can't reach the list it is freed from.
      auto retired = std::exchange(slot.retired_, {});
    }
  };
  void replace(Function fn) {
    if (running_ > 0 && fn_) retired_.push_back(std::move(fn_));
    fn_ = fn ? std::make_unique<Function>(std::move(fn)) : nullptr;
  }

  std::unique_ptr<Function> fn_;
  std::vector<std::unique_ptr<Function>> retired_;
  int running_ = 0;
};

class LocalEventListener : public Object {
 public:
  using Callback = ListenerCallback::Function;

  std::string_view typeName() const override {
    return system_ ? "LocalEventSystemListener" : "LocalEventListener";
  }
  std::string toString() const { return "[" + std::string(typeName()) + "]"; }

  // The name is fixed at registration, so the listener can always be found again to remove.
  const EventName& name() const { return name_; }
  bool isSystem() const { return system_; }

  // Open to the caller; the dispatch reads them when the listener's turn comes.
  ListenerCallback callback;
  std::optional<bool> paused;

  void Remove();
  void Pause() { paused = true; }
  void Resume() { paused = false; }
  void remove() { Remove(); }
  void pause() { Pause(); }
  void resume() { Resume(); }

  struct Lists;  // the bus's listener lists (opaque)

 private:
  friend class LocalEvent;
  LocalEventListener(EventName name, Callback cb, bool system, std::weak_ptr<Lists> lists)
      : callback(std::move(cb)), name_(std::move(name)), system_(system), lists_(std::move(lists)) {}

  EventName name_;
  bool system_;
  bool removed_ = false;
  std::weak_ptr<Lists> lists_;
};

using LocalEventListenerPtr = std::shared_ptr<LocalEventListener>;

class LocalEvent final : public EventSink {
 public:
  static constexpr std::string_view kName = "localevent";

  // The reserved event names.
  struct Name {
    static constexpr int Tick = 1, AvatarLoaded = 2, KeyboardInput = 3, VirtualKeyboardShown = 4,
                         VirtualKeyboardHidden = 5, ScreenDidResize = 6, ClientFieldSet = 7, PointerShown = 8,
                         PointerHidden = 9, PointerDown = 10, PointerUp = 11, PointerDragBegin = 12,
                         PointerDrag = 13, PointerDragEnd = 14, HomeMenuOpened = 15, HomeMenuClosed = 16,
                         OpenChat = 17, PointerWheel = 18, PointerCancel = 19, PointerLongPress = 20,
                         PointerMove = 21, Action1Set = 22, Action2Set = 23, Action3Set = 24,
                         Action1ReleaseSet = 25, Action2ReleaseSet = 26, Action3ReleaseSet = 27, DirPadSet = 28,
                         AnalogPadSet = 29, AnalogPad = 30, DirPad = 31, CloseChat = 32, OnPlayerJoin = 33,
                         OnPlayerLeave = 34, DidReceiveEvent = 35, InfoMessage = 36, WarningMessage = 37,
                         ErrorMessage = 38, SensitivityUpdated = 39, OnChat = 40, SetChatTextInput = 41,
                         CppMenuStateChanged = 42, LocalAvatarUpdate = 43;
    // The number of a reserved name ("Tick" -> 1); absent for a name it does not hold.
    static std::optional<int> lookup(std::string_view name);
    // The text of a reserved number (1 -> "Tick"); empty for any other number.
    static std::string_view text(int number);
    static constexpr std::string_view typeName() { return "LocalEventName"; }
    static constexpr std::string_view toString() { return "[LocalEventName]"; }
  };
  // The same table under its lower-case alias.
  using name = Name;

  explicit LocalEvent(World& world);
  ~LocalEvent() override;
  LocalEvent(const LocalEvent&) = delete;
  LocalEvent& operator=(const LocalEvent&) = delete;

  static constexpr std::string_view typeName() { return "LocalEvent"; }
  static constexpr std::string_view toString() { return "[LocalEvent]"; }

  // Registers a callback. It may return nothing, a bool or a Value; exactly true captures.
  // Raises "LocalEvent:Listen - callback should be a function" for an empty callback.
  template <class F>
    requires std::invocable<F&, const Args&>
  LocalEventListenerPtr Listen(EventName name, F&& callback, ListenConfig config = {}) {
    return listenCallback(std::move(name), adapt(std::forward<F>(callback)), config);
  }
  template <class F>
    requires std::invocable<F&, const Args&>
  LocalEventListenerPtr listen(EventName name, F&& callback, ListenConfig config = {}) {
    return Listen(std::move(name), std::forward<F>(callback), config);
  }

  // Delivers the event, system listeners first; true when a listener captured it.
  bool Send(const EventName& name, const Args& args = {});
  // The same, proving the sender's privilege.
  bool Send(const EventName& name, const SystemAccess& access, const Args& args = {});
  bool send(const EventName& name, const Args& args = {}) { return Send(name, args); }
  bool send(const EventName& name, const SystemAccess& access, const Args& args = {}) {
    return Send(name, access, args);
  }

  bool sendEvent(const EventName& name, const SystemAccess* access, Args args) override;

 private:
  using Callback = LocalEventListener::Callback;
  LocalEventListenerPtr listenCallback(EventName name, Callback callback, ListenConfig config);
  // What a send decides once for both maps.
  struct Dispatch {
    std::optional<int> reserved;  // the name's number when it is reserved
    bool denied;                  // reserved to System and sent without its access
    bool limited;                 // listeners run under the execution limiter
  };
  bool deliver(const EventName& name, const SystemAccess* access, const Args& args);
  bool dispatch(bool systemMap, const EventName& name, const Dispatch& how, const Args& args);

  template <class F>
  static Callback adapt(F&& f) {
    if constexpr (requires { static_cast<bool>(f); }) {
      if (!static_cast<bool>(f)) return {};
    }
    using R = std::invoke_result_t<F&, const Args&>;
    if constexpr (std::is_same_v<std::decay_t<F>, Callback>) {
      return std::forward<F>(f);
    } else if constexpr (std::is_void_v<R>) {
      return [fn = std::forward<F>(f)](const Args& a) mutable -> Value {
        fn(a);
        return {};
      };
    } else {
      return [fn = std::forward<F>(f)](const Args& a) mutable -> Value { return Value(fn(a)); };
    }
  }

  World& world_;
  std::shared_ptr<LocalEventListener::Lists> lists_;
};

}  // namespace oblar
