// A world with `multi` loaded, a network link that records what is sent, and helpers that
// deliver messages from remote players as the network would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "play/multi.hpp"
#include "platform/network.hpp"
#include "platform/world.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::testing {

struct SentEvent {
  Recipients to;
  EventFields fields;
};

class RecordingLink final : public NetworkLink {
 public:
  void send(const Recipients& to, const EventFields& fields) override { sent.push_back({to, fields}); }
  void close() override {}
  std::vector<SentEvent> sent;
};

struct MultiFixture : WorldFixture {
  Network& network = world.require<Network>();
  std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>();
  Multi& multi = world.require<Multi>();

  MultiFixture() { network.attach(link); }

  // A remote player, as the network announces it.
  PlayerObjectPtr arrive(int id) { return world.require<Players>().arrive({id, "peer" + std::to_string(id), "u", false}); }

  // A message from a remote player, delivered on a frame of dt seconds.
  void deliver(int from, EventFields fields, double dt = 0) {
    network.receive({NetworkMessage::Kind::Event, {from, "peer", "u", false}, std::move(fields)});
    world.step(dt);
  }

  // One frame at the wall-clock time t (ms after the fixture's start).
  void frameAt(std::int64_t t, double dt = 0.016) {
    wallClock->set(kStart + t);
    world.step(dt);
  }

  std::vector<SentEvent> takeSent() { return std::exchange(link->sent, {}); }

  static constexpr std::int64_t kStart = 1'700'000'000'000;
};

inline EventFields syncMessage(const std::string& name, EventFields extra = {}) {
  EventFields f{{"mt", true}, {"a", 1}, {"on", name}};
  for (auto& [k, v] : extra) f[k] = v;
  return f;
}

}  // namespace oblar::testing
