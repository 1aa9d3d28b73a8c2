// An event sink that records what the engine layer announces, for tests without the bus.
#pragma once

#include <vector>

#include "platform/event_sink.hpp"
#include "platform/world.hpp"

namespace oblar::testing {

class RecordingSink : public EventSink {
 public:
  struct Sent {
    EventName name;
    Args args;
  };
  explicit RecordingSink(World& world) : world_(world) { world.setEventSink(this); }
  ~RecordingSink() override { world_.setEventSink(nullptr); }

  bool sendEvent(const EventName& name, const SystemAccess*, Args args) override {
    sent.push_back({name, std::move(args)});
    return false;
  }
  // The sends of one name, in order.
  std::vector<Args> of(const EventName& name) const {
    std::vector<Args> out;
    for (const auto& s : sent) {
      if (s.name == name) out.push_back(s.args);
    }
    return out;
  }

  std::vector<Sent> sent;

 private:
  World& world_;
};

}  // namespace oblar::testing
