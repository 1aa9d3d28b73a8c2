// Loading, listeners, keys, the menu's activity and turning controls on and off.
#include "play/controls.hpp"

#include "core/ease.hpp"
#include "core/inputcodes.hpp"
#include "core/localevent.hpp"
#include "platform/device_bridge.hpp"
#include "platform/input.hpp"
#include "play/controls_call.hpp"
#include "play/menu_link.hpp"
#include "ui/uikit.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {

using N = LocalEvent::Name;

// Wires controls to their event sources and turns keys into hook calls. The constructor loads the
// modules, reads the device facts, subscribes to the bus through listen and hooks into the menu's
// activity. A key event goes through onKey, which drops it while controls are inactive and filters
// repeats, to applyKey, which updates the shared pad vector and calls the hooks. Turning off and
// the menu becoming active both run releaseAllInputs, then refresh, so that input held at that
// moment is let go.
UIKitInstance& loadKit(World& world) { return world.require<UIKit>().sharedUI(); }

// The modules loaded before the menu, in order.
Ease& loadBeforeMenu(World& world) {
  world.require<InputCodes>();
  Ease& ease = world.require<Ease>();
  world.require<UITheme>();
  return ease;
}

// Null when the event carries no argument; the listeners then answer false or do nothing.
std::shared_ptr<PointerInput> pointerArg(const Args& args) {
  return args.empty() ? nullptr : args[0].asObjectOf<PointerInput>();
}

}  // namespace

// Members are initialised in the order the class declares them, so ui_, ease_ and menu_ must stay
// in that order there for the modules to load before the menu.
Controls::Controls(World& world)
    : world_(world),
      bus_(world.require<LocalEvent>()),
      ui_(loadKit(world)),
      ease_(loadBeforeMenu(world)),
      menu_(world.require<MenuLink>()) {
  menu_.loadMenuAndChat();
  state_.isMobile = world.platform().deviceBridge().facts().isMobile;
  state_.anim = std::make_shared<controls::PadAnim>();
  readSensitivities();
  listen();
  // The menu's callbacks are not removed by the destructor. Each holds a weak reference to alive_
  // and does nothing once this object is gone, so the captured this is never used too late.
  std::weak_ptr<int> alive = alive_;
  menu_.addDidBecomeActiveCallback([this, alive] {
    if (!alive.expired()) onMenuDidBecomeActive();
  });
  menu_.addDidResignActiveCallback([this, alive] {
    if (!alive.expired()) refresh();
  });
  refresh();
}

Controls::~Controls() {
  state_.longPressTimer.cancel();
  // These listeners capture this and, unlike the menu callbacks, have no liveness check, so they
  // must be removed here.
  for (const auto& listener : listeners_) listener->Remove();
}

void Controls::listen() {
  auto add = [this](int name, auto callback) { listeners_.push_back(bus_.Listen(name, std::move(callback))); };
  add(N::PointerDown, [this](const Args& a) {
    auto e = pointerArg(a);
    return e && onPointerDown(*e);
  });
  add(N::PointerDrag, [this](const Args& a) {
    auto e = pointerArg(a);
    return e && onPointerDrag(*e);
  });
  add(N::PointerUp, [this](const Args& a) {
    auto e = pointerArg(a);
    return e && onPointerUp(*e);
  });
  add(N::PointerCancel, [this](const Args& a) {
    auto index = a.empty() ? std::nullopt : a[0].asInteger();
    return index && onPointerCancel(static_cast<int>(*index));
  });
  add(N::PointerMove, [this](const Args& a) {
    if (auto e = pointerArg(a)) onPointerMove(*e);
  });
  add(N::PointerWheel, [this](const Args& a) {
    if (auto delta = a.empty() ? std::nullopt : a[0].asNumber()) onPointerWheel(*delta);
  });
  add(N::KeyboardInput, [this](const Args& a) {
    // The key code is argument 1 and the down flag argument 3; an event lacking either is ignored.
    auto code = a.size() > 1 ? a[1].asInteger() : std::nullopt;
    auto down = a.size() > 3 ? a[3].asBool() : std::nullopt;
    if (code && down) onKey(static_cast<int>(*code), *down);
  });
  add(N::SensitivityUpdated, [this](const Args&) { readSensitivities(); });
  // Refresh is needed because buttons 2 and 3 are shown only while the pointer is hidden. The
  // click's start is dropped so that it does not outlive the switch.
  for (int name : {N::PointerShown, N::PointerHidden}) {
    add(name, [this](const Args&) {
      state_.clickPointerStartPosition.reset();
      refresh();
    });
  }
  for (int name : {N::ScreenDidResize, N::DirPadSet, N::Action1Set, N::Action2Set, N::Action3Set}) {
    add(name, [this](const Args&) { refresh(); });
  }
  add(N::VirtualKeyboardShown, [this](const Args&) {
    state_.virtualKeyboardShown = true;
    refresh();
  });
  add(N::VirtualKeyboardHidden, [this](const Args&) {
    state_.virtualKeyboardShown = false;
    refresh();
  });
}

void Controls::readSensitivities() {
  const DeviceBridge& device = world_.platform().deviceBridge();
  state_.sensitivity = device.pointerSensitivity();
  state_.zoomSensitivity = device.zoomSensitivity();
}

bool Controls::_isActive() const { return state_.on && !menu_.isActive(); }

void Controls::turnOn() {
  if (state_.on) return;
  state_.on = true;
  refresh();
}

void Controls::turnOff() {
  if (!state_.on) return;
  // Cleared before the release, so a hook that runs during it already sees controls as inactive.
  state_.on = false;
  releaseAllInputs();
  refresh();
}

void Controls::onMenuDidBecomeActive() {
  releaseAllInputs();
  refresh();
}

void Controls::onKey(int code, bool down) {
  if (!_isActive()) return;
  if (down) {
    if (!state_.keysDown.insert(code).second) return;  // a repeat
  } else {
    state_.keysDown.erase(code);
  }
  applyKey(code, down);
}

// Opposite keys override each other: with W held, pressing S turns y from 1 to -1, and releasing W
// then leaves -1 alone because y is no longer positive. Called directly by releaseAllInputs, since
// onKey would refuse the releases once controls are inactive.
void Controls::applyKey(int code, bool down) {
  using K = InputCodes;
  auto& hooks = world_.hooks();
  Vec2& dir = state_.dirpadInput;
  const Vec2 before = dir;
  switch (code) {
    case K::SPACE:
      down ? call(hooks.onAction1) : call(hooks.onAction1Release);
      return;
    case K::RETURN:
    case K::NUMPAD_RETURN:
    case K::SLASH:
      // The chat opens on the press; the release does nothing.
      if (!down) return;
      code == K::SLASH ? bus_.Send(N::OpenChat, {Value("/")}) : bus_.Send(N::OpenChat);
      refresh();
      return;
    case K::KEY_W:
    case K::UP:
      if (down && !(dir.y > 0)) dir.y = 1;
      if (!down && dir.y > 0) dir.y = 0;
      break;
    case K::KEY_S:
    case K::DOWN:
      if (down && !(dir.y < 0)) dir.y = -1;
      if (!down && dir.y < 0) dir.y = 0;
      break;
    case K::KEY_D:
    case K::RIGHT:
      if (down && !(dir.x > 0)) dir.x = 1;
      if (!down && dir.x > 0) dir.x = 0;
      break;
    case K::KEY_A:
    case K::LEFT:
      if (down && !(dir.x < 0)) dir.x = -1;
      if (!down && dir.x < 0) dir.x = 0;
      break;
    default:
      return;
  }
  // Without a change there is no call, so pressing UP while W already holds y positive sends
  // nothing.
  if (dir == before || !hooks.onDirPad) return;
  const double length = dir.length();
  // Diagonals are scaled to length 1: W then D gives (1, 1), sent as about (0.71, 0.71). Releasing
  // W leaves (0.71, 0), which becomes (1, 0) here. A zero vector skips the division and is sent as
  // (0, 0).
  if (length > 0) dir = dir / length;
  const Vec2 sent = dir;
  call(hooks.onDirPad, sent.x, sent.y);
}

void Controls::releaseAllInputs() {
  // The set is emptied before any release hook runs, so a nested call finds no keys to release
  // again.
  const std::set<int> keys = std::exchange(state_.keysDown, {});
  for (int code : keys) applyKey(code, false);
  releasePad();
  for (int n = 1; n <= 3; ++n) releaseButton(n);
  auto& hooks = world_.hooks();
  // With the mouse pointer hidden, the left and right buttons stand for actions 2 and 3, so their
  // release hooks are owed here.
  const bool hiddenMouse = !state_.isMobile && !world_.pointer().isShown();
  // A copy, so that pointersDown may change while the loop runs.
  const std::set<int> pointers = state_.pointersDown;
  for (int index : pointers) {
    if (!setPointerUp(index, nullptr)) continue;
    if (hiddenMouse && index == controls::POINTER_INDEX_MOUSE_LEFT) call(hooks.onAction2Release);
    if (hiddenMouse && index == controls::POINTER_INDEX_MOUSE_RIGHT) call(hooks.onAction3Release);
  }
  for (const auto& [index, indicator] : state_.indicators) hideIndicator(indicator);
  if (state_.pcLongPressIndicator) hideIndicator(state_.pcLongPressIndicator);
  dropClick();
}

}  // namespace oblar
