// The window demo: the UI kit's frame (a title, a text input and a button) in a desktop window,
// driven by the real mouse and keyboard. It prints what happens, one line each, for people
// and for the window tests:
//   window: 1280x720 points at 1x         the window opened
//   layout: screen 1280x720 input 640,343 button 640,418   (centres, window points from the top left)
//   text: Obl                             the input's text changed
//   button says: hello, Oblar             the button was pressed and released
// Without a display (or with --headless) it lays the frame out once and exits.
// usage: window_demo [--headless] [--stats] [--size WxH] [--seconds N]
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "ui/uikit.hpp"
#include "ui/uitheme.hpp"
#include "window/window_host.hpp"

namespace {

using namespace oblar;

void say(const std::string& line) {
  fmt::print("{}\n", line);
  std::fflush(stdout);
}

struct Demo {
  std::shared_ptr<UINode> frame;
  std::shared_ptr<TextNode> title;
  std::shared_ptr<TextInputNode> input;
  std::shared_ptr<ButtonNode> button;
  bool laying = false;
};

// A node's centre in window points from the top left.
std::string centre(World& world, const UINode& node, const UINode& frame) {
  const double x = frame.pos().x + node.pos().x + node.Width() / 2;
  const double y = frame.pos().y + node.pos().y + node.Height() / 2;
  return fmt::format("{:.0f},{:.0f}", x, world.screen().height() - y);
}

// Centres the frame on the screen and stacks the title, the input and the button in it.
void layout(World& world, Demo& d, const Theme& theme) {
  if (d.laying) return;
  d.laying = true;
  const double pad = theme.padding;
  const Vec2 screen = world.screen().size();
  d.frame->setPos((screen.x - d.frame->Width()) / 2, (screen.y - d.frame->Height()) / 2);
  d.title->setPos(pad, d.frame->Height() - d.title->Height() - pad);
  d.input->setWidth(d.frame->Width() - 2 * pad);
  d.input->setPos(pad, d.title->pos().y - d.input->Height() - pad);
  d.button->setPos(pad, pad);
  d.laying = false;
  say(fmt::format("layout: screen {:g}x{:g} input {} button {}", screen.x, screen.y, centre(world, *d.input, *d.frame),
                  centre(world, *d.button, *d.frame)));
}

void build(World& world, Demo& d) {
  auto& ui = world.require<UIKit>().sharedUI();
  const Theme& theme = *world.require<UITheme>().current;
  d.frame = ui.createFrame(RgbaColor(30, 30, 30, 230));
  d.frame->setSize(Vec2(320, 200));
  d.title = ui.createText("UI kit in a window", theme.textColor, "big");
  d.title->setParent(d.frame);
  d.input = ui.createTextInput("", "your name");
  d.input->setParent(d.frame);
  d.button = ui.createButton("Say hello");
  d.button->setParent(d.frame);
  d.frame->parentDidResize = [&world, &d, &theme](UINode&) { layout(world, d, theme); };
  d.input->contentDidResize = [&world, &d, &theme](UINode&) { layout(world, d, theme); };
  d.input->onTextChange = [](UINode& input) { say("text: " + input.Text()); };
  d.button->setOnRelease([&d] { say("button says: hello, " + d.input->Text()); });
  layout(world, d, theme);
}

bool parseSize(const std::string& text, int& w, int& h) {
  return std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false;
  window::WindowOptions options;
  options.title = "Oblar window demo";
  double seconds = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--headless") {
      headless = true;
    } else if (arg == "--stats") {
      options.statsLine = say;
    } else if (arg == "--size" && i + 1 < argc && parseSize(argv[i + 1], options.width, options.height)) {
      ++i;
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      fmt::print(stderr, "usage: window_demo [--headless] [--stats] [--size WxH] [--seconds N]\n");
      return arg == "--help" ? 0 : 2;
    }
  }
  Platform platform;
  World world(platform);
  Renderer* renderer = nullptr;
  try {
    renderer = &world.require<Renderer>();
  } catch (const std::runtime_error& e) {
    fmt::print(stderr, "window_demo: {}\n", e.what());
    return 1;
  }
  world.text().metric = renderer->fontMetric();
  std::unique_ptr<window::WindowHost> host;
  if (!headless) {
    std::string why;
    host = window::WindowHost::open(world, options, &why);
    if (!host) fmt::print(stderr, "window_demo: no window ({}), running headless\n", why);
  }
  if (!host) world.screen().setSize(options.width, options.height);
  world.require<UIKit>(platform.systemAccess());
  Demo demo;
  build(world, demo);
  if (!host) {
    world.step(1.0 / 60);
    return 0;
  }
  say(fmt::format("window: {:g}x{:g} points at {:g}x", world.screen().width(), world.screen().height(),
                  host->pixelDensity()));
  host->run(*renderer, seconds);
  return 0;
}
