// The renderer's worker threads. They sleep between frames; a piece of work runs on the
// calling thread and on the workers that wake in time to join it, and returns only when
// every thread that joined has finished, so nothing runs once it has returned.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace oblar {

class RenderWorkers {
 public:
  // Up to `threads` threads in all: the caller and threads - 1 workers, started when first needed.
  explicit RenderWorkers(int threads);
  ~RenderWorkers();
  RenderWorkers(const RenderWorkers&) = delete;
  RenderWorkers& operator=(const RenderWorkers&) = delete;

  int threads() const { return threads_; }
  // Runs `work` on the calling thread and on up to threads - 1 workers at once; each call of
  // `work` takes its share of the work itself (from a shared counter) until none is left.
  // The first exception any of them throws is thrown again here.
  void run(int threads, const std::function<void()>& work);

 private:
  struct Piece {
    const std::function<void()>* work;
    int seats;  // workers that may still join
    int active = 0;
    std::exception_ptr failure;
  };
  void start();
  void serve();
  static void guarded(Piece& piece, std::mutex& m);

  int threads_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Piece* piece_ = nullptr;  // the work open to join, under mutex_
  bool stopping_ = false;
};

}  // namespace oblar
