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
  push({now_ + std::max(0.0, seconds), nextSeq_++, interval, std::move(fn), state});
  if (heap_.size() >= compactAt_) dropCancelled();
  return TimerHandle(state);
}

void Timers::push(Entry entry) {
  heap_.push_back(std::move(entry));
  std::push_heap(heap_.begin(), heap_.end(), later);
}

Timers::Entry Timers::pop() {
  std::pop_heap(heap_.begin(), heap_.end(), later);
  Entry entry = std::move(heap_.back());
  heap_.pop_back();
  return entry;
}

void Timers::dropCancelled() {
  std::erase_if(heap_, [](const Entry& e) { return e.state->cancelled; });
  std::make_heap(heap_.begin(), heap_.end(), later);
  compactAt_ = std::max<std::size_t>(64, 2 * heap_.size());
}

std::size_t Timers::pending() const {
  return std::count_if(heap_.begin(), heap_.end(), [](const Entry& e) { return !e.state->cancelled; });
}

void Timers::advanceTo(double time) {
  now_ = std::max(now_, time);
  const std::uint64_t frameStart = nextSeq_;
  // Timers made during this frame and repeating timers that fired wait for the next one.
  std::vector<Entry> waiting;
  while (!heap_.empty() && heap_.front().due <= now_) {
    Entry entry = pop();
    if (entry.state->cancelled) continue;
    if (entry.seq >= frameStart) {
      waiting.push_back(std::move(entry));
      continue;
    }
    if (entry.interval > 0) {
      // Reschedule first, so the callback may cancel its own timer. It keeps its place among
      // equals.
      Entry next{entry.due + entry.interval, entry.seq, entry.interval, entry.fn, entry.state};
      if (next.due <= now_) next.due = now_ + entry.interval;
      waiting.push_back(std::move(next));
    } else {
      entry.state->done = true;
    }
    if (auto err = ScriptLimiter::run(entry.fn)) console_.print("❌ " + *err);
  }
  for (auto& entry : waiting) push(std::move(entry));
}

}  // namespace oblar
