// A world with controls loaded on a touch screen or a computer, a fake menu behind the menu
// link, every hook logging its call, and pointer, key and menu steps to replay.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/inputcodes.hpp"
#include "core/localevent.hpp"
#include "platform/input.hpp"
#include "platform/screen.hpp"
#include "play/controls.hpp"
#include "play/menu_link.hpp"
#include "tests/support/fake_device_host.hpp"
#include "tests/support/fake_menu.hpp"
#include "tests/support/world_fixture.hpp"
#include "ui/uikit.hpp"

namespace oblar::testing {

// A number as the log writes it: up to four significant digits.
inline std::string num(double v) {
  if (std::abs(v) < 5e-5) v = 0;
  return fmt::format("{:.4g}", v);
}

struct ControlsFixture : WorldFixture {
  FakeDeviceHost& device;
  LocalEvent& bus;
  FakeMenu menu;
  std::string log;
  std::map<int, Vec2> last;  // per pointer index, in points

  explicit ControlsFixture(bool mobile = true, Vec2 screen = {812, 375})
      : device(installFakeDeviceHost(platform)), bus(world.require<LocalEvent>()) {
    device.deviceFacts.isMobile = mobile;
    world.screen().setSize(screen.x, screen.y);
    world.require<MenuLink>().setLoader([this](World& w) { w.require<MenuLink>().registerMenu(&menu); });
    bus.Listen(LocalEvent::Name::OpenChat, [this](const Args& a) {
      const std::string* text = a.empty() ? nullptr : a[0].asText();
      add(fmt::format("chat({})", text ? *text : ""));
    });
  }

  Controls& controls() { return world.require<Controls>(); }

  void add(const std::string& entry) { log += (log.empty() ? "" : " ") + entry; }
  std::string take() { return std::exchange(log, {}); }

  // What a hook saw of an event that controls built: index, position and move in points.
  std::string built(const char* name, const PointerInput& e) {
    const Vec2 s = world.screen().size();
    return fmt::format("{}({} {},{} {},{})", name, e.index, num(e.x * s.x), num(e.y * s.y), num(e.dx), num(e.dy));
  }

  void setPadAndActionHooks() {
    auto& h = world.hooks();
    h.onDirPad = [this](double x, double y) { add(fmt::format("pad({},{})", num(x), num(y))); };
    h.onAnalogPad = [this](double x, double y) { add(fmt::format("analog({},{})", num(x), num(y))); };
    h.onAction1 = [this] { add("a1"); };
    h.onAction2 = [this] { add("a2"); };
    h.onAction3 = [this] { add("a3"); };
    h.onAction1Release = [this] { add("a1r"); };
    h.onAction2Release = [this] { add("a2r"); };
    h.onAction3Release = [this] { add("a3r"); };
  }
  void setPointerHooks() {
    auto& h = world.hooks();
    h.onPointerDown = [this](const PointerInput& e) { add(fmt::format("down({})", e.index)); };
    h.onPointerUp = [this](const PointerInput& e) { add(fmt::format("up({})", e.index)); };
    h.onPointerClick = [this](const PointerInput& e) { add(fmt::format("click({})", e.index)); };
    h.onPointerDrag = [this](const PointerInput& e) { add(fmt::format("drag({})", e.index)); };
    h.onPointerAltDrag = [this](const PointerInput& e) {
      add(e.index == controls::POINTER_INDEX_TOUCH ? built("altDrag", e) : fmt::format("altDrag({})", e.index));
    };
    h.onPointerDragBegin = [this](const PointerInput& e) { add(built("dragBegin", e)); };
    h.onPointerAltDragBegin = [this](const PointerInput& e) { add(built("altBegin", e)); };
    h.onPointerLongPress = [this](const PointerInput& e) { add(built("longPress", e)); };
    h.onPointerDragEnd = [this](const PointerInput* e) { add(fmt::format("dragEnd({})", e ? std::to_string(e->index) : "-")); };
    h.onPointerAltDragEnd = [this](int index) { add(fmt::format("altEnd({})", index)); };
    h.onPointerZoom = [this](double z) { add(fmt::format("zoom({:.3f})", z)); };
  }
  void setAllHooks() {
    setPadAndActionHooks();
    setPointerHooks();
  }

  // Pointer events at screen points, with moves since the index's last event, sent through
  // the bus; each gives whether it was captured.
  bool pointer(int name, int index, Vec2 p) {
    const bool press = name == LocalEvent::Name::PointerDown;
    const Vec2 delta = !press && last.count(index) ? p - last[index] : Vec2();
    last[index] = p;
    const Vec2 s = world.screen().size();
    auto e = std::make_shared<PointerInput>(world, Vec2(p.x / s.x, p.y / s.y), delta,
                                            name != LocalEvent::Name::PointerUp, index);
    return bus.Send(name, {Value(e)});
  }
  bool down(int index, Vec2 p) { return pointer(LocalEvent::Name::PointerDown, index, p); }
  bool drag(int index, Vec2 p) { return pointer(LocalEvent::Name::PointerDrag, index, p); }
  bool up(int index, Vec2 p) { return pointer(LocalEvent::Name::PointerUp, index, p); }
  bool cancel(int index) { return bus.Send(LocalEvent::Name::PointerCancel, {Value(index)}); }
  bool key(int code, bool down) {
    return bus.Send(LocalEvent::Name::KeyboardInput, access(), {Value(""), Value(code), Value(0), Value(down)});
  }
  void run(double seconds, double dt = 1.0 / 60) {
    for (double t = 0; t < seconds - 1e-9; t += dt) world.step(dt);
  }

  // The centre of an element on the screen.
  Vec2 centre(Controls::ElementId id) {
    const auto& node = controls().element(id).node;
    return {node->pos().x + node->Width() / 2, node->pos().y + node->Height() / 2};
  }
};

// One step of a replayed script.
enum class Op { Down, Drag, Up, Cancel, Move, Wheel, Key, KeyUp, Wait, MenuOn, MenuOff, Show, Hide, TurnOff };

struct Step {
  Op op;
  int index;  // pointer index or key code
  Vec2 at;    // screen point, or the move of Op::Move, or the wheel delta or seconds in x
  Step(Op o, int i = 0, Vec2 p = {}) : op(o), index(i), at(p) {}
};

// Replays the steps; a captured event logs "taken".
inline void replay(ControlsFixture& fx, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    bool captured = false;
    switch (s.op) {
      case Op::Down: captured = fx.down(s.index, s.at); break;
      case Op::Drag: captured = fx.drag(s.index, s.at); break;
      case Op::Up: captured = fx.up(s.index, s.at); break;
      case Op::Cancel: captured = fx.cancel(s.index); break;
      case Op::Move: fx.world.input().pointerMove({0.5, 0.5}, s.at); break;
      case Op::Wheel: fx.world.input().pointerWheel(s.at.x); break;
      case Op::Key: captured = fx.key(s.index, true); break;
      case Op::KeyUp: captured = fx.key(s.index, false); break;
      case Op::Wait: fx.run(s.at.x); break;
      case Op::MenuOn: fx.menu.setActive(true); break;
      case Op::MenuOff: fx.menu.setActive(false); break;
      case Op::Show: fx.world.pointer().show(); break;
      case Op::Hide: fx.world.pointer().hide(); break;
      case Op::TurnOff: fx.controls().turnOff(); break;
    }
    if (captured) fx.add("taken");
  }
}

}  // namespace oblar::testing
