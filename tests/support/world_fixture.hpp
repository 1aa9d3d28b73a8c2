// A fresh platform and world for each test, with a manual wall clock.
#pragma once

#include <memory>

#include "platform/platform.hpp"
#include "platform/world.hpp"

namespace oblar::testing {

struct WorldFixture {
  ManualWallClock* wallClock;
  Platform platform;
  World world;

  explicit WorldFixture(std::int64_t wallMs = 1'700'000'000'000)
      : wallClock(new ManualWallClock(wallMs)),
        platform(std::unique_ptr<WallClock>(wallClock)),
        world(platform) {}

  const SystemAccess& access() const { return platform.systemAccess(); }
  const std::vector<std::string>& lines() { return world.console().lines(); }
};

}  // namespace oblar::testing
