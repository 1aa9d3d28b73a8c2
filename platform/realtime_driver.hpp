// Drives a world's frames from real time, for the app. Tests step the world by hand instead.
#pragma once

#include <functional>

namespace oblar {

class World;

class RealTimeDriver {
 public:
  explicit RealTimeDriver(World& world, double framesPerSecond = 60) : world_(world), fps_(framesPerSecond) {}
  // Runs frames until `stop` answers true (checked after each frame) or `maxSeconds` of real
  // time have passed (a negative limit runs until stopped). Gives the number of frames run.
  long run(double maxSeconds, const std::function<bool()>& stop = {});

 private:
  World& world_;
  double fps_;
};

}  // namespace oblar
