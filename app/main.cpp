// The oblar executable. The hub world is not built yet, so this runs a short headless demo of
// what stands: a world, its event bus and its frame loop driven from real time.
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/localevent.hpp"
#include "platform/realtime_driver.hpp"
#include "platform/world.hpp"

int main(int argc, char** argv) {
  double seconds = 1.0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--help") {
      std::cout << "usage: oblar [--seconds N]\n";
      return 0;
    }
  }
  std::cout << "oblar: headless demo (the hub world is not built yet)\n";
  oblar::Platform platform;
  oblar::World world(platform);
  world.console().setEcho(true);
  auto& bus = world.require<oblar::LocalEvent>();
  long ticks = 0;
  double elapsed = 0;
  bus.Listen(oblar::LocalEvent::Name::Tick, [&](const oblar::Args& args) {
    ++ticks;
    elapsed += args.empty() ? 0 : args[0].asNumber().value_or(0);
  });
  world.timers().every(0.25, [&] { world.console().print("timer at " + std::to_string(world.time())); });
  oblar::RealTimeDriver driver(world);
  driver.run(seconds);
  std::cout << "frames: " << ticks << ", world time: " << elapsed << " s\n";
  return 0;
}
