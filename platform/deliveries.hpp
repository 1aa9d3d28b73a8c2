// Work that a service finished and hands to its world's next frame (item loads, picked files,
// network messages).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace oblar {

class World;

class DeliveryQueue {
 public:
  using Poster = std::function<void(std::function<void()>)>;

  explicit DeliveryQueue(World& world);
  ~DeliveryQueue();
  DeliveryQueue(const DeliveryQueue&) = delete;
  DeliveryQueue& operator=(const DeliveryQueue&) = delete;

  // Runs `fn` on the next frame; a failure is printed on the console as "❌ <error>".
  void post(std::function<void()> fn);
  // A poster for late answers: after the queue is gone it drops what it is given.
  Poster poster() const;

 private:
  using Queue = std::vector<std::function<void()>>;
  void deliver();

  World& world_;
  std::shared_ptr<Queue> ready_;
  std::size_t poller_ = 0;
};

}  // namespace oblar
