#include "platform/timers.hpp"

#include <algorithm>

#include "platform/script.hpp"

namespace oblar {

void TimerHandle::cancel() {
  if (state_) state_->cancelled = true;
}

bool TimerHandle::isActive() const { return state_ && !state_->cancelled && !state_->done; }

TimerHandle Timers::after(double seconds, std::function<void()> fn) { return add(seconds, 0, std::move(fn)); }

TimerHandle Timers::every(double seconds, std::function<void()> fn) {
  // A zero or negative interval still fires once a frame, never in a loop.
  return add(seconds, seconds > 0 ? seconds : 1e-9, std::move(fn));
}

TimerHandle Timers::add(double seconds, double interval, std::function<void()> fn) {
  auto state = std::make_shared<TimerHandle::State>();
  entries_.push_back({now_ + std::max(0.0, seconds), nextSeq_++, interval, std::move(fn), state});
  return TimerHandle(state);
}

std::size_t Timers::pending() const {
  return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.state->cancelled; });
}

void Timers::advanceTo(double time) {
  now_ = std::max(now_, time);
  const std::uint64_t frameStart = nextSeq_;
  std::vector<std::uint64_t> firedRepeating;
  for (;;) {
    std::erase_if(entries_, [](const Entry& e) { return e.state->cancelled; });
    // The earliest due entry; timers made during this frame wait for the next one.
    auto it = entries_.end();
    for (auto e = entries_.begin(); e != entries_.end(); ++e) {
      if (e->due > now_ || e->seq >= frameStart) continue;
      if (std::find(firedRepeating.begin(), firedRepeating.end(), e->seq) != firedRepeating.end()) continue;
      if (it == entries_.end() || e->due < it->due || (e->due == it->due && e->seq < it->seq)) it = e;
    }
    if (it == entries_.end()) break;
    Entry entry = std::move(*it);
    entries_.erase(it);
    if (entry.interval > 0) {
      // Reschedule first, so the callback may cancel its own timer. It keeps its place among
      // equals and waits for the next frame.
      Entry next{entry.due + entry.interval, entry.seq, entry.interval, entry.fn, entry.state};
      firedRepeating.push_back(entry.seq);
      if (next.due <= now_) next.due = now_ + entry.interval;
      entries_.push_back(std::move(next));
    } else {
      entry.state->done = true;
    }
    if (auto err = ScriptLimiter::run(entry.fn)) console_.print("❌ " + *err);
  }
}

}  // namespace oblar
