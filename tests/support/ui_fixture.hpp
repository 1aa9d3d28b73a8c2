// A world with the UI kit loaded, a recording device, and pointer and key events sent through
// the bus so that a test sees whether they were captured.
#pragma once

#include <memory>
#include <string>

#include "core/localevent.hpp"
#include "platform/input.hpp"
#include "platform/screen.hpp"
#include "platform/text_label.hpp"
#include "tests/support/fake_device_host.hpp"
#include "tests/support/world_fixture.hpp"
#include "ui/uikit.hpp"

namespace oblar::testing {

struct UIFixture : WorldFixture {
  FakeDeviceHost& device;
  LocalEvent& bus;
  UIKit& kit;
  UIKitInstance& ui;

  // A 1000 x 500 screen and a 16-point default font, so that a label of five ordinary
  // characters measures 40 x 20.
  UIFixture()
      : device(installFakeDeviceHost(platform)),
        bus(world.require<LocalEvent>()),
        kit(loadKit(world)),
        ui(kit.sharedUI()) {}

  static UIKit& loadKit(World& w) {
    w.screen().setSize(1000, 500);
    w.text().fontSizes = FontSizes{16, 24, 12};
    return w.require<UIKit>();
  }

  UIKitInstance& systemUI() { return kit.systemUI(access()); }

  // Pointer events at a screen point; each gives whether it was captured.
  bool pointer(int event, double x, double y, int index = 1) {
    const auto& s = world.screen();
    auto e = std::make_shared<PointerInput>(world, Vec2(x / s.width(), y / s.height()), Vec2(), event != 11,
                                            index);
    return bus.Send(event, {Value(e)});
  }
  bool down(double x, double y, int index = 1) { return pointer(LocalEvent::Name::PointerDown, x, y, index); }
  bool drag(double x, double y, int index = 1) { return pointer(LocalEvent::Name::PointerDrag, x, y, index); }
  bool up(double x, double y, int index = 1) { return pointer(LocalEvent::Name::PointerUp, x, y, index); }
  bool tap(double x, double y, int index = 1) {
    const bool captured = down(x, y, index);
    up(x, y, index);
    return captured;
  }
  bool cancel(int index = 1) { return bus.Send(LocalEvent::Name::PointerCancel, {Value(index)}); }

  // A key press or release, sent with the privileged interface as the platform does.
  bool key(const std::string& character, int keyCode, int modifiers = 0, bool down = true) {
    return bus.Send(LocalEvent::Name::KeyboardInput, access(),
                    {Value(character), Value(keyCode), Value(modifiers), Value(down)});
  }
  bool type(const std::string& character) { return key(character, 0); }

  // The object a node's root hangs under: the instance's root.
  static SceneObjectPtr rootOf(const UINode& node) {
    SceneObjectPtr o = node.object();
    while (o && o->parent() && !o->parent()->isSceneRoot()) o = o->parent();
    return o;
  }

  // Steps the world in frames of dt until `seconds` passed.
  void run(double seconds, double dt = 1.0 / 60) {
    for (double t = 0; t < seconds - 1e-9; t += dt) world.step(dt);
  }
};

}  // namespace oblar::testing
