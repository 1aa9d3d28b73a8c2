// The text bubble: a screen-space label on a world object, optionally shown for a limited time.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/timers.hpp"
#include "platform/value.hpp"

namespace oblar::textbubble {

// A bubble's pending timeout: at most one world timer. Starting another one, cancelling or
// destroying the timeout means the earlier one never fires.
class Timeout : public Object {
 public:
  Timeout() = default;
  ~Timeout() override { cancel(); }
  Timeout(const Timeout&) = delete;
  Timeout& operator=(const Timeout&) = delete;
  std::string_view typeName() const override { return "TimerHandle"; }

  // Cancels the pending timer, then, for a duration above 0, starts one that calls onExpire
  // after that many seconds and is then forgotten.
  void restart(Timers& timers, std::optional<double> duration, std::function<void()> onExpire);
  void cancel();
  bool pending() const { return timer_.isActive(); }

 private:
  TimerHandle timer_;
};

}  // namespace oblar::textbubble
