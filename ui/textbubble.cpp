#include "ui/textbubble.hpp"

#include <utility>

namespace oblar::textbubble {

void Timeout::restart(Timers& timers, std::optional<double> duration, std::function<void()> onExpire) {
  cancel();
  if (!duration || !(*duration > 0)) return;
  timer_ = timers.after(*duration, [this, fn = std::move(onExpire)] {
    timer_ = {};
    if (fn) fn();
  });
}

void Timeout::cancel() {
  timer_.cancel();
  timer_ = {};
}

}  // namespace oblar::textbubble
