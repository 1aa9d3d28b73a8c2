// The app's window: `oblar` shows its worlds in a desktop window when a display is available,
// and runs headless otherwise or with --headless.
#pragma once

#include <functional>
#include <memory>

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

}  // namespace oblar::app
