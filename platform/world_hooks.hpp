// The hook slots of a world script.
#pragma once

#include <functional>

namespace oblar {

struct WorldHooks {
  std::function<void()> onStart;
  std::function<void(double dt)> onTick;
};

}  // namespace oblar
