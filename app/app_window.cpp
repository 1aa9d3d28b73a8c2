#include "app/app_window.hpp"

#include <iostream>

#include "platform/realtime_driver.hpp"
#include "platform/renderer.hpp"
#include "platform/text_label.hpp"
#include "platform/world.hpp"

namespace oblar::app {

std::unique_ptr<window::WindowHost> openWindow(World& world, bool headless, bool stats) {
  if (headless) return nullptr;
  window::WindowOptions options;
  if (stats) options.statsLine = [](const std::string& line) { std::cout << line << std::endl; };
  std::string why;
  std::unique_ptr<window::WindowHost> host;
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
  if (host) return host->closed() ? 0 : host->run(world.require<Renderer>(), seconds, stop);
  return RealTimeDriver(world).run(seconds, stop);
}

}  // namespace oblar::app
