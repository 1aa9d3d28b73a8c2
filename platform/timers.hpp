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
//
// The timers wait in a binary heap ordered by (due time, creation number): a frame costs
// O((f + 1) log n) for f firings among n timers. Cancelled timers leave the heap when they come
// due, or earlier when they make up half of it.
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
  // The heap's order: the earliest due (then the first made) on top.
  static bool later(const Entry& a, const Entry& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
  TimerHandle add(double seconds, double interval, std::function<void()> fn);
  void push(Entry entry);
  Entry pop();
  void dropCancelled();

  Console& console_;
  double now_ = 0;
  std::uint64_t nextSeq_ = 0;
  std::vector<Entry> heap_;
  std::size_t compactAt_ = 64;
};

}  // namespace oblar
