// An event sink that records what the engine layer announces, for tests below core/.
#pragma once

#include <vector>

#include "platform/event_sink.hpp"
#include "platform/world.hpp"

namespace oblar::testing {

struct RecordedEvent {
  EventName name;
  const SystemAccess* access;
  Args args;
};

class RecordingSink final : public EventSink {
 public:
  explicit RecordingSink(World& world) : world_(world) { world.setEventSink(this); }
  ~RecordingSink() override { world_.setEventSink(nullptr); }

  bool sendEvent(const EventName& name, const SystemAccess* access, Args args) override {
    events.push_back({name, access, std::move(args)});
    return false;
  }
  // The recorded events of one name.
  std::vector<RecordedEvent> named(const EventName& name) const {
    std::vector<RecordedEvent> out;
    for (const auto& e : events) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }

  // The arguments of each send of one name, in order.
  std::vector<Args> of(const EventName& name) const {
    std::vector<Args> out;
    for (const auto& e : events) {
      if (e.name == name) out.push_back(e.args);
    }
    return out;
  }

  std::vector<RecordedEvent> events;

 private:
  World& world_;
};

}  // namespace oblar::testing
