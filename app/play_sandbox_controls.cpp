// play controls: the on-screen pad and buttons of a touch screen with the pointer hidden, and
// every pad, action and pointer hook printing its call.
//
//   play controls [--screen WxH] [--computer] [--png FILE [--scale N]] [--script FILE]
//
// A script replays one event a line ('#' starts a comment); points are screen points:
//   down I X Y | drag I X Y | up I X Y | cancel I | move DX DY | wheel D
//   key NAME | keyup NAME (names of inputcodes: SPACE, KEY_W, RETURN, ...)
//   wait SECONDS | show | hide (the pointer) | menu on | menu off | turnoff | turnon
#include <fmt/format.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/play_sandbox.hpp"
#include "core/inputcodes.hpp"
#include "core/localevent.hpp"
#include "platform/device_bridge.hpp"
#include "platform/input.hpp"
#include "platform/render_png.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/text_label.hpp"
#include "platform/world.hpp"
#include "play/controls.hpp"
#include "play/menu_link.hpp"
#include "ui/uikit.hpp"

namespace oblar::sandbox {

namespace {

class Device final : public DeviceHost {
 public:
  explicit Device(bool mobile) : mobile_(mobile) {}
  DeviceFacts facts() const override {
    DeviceFacts f;
    f.isMobile = mobile_;
    return f;
  }

 private:
  bool mobile_;
};

// A menu that the script opens and closes.
class ScriptMenu final : public MenuInterface {
 public:
  bool IsActive() const override { return active_; }
  void AddDidBecomeActiveCallback(Callback c) override { becomeActive_.push_back(std::move(c)); }
  void AddDidResignActiveCallback(Callback c) override { resignActive_.push_back(std::move(c)); }
  // Runs callbacks only on a change, so a repeated "menu on" does nothing. active_ flips first, so
  // a callback that asks IsActive() gets the new state.
  void setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    for (const auto& c : active ? becomeActive_ : resignActive_) c();
  }

 private:
  bool active_ = false;
  std::vector<Callback> becomeActive_, resignActive_;
};

std::string event(const World& world, const PointerInput& e) {
  return fmt::format("index {}, at {:g}, {:g}, move {:g}, {:g}", e.index, e.x * world.screen().width(),
                     e.y * world.screen().height(), e.dx, e.dy);
}

// The pointer hooks keep a reference to the world, since event() reads the screen size when a hook
// fires, so they must not run after the world is gone.
void printHooks(World& world) {
  auto& h = world.hooks();
  h.onDirPad = [](double x, double y) { fmt::print("  onDirPad({:.4g}, {:.4g})\n", x, y); };
  h.onAnalogPad = [](double x, double y) { fmt::print("  onAnalogPad({:g}, {:g})\n", x, y); };
  h.onAction1 = [] { fmt::print("  onAction1\n"); };
  h.onAction2 = [] { fmt::print("  onAction2\n"); };
  h.onAction3 = [] { fmt::print("  onAction3\n"); };
  h.onAction1Release = [] { fmt::print("  onAction1Release\n"); };
  h.onAction2Release = [] { fmt::print("  onAction2Release\n"); };
  h.onAction3Release = [] { fmt::print("  onAction3Release\n"); };
  auto pointer = [&world](const char* name) {
    return [&world, name](const PointerInput& e) { fmt::print("  {}({})\n", name, event(world, e)); };
  };
  h.onPointerDown = pointer("onPointerDown");
  h.onPointerUp = pointer("onPointerUp");
  h.onPointerClick = pointer("onPointerClick");
  h.onPointerLongPress = pointer("onPointerLongPress");
  h.onPointerDragBegin = pointer("onPointerDragBegin");
  h.onPointerDrag = pointer("onPointerDrag");
  h.onPointerAltDragBegin = pointer("onPointerAltDragBegin");
  h.onPointerAltDrag = pointer("onPointerAltDrag");
  // A null event means the drag was cancelled and has no position to print.
  h.onPointerDragEnd = [&world](const PointerInput* e) {
    fmt::print("  onPointerDragEnd({})\n", e ? event(world, *e) : "cancelled");
  };
  h.onPointerAltDragEnd = [](int index) { fmt::print("  onPointerAltDragEnd({})\n", index); };
  h.onPointerZoom = [](double zoom) { fmt::print("  onPointerZoom({:.4g})\n", zoom); };
}

// Replays a script into the world. It owns none of the three objects it drives, so they must
// outlive it.
class Script {
 public:
  Script(World& world, Controls& controls, ScriptMenu& menu) : world_(world), controls_(controls), menu_(menu) {}

  // The count includes blank and comment lines, so the number in an error matches the file. The
  // first unreadable line throws, after the lines before it have taken effect.
  void run(std::istream& in) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      std::istringstream words(line);
      std::string command;
      if (!(words >> command)) continue;
      fmt::print("> {}\n", line);
      if (!apply(command, words)) throw std::runtime_error(fmt::format("script line {}: can't read \"{}\"", number, line));
    }
  }

 private:
  // Returns false for an unknown command or a missing or malformed operand, which run() turns into
  // the error; words left over after the operands are ignored.
  bool apply(const std::string& command, std::istringstream& words) {
    static const std::map<std::string, int> pointerEvents = {
        {"down", LocalEvent::Name::PointerDown}, {"drag", LocalEvent::Name::PointerDrag}, {"up", LocalEvent::Name::PointerUp}};
    if (auto it = pointerEvents.find(command); it != pointerEvents.end()) {
      int index;
      Vec2 at;
      if (!(words >> index >> at.x >> at.y)) return false;
      return report(pointer(it->second, index, at));
    }
    if (command == "cancel") {
      int index;
      return words >> index && report(world_.announce(LocalEvent::Name::PointerCancel, {Value(index)}));
    }
    if (command == "move") {
      Vec2 d;
      if (!(words >> d.x >> d.y)) return false;
      world_.input().pointerMove({0.5, 0.5}, d);
      return true;
    }
    if (command == "wheel") {
      double d;
      if (!(words >> d)) return false;
      world_.input().pointerWheel(d);
      return true;
    }
    if (command == "key" || command == "keyup") {
      std::string name;
      if (!(words >> name)) return false;
      auto code = InputCodes::code(name);
      if (!code) return false;
      world_.input().key("", *code, 0, command == "key");
      return true;
    }
    if (command == "wait") {
      double seconds;
      if (!(words >> seconds)) return false;
      // Steps whole frames until the time is covered: 0.5 gives 30 steps, 0.02 gives 2. The 1e-9
      // keeps rounding in the summed t from adding a frame when the time is an exact multiple.
      for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) world_.step(1.0 / 60);
      return true;
    }
    // A failed read leaves arg empty, which suits the commands without an operand and makes a bare
    // "menu" fail.
    std::string arg;
    words >> arg;
    if (command == "show") world_.pointer().show();
    else if (command == "hide") world_.pointer().hide();
    else if (command == "menu" && (arg == "on" || arg == "off")) menu_.setActive(arg == "on");
    else if (command == "turnoff") controls_.turnOff();
    else if (command == "turnon") controls_.turnOn();
    else return false;
    return true;
  }

  // Announces a pointer event at a screen point. The delta is measured in points from the last
  // point of the same index, while the position becomes a fraction: on the default screen, "down 0
  // 100 100" then "drag 0 203 90" gives delta (103, -10) and position (0.25, 0.24). A press, or an
  // index not seen before, gets a zero delta.
  bool pointer(int name, int index, const Vec2& at) {
    const bool press = name == LocalEvent::Name::PointerDown;
    const Vec2 delta = !press && last_.count(index) ? at - last_[index] : Vec2();
    last_[index] = at;
    const Vec2 s = world_.screen().size();
    auto e = std::make_shared<PointerInput>(world_, Vec2(at.x / s.x, at.y / s.y), delta, name != LocalEvent::Name::PointerUp, index);
    return world_.announce(name, {Value(e)});
  }

  // A capture doesn't decide whether the line was read, so this returns true either way.
  static bool report(bool captured) {
    if (captured) fmt::print("  (captured)\n");
    return true;
  }

  World& world_;
  Controls& controls_;
  ScriptMenu& menu_;
  // Last point of each index, in screen points. Entries stay after an up or a cancel, so pointer()
  // has to test for a press.
  std::map<int, Vec2> last_;
};

}  // namespace

int runControls(const Args& args) {
  Vec2 screen(812, 375);
  bool computer = false;
  std::string png, script;
  double scale = 2;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    // The next argument is consumed only once both numbers are read; "812" alone falls through to
    // the usage text.
    if (a == "--screen" && more && std::sscanf(args[i + 1].c_str(), "%lfx%lf", &screen.x, &screen.y) == 2) {
      ++i;
    } else if (a == "--computer") {
      computer = true;
    } else if (a == "--png" && more) {
      png = args[++i];
    } else if (a == "--scale" && more) {
      scale = std::atof(args[++i].c_str());
    } else if (a == "--script" && more) {
      script = args[++i];
    } else {
      fmt::print(stderr, "usage: play controls [--screen WxH] [--computer] [--png FILE [--scale N]] [--script FILE]\n");
      return a == "--help" ? 0 : 2;
    }
  }
  // Written as a negation so that a NaN, which sscanf accepts, is refused too; Script::pointer()
  // divides by these sizes.
  if (!(screen.x > 0 && screen.y > 0)) throw std::runtime_error("the screen needs a width and a height above 0");
  Platform platform;
  // Set before the world is made, so a module that asks about the device while loading gets the
  // chosen kind.
  platform.deviceBridge().setHost(std::make_shared<Device>(!computer));
  ScriptMenu menu;  // outlives the world that links to it
  World world(platform);
  world.screen().setSize(screen.x, screen.y);
  Renderer* renderer = nullptr;
  // The font metric is in place before Controls is loaded, so text measured from then on uses the
  // renderer's font.
  if (!png.empty()) {
    renderer = &world.require<Renderer>();
    world.text().metric = renderer->fontMetric();
  }
  world.require<MenuLink>().setLoader([&menu](World& w) { w.require<MenuLink>().registerMenu(&menu); });
  auto& controls = world.require<Controls>();
  world.pointer().hide();  // the UI kit shows it when it loads
  printHooks(world);
  controls.setButtonIcon("action1", Value("⬆️"));
  if (!script.empty()) {
    std::ifstream in(script);
    if (!in) throw std::runtime_error("can't read " + script);
    Script(world, controls, menu).run(in);
  }
  // Printed once the script has ended, so these lines follow the hook output instead of mixing
  // with it.
  for (const auto& line : world.console().lines()) fmt::print("{}\n", line);
  if (renderer) {
    for (int i = 0; i < 30; ++i) world.step(1.0 / 60);  // easings settle
    // A scale of zero or less, which includes the 0 that atof makes of plain words, falls back to
    // 2.
    writePngFile(png, renderer->renderFrame(scale > 0 ? scale : 2));
    fmt::print("wrote {}\n", png);
  }
  return 0;
}

}  // namespace oblar::sandbox
