// The world clock and its one-shot and repeating timers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace oblar {

class Console;

// A handle on a scheduled timer; cancelling guarantees the callback is not called again.
// A default-constructed handle refers to no timer.
class TimerHandle {
 public:
  TimerHandle() = default;
  void cancel();
  // True while the timer may still fire.
  bool isActive() const;

 private:
  friend class Timers;
  struct State {
    bool cancelled = false;
    bool done = false;
  };
  explicit TimerHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

// Timers run on the world's clock, in due-time order (creation order among equals), when the
// frame reaches them. A repeating timer fires at most once a frame.
class Timers {
 public:
  explicit Timers(Console& console) : console_(console) {}

  double now() const { return now_; }
  TimerHandle after(double seconds, std::function<void()> fn);
  TimerHandle every(double seconds, std::function<void()> fn);
  std::size_t pending() const;

  // Advances the clock to `time` and fires what is due. A failing callback is reported on the
  // console and does not stop the others.
  void advanceTo(double time);

 private:
  struct Entry {
    double due;
    std::uint64_t seq;
    double interval;  // 0 for one-shot
    std::function<void()> fn;
    std::shared_ptr<TimerHandle::State> state;
  };
  TimerHandle add(double seconds, double interval, std::function<void()> fn);

  Console& console_;
  double now_ = 0;
  std::uint64_t nextSeq_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace oblar
