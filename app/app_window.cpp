/*
 * Opens the desktop window, runs the frame loop in it or headless, and turns the current screen
 * into short trace lines. openWindow gives a host or null, and runFrames picks the loop by that
 * pointer, so the result can be passed straight on. ScreenTrace::look gathers up to four texts
 * from the world, built by the helpers in the unnamed namespace out of node positions and sizes.
 * offer then holds each text back until it has stayed unchanged; its state lives in the Line
 * members between calls, so look must run once per frame for the frame count to hold.
 */
#include "app/app_window.hpp"

#include <fmt/format.h>

#include <iostream>

#include "platform/realtime_driver.hpp"
#include "platform/renderer.hpp"
#include "platform/text_label.hpp"
#include "platform/accounts.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "shell/menu.hpp"
#include "shell/menu_startup.hpp"
#include "shell/signup.hpp"
#include "ui/uikit_combo_box.hpp"

namespace oblar::app {

std::unique_ptr<window::WindowHost> openWindow(World& world, bool headless, bool stats) {
  if (headless) return nullptr;
  window::WindowOptions options;
  if (stats) options.statsLine = [](const std::string& line) { std::cout << line << std::endl; };
  std::string why;
  std::unique_ptr<window::WindowHost> host;
  // A renderer that throws and a host that fails to open end alike: `host` stays null, `why` holds
  // the reason and the app goes on headless.
  try {
    // Labels measure with the fonts the window draws with.
    world.text().metric = world.require<Renderer>().fontMetric();
    host = window::WindowHost::open(world, options, &why);
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (!host) std::cerr << "oblar: no window (" << why << "), running headless\n";
  return host;
}

long runFrames(World& world, window::WindowHost* host, double seconds, const std::function<bool()>& stop) {
  // A window that is already closed gives 0 frames; it does not fall back to the headless driver.
  if (host) return host->closed() ? 0 : host->run(world.require<Renderer>(), seconds, stop);
  return RealTimeDriver(world).run(seconds, stop);
}

namespace {

// A node's origin on screen: its position and every ancestor's (Y up).
Vec2 origin(const UINode* node) {
  Vec2 at;
  // Positions are relative to the parent, so a node at (10, 5) in a parent at (100, 200) gives
  // (110, 205). A null node adds nothing.
  for (const UINode* n = node; n; n = n->parent().get()) at = at + Vec2(n->pos().x, n->pos().y);
  return at;
}

// A point of the screen (Y up) in window points from the top left.
std::string point(World& world, const Vec2& p) {
  // Flips Y: on a screen 720 high, a point at y 420 is printed as 300.
  return fmt::format("{:.0f},{:.0f}", p.x, world.screen().height() - p.y);
}

// `shift` is added on top of the sum over the node's own ancestors.
std::string centre(World& world, const UINode& node, Vec2 shift = {}) {
  return point(world, origin(&node) + shift + Vec2(node.Width() / 2, node.Height() / 2));
}

std::string screenSize(World& world) {
  return fmt::format("{:g}x{:g}", world.screen().width(), world.screen().height());
}

// Needs all six parts of the modal to exist, as each is dereferenced.
std::string signupLine(World& world, const SignupModal& modal) {
  const auto& P = modal.parts();
  return fmt::format("screen: signup {} month {} day {} year {} username {} password {} signup {}", screenSize(world),
                     centre(world, *P.month), centre(world, *P.day), centre(world, *P.year),
                     centre(world, *P.username), centre(world, *P.password), centre(world, *P.signUp));
}

// The first choice of an open birthday list; the list hangs beside its box, under the box's
// parent.
std::string choicesLine(World& world, const SignupModal& modal) {
  const auto& P = modal.parts();
  for (const auto& box : {P.month, P.day, P.year}) {
    auto selector = box->selector();
    if (!selector || selector->choiceButtons().empty()) continue;
    return "choices: " + centre(world, *selector->choiceButtons().front(), origin(box->parent().get()));
  }
  return "choices: none";
}

std::string labelLine(World& world, std::string_view what, const std::shared_ptr<TextNode>& label) {
  // The empty text tells offer that there is nothing to show.
  if (!label || label->Text().empty()) return {};
  return fmt::format("{} {} at {} {:.0f}x{:.0f}", what, label->Text(), centre(world, *label), label->Width(),
                     label->Height());
}

}  // namespace

// Both limits must be met. At 4 frames a second a new text is seen at 0, 0.25 and 0.5 s and
// printed on the third look; at 60 a second three frames pass quickly and the 0.4 s decide.
void ScreenTrace::offer(Line& line, std::string text, std::chrono::steady_clock::time_point now) {
  if (text != line.seen) {
    line.seen = std::move(text);
    line.frames = 0;
    line.since = now;
  }
  const std::chrono::duration<double> held = now - line.since;
  // The count goes up first, so each look counts even when nothing is printed. A text that gives
  // way briefly and comes back is not printed twice, because `printed` still holds it.
  if (++line.frames < kSteadyFrames || held.count() < kSteadySeconds || line.seen == line.printed) return;
  line.printed = line.seen;
  // A steady empty text is remembered but not written, so the same label prints again when it
  // returns later.
  if (!line.printed.empty()) out_(line.printed);
}

void ScreenTrace::look(World& world) {
  const auto now = std::chrono::steady_clock::now();
  auto* startup = world.loaded<MenuStartup>();
  auto* menu = world.loaded<MenuModule>();
  // A signup modal wins over the title screen, and the title screen over the hub. Either module
  // may be absent, hence the null tests.
  const auto modal = startup ? startup->signupModal() : nullptr;
  std::string screen = "screen: none " + screenSize(world);
  if (modal) {
    screen = signupLine(world, *modal);
  } else if (startup && startup->titleScreen()) {
    screen = "screen: title " + screenSize(world);
  } else if (menu && world.platform().accounts().isAuthenticated()) {
    screen = "screen: hub " + screenSize(world);
  }
  offer(screen_, std::move(screen), now);
  offer(choices_, modal ? choicesLine(world, *modal) : std::string(), now);
  const menu::TopBar* bar = menu ? &menu->topBar() : nullptr;
  offer(username_, bar ? labelLine(world, "topbar: username", bar->username) : std::string(), now);
  offer(chat_, bar && !bar->chatMessage.empty() ? labelLine(world, "chat:", bar->chatMessage.front()) : std::string(),
        now);
}

}  // namespace oblar::app
