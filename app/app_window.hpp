// The app's window: `oblar` shows its worlds in a desktop window when a display is available,
// and runs headless otherwise or with --headless.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "window/window_host.hpp"

namespace oblar {
class World;
}

namespace oblar::app {

// Opens the window for the world unless `headless`. When none can open (no display, no video
// driver) it says so in one line on standard error and gives null: the app runs headless.
// With `stats` the window prints its frames per second once a second.
std::unique_ptr<window::WindowHost> openWindow(World& world, bool headless, bool stats);

// Runs real-time frames for `seconds` (negative: no limit) or until `stop` answers true: in
// the window while there is one (closing it ends the run), else headless.
long runFrames(World& world, window::WindowHost* host, double seconds, const std::function<bool()>& stop = {});

// With --trace the app prints, one line each, what a test driving the window needs to find its
// way: the screen shown and the centres of what can be pressed there, in window points from
// the top left. A line is printed once its content has held for `kSteadySeconds` and at least
// `kSteadyFrames` frames, so a sliding or growing screen is reported where it comes to rest:
//   screen: title 1280x720
//   screen: signup 1280x720 month 540,300 day 620,300 year 700,300 username 640,380 password 640,460 signup 640,540
//   choices: 540,340                   the first choice of the open list ("choices: none" when closed)
//   screen: hub 1280x720
//   topbar: username alice at 120,20 120x18   the top bar's username label: its centre and size
//   chat: alice: hello at 600,20 300x18       the top bar's newest chat line
class ScreenTrace {
 public:
  static constexpr double kSteadySeconds = 0.4;
  static constexpr int kSteadyFrames = 3;
  explicit ScreenTrace(std::function<void(const std::string&)> out) : out_(std::move(out)) {}
  // Looks at the world after a frame.
  void look(World& world);

 private:
  struct Line {
    std::string printed, seen;
    int frames = 0;
    std::chrono::steady_clock::time_point since;
  };
  void offer(Line& line, std::string text, std::chrono::steady_clock::time_point now);

  std::function<void(const std::string&)> out_;
  Line screen_, choices_, username_, chat_;
};

}  // namespace oblar::app
