/*
 * Keeps functions until the world's poller runs them. Posters hold the queue weakly, so a late
 * answer cannot keep it alive.
 */
#include "platform/deliveries.hpp"

#include <utility>

#include "platform/script.hpp"
#include "platform/world.hpp"

namespace oblar {

DeliveryQueue::DeliveryQueue(World& world) : world_(world), ready_(std::make_shared<Queue>()) {
  poller_ = world_.addPoller([this] { deliver(); });
}

DeliveryQueue::~DeliveryQueue() { world_.removePoller(poller_); }

void DeliveryQueue::post(std::function<void()> fn) { ready_->push_back(std::move(fn)); }

DeliveryQueue::Poster DeliveryQueue::poster() const {
  return [weak = std::weak_ptr<Queue>(ready_)](std::function<void()> fn) {
    if (auto q = weak.lock()) q->push_back(std::move(fn));
  };
}

void DeliveryQueue::deliver() {
  // What arrives while delivering waits for the next frame.
  auto ready = std::exchange(*ready_, {});
  for (auto& fn : ready) {
    // Each function runs under its own limiter call, so an error returned by one is printed and
    // the rest still run.
    if (auto error = ScriptLimiter::run(fn)) world_.console().print("❌ " + *error);
  }
}

}  // namespace oblar
