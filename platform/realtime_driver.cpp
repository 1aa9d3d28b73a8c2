/*
 * Steps a world by the real time since its previous frame, then sleeps until the next is due.
 */
#include "platform/realtime_driver.hpp"

#include <chrono>
#include <thread>

#include "platform/world.hpp"

namespace oblar {

long RealTimeDriver::run(double maxSeconds, const std::function<bool()>& stop) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto frame = std::chrono::duration<double>(1.0 / fps_);
  // Makes the first step's time close to zero.
  auto last = start;
  long frames = 0;
  for (;;) {
    auto now = clock::now();
    world_.step(std::chrono::duration<double>(now - last).count());
    last = now;
    ++frames;
    if (stop && stop()) break;
    if (maxSeconds >= 0 && std::chrono::duration<double>(clock::now() - start).count() >= maxSeconds) break;
    // Counted from the frame's start, so a frame that overran doesn't sleep.
    std::this_thread::sleep_until(now + std::chrono::duration_cast<clock::duration>(frame));
  }
  return frames;
}

}  // namespace oblar
