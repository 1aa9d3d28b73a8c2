// The hook slots of a world script. The platform calls them; every slot is optional.
//
// Assigning a pad or action slot is announced on the event bus (`DirPadSet`, `AnalogPadSet`,
// `Action1Set` ... `Action3ReleaseSet`) with the new function, or nil for an empty slot.
// Callers copy a slot's function before calling it, since handlers replace handlers.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/platform_events.hpp"
#include "platform/value.hpp"

namespace oblar {

class SceneObject;
class PointerInput;

using HookAnnouncer = std::function<void(int event, Value function)>;

// A slot whose assignment is announced. Not copyable: take `get()` to keep the function.
template <class Sig>
class AnnouncedHook;

template <class... A>
class AnnouncedHook<void(A...)> {
 public:
  using Function = std::function<void(A...)>;

  AnnouncedHook(int event, const HookAnnouncer* announcer) : event_(event), announcer_(announcer) {}
  AnnouncedHook(const AnnouncedHook&) = delete;
  AnnouncedHook& operator=(const AnnouncedHook&) = delete;

  AnnouncedHook& operator=(Function fn) {
    fn_ = std::move(fn);
    if (announcer_ && *announcer_) (*announcer_)(event_, asValue());
    return *this;
  }
  AnnouncedHook& operator=(std::nullptr_t) { return *this = Function(); }

  explicit operator bool() const { return static_cast<bool>(fn_); }
  const Function& get() const { return fn_; }
  // Calls a copy of the function, when there is one.
  void operator()(A... args) const {
    auto fn = fn_;
    if (fn) fn(args...);
  }

 private:
  // The function as a Value: numbers in the arguments reach it, anything else reads as 0.
  Value asValue() const {
    if (!fn_) return {};
    return Value::function([fn = fn_](const Args& args) {
      std::size_t i = 0;
      auto next = [&] { return i < args.size() ? args[i++].asNumber().value_or(0) : 0.0; };
      if constexpr (sizeof...(A) == 2) {
        const double x = next();
        fn(x, next());
      } else {
        fn();
      }
      return Value();
    });
  }

  static_assert(sizeof...(A) == 0 || sizeof...(A) == 2, "pad hooks take (x, y), action hooks nothing");
  Function fn_;
  int event_;
  const HookAnnouncer* announcer_;
};

struct WorldHooks {
  using PointerHook = std::function<void(const PointerInput& event)>;
  using PlayerHook = std::function<void(const std::shared_ptr<SceneObject>& player)>;

  // Without an announcer (a world gives one) assignments reach nobody.
  explicit WorldHooks(HookAnnouncer announcer = {}) : announce_(std::move(announcer)) {}
  WorldHooks(const WorldHooks&) = delete;
  WorldHooks& operator=(const WorldHooks&) = delete;

 private:
  HookAnnouncer announce_;

 public:
  std::function<void()> onStart;
  std::function<void(double dt)> onTick;
  PlayerHook onPlayerJoin;
  PlayerHook onPlayerLeave;
  std::function<void()> onGameMenuOpen;
  std::function<void(double width, double height)> onScreenResize;

  AnnouncedHook<void(double x, double y)> onDirPad{platform_event::DirPadSet, &announce_};
  AnnouncedHook<void(double dx, double dy)> onAnalogPad{platform_event::AnalogPadSet, &announce_};
  AnnouncedHook<void()> onAction1{platform_event::Action1Set, &announce_};
  AnnouncedHook<void()> onAction2{platform_event::Action2Set, &announce_};
  AnnouncedHook<void()> onAction3{platform_event::Action3Set, &announce_};
  AnnouncedHook<void()> onAction1Release{platform_event::Action1ReleaseSet, &announce_};
  AnnouncedHook<void()> onAction2Release{platform_event::Action2ReleaseSet, &announce_};
  AnnouncedHook<void()> onAction3Release{platform_event::Action3ReleaseSet, &announce_};

  PointerHook onPointerClick;
  PointerHook onPointerDown;
  PointerHook onPointerUp;
  PointerHook onPointerLongPress;
  PointerHook onPointerDragBegin;
  PointerHook onPointerDrag;
  // The release event, or null when the drag ended by a cancel.
  std::function<void(const PointerInput* event)> onPointerDragEnd;
  PointerHook onPointerAltDragBegin;
  PointerHook onPointerAltDrag;
  // The pointer index: 7 for the mouse, 8 for a two-finger pair.
  std::function<void(int index)> onPointerAltDragEnd;
  std::function<void(double zoom)> onPointerZoom;
};

}  // namespace oblar
