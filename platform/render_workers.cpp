/*
 * Shares one piece of work between the calling thread and workers that sleep in serve. run
 * publishes a Piece from its own stack, wakes the workers, works too, then withdraws the piece and
 * waits for those who joined. Seats, active count and failure are shared under the mutex, while
 * the work itself runs unlocked.
 */
#include "platform/render_workers.hpp"

#include <algorithm>
#include <system_error>

namespace oblar {

RenderWorkers::RenderWorkers(int threads) : threads_(std::max(1, threads)) {}

RenderWorkers::~RenderWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void RenderWorkers::start() {
  while (static_cast<int>(workers_.size()) < threads_ - 1) {
    try {
      workers_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      break;  // fewer workers share the work
    }
  }
}

void RenderWorkers::guarded(Piece& piece, std::mutex& m) {
  try {
    (*piece.work)();
  } catch (...) {
    std::lock_guard lock(m);
    if (!piece.failure) piece.failure = std::current_exception();
  }
}

void RenderWorkers::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || (piece_ && piece_->seats > 0); });
    if (stopping_) return;
    Piece& piece = *piece_;
    // Taking the seat and counting as active happen under one lock, so run cannot see zero while a
    // worker is about to begin.
    --piece.seats;
    ++piece.active;
    lock.unlock();
    guarded(piece, mutex_);
    lock.lock();
    if (--piece.active == 0) done_.notify_all();
  }
}

void RenderWorkers::run(int threads, const std::function<void()>& work) {
  const int helpers = std::clamp(threads, 1, threads_) - 1;
  if (helpers == 0) {
    work();
    return;
  }
  Piece piece{&work, helpers, 0, nullptr};
  {
    std::lock_guard lock(mutex_);
    start();
    piece_ = &piece;
  }
  wake_.notify_all();
  guarded(piece, mutex_);
  std::unique_lock lock(mutex_);
  piece_ = nullptr;  // workers that wake from now on find nothing to join
  // The piece lives on this stack frame, so leaving earlier would strand active workers.
  done_.wait(lock, [&] { return piece.active == 0; });
  if (piece.failure) std::rethrow_exception(piece.failure);
}

}  // namespace oblar
