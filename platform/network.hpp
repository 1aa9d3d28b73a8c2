// World events between the players of a world, and the loopback network that joins several
// worlds of one process.
//
// A world event carries free keys and, once received, its sender. The sender is the player
// whose connection the event came in on: the network sets it, and a "Sender" or "sender" key
// in the payload is dropped, never believed. Payload values are copied when sent (data only:
// no functions or objects, nested at most kMaxDepth deep), so a sender cannot change what was
// delivered. Received events are announced as DidReceiveEvent on the receiver's next frame; a
// sender does not receive its own events.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/deliveries.hpp"
#include "platform/field_access.hpp"
#include "platform/players.hpp"
#include "platform/value.hpp"

namespace oblar {

class World;

using EventFields = std::map<std::string, Value, std::less<>>;

class WorldEvent : public Object, public FieldAccess {
 public:
  static std::shared_ptr<WorldEvent> create() { return std::make_shared<WorldEvent>(); }
  std::string_view typeName() const override { return "Event"; }

  // A free key; "Sender" and "sender" read the sender.
  Value get(std::string_view key) const;
  // Raises a ScriptError for "Sender" and "sender", which only the network sets.
  void set(std::string key, Value value);
  const EventFields& fields() const { return fields_; }
  // The player it came from; null on an event built here.
  const PlayerObjectPtr& sender() const { return sender_; }

  std::optional<Value> getField(std::string_view name) const override;
  bool setField(std::string_view name, const Value& value) override;

  static bool isSenderKey(std::string_view key) { return key == "Sender" || key == "sender"; }

 private:
  friend class Network;
  EventFields fields_;
  PlayerObjectPtr sender_;
};

using WorldEventPtr = std::shared_ptr<WorldEvent>;

// Who an event goes to: every player, the other players, or the players listed.
class Recipients {
 public:
  enum class Kind { All, Others, Listed };
  Recipients(const PlayerList&) : kind_(Kind::All) {}
  Recipients(const OtherPlayerList&) : kind_(Kind::Others) {}
  Recipients(const PlayerObjectPtr& player);
  Recipients(const std::vector<PlayerObjectPtr>& players);
  static Recipients all() { return Recipients(Kind::All); }
  static Recipients others() { return Recipients(Kind::Others); }

  Kind kind() const { return kind_; }
  const std::vector<int>& ids() const { return ids_; }
  bool includes(int id) const;

 private:
  explicit Recipients(Kind k) : kind_(k) {}
  Kind kind_;
  std::vector<int> ids_;
};

// What the network hands a world: arrivals, departures and events, in order.
struct NetworkMessage {
  enum class Kind { Arrival, Departure, Event };
  Kind kind = Kind::Event;
  PlayerInfo player;  // the arriving or departing player, or the sender of an event
  EventFields fields;
};

// A world's connection, as the transport offers it.
class NetworkLink {
 public:
  virtual ~NetworkLink() = default;
  virtual void send(const Recipients& to, const EventFields& fields) = 0;
  virtual void close() = 0;
};

// The network module of a world: sends world events through its link, and delivers what
// comes in on the next frame (arrivals and departures to `Players`, events as DidReceiveEvent).
class Network {
 public:
  static constexpr std::string_view kName = "network";
  static constexpr int kMaxDepth = 16;

  explicit Network(World& world);
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  bool connected() const { return link_ != nullptr; }
  // Raises a ScriptError when a value cannot travel; without a connection nothing is sent.
  void send(const WorldEvent& event, const Recipients& to);
  void send(const EventFields& fields, const Recipients& to);

  // Transport side.
  void attach(std::shared_ptr<NetworkLink> link);
  void detach();
  void receive(NetworkMessage message);

  // A copy of a payload value that shares nothing with the original; raises a ScriptError
  // for a function, an object or a value nested more than kMaxDepth deep.
  static Value copyValue(const Value& v, int depth = 0);
  static EventFields copyFields(const EventFields& fields);

 private:
  void deliver(const NetworkMessage& m);
  void deliverEvent(const NetworkMessage& m);

  World& world_;
  std::shared_ptr<NetworkLink> link_;
  DeliveryQueue inbox_;
};

// Joins worlds of one process as the players of one shared world. Each world joins as a new
// player with its own ID; everything arrives on the receiving world's next frame.
class LoopbackNetwork {
 public:
  LoopbackNetwork();
  ~LoopbackNetwork();
  // Gives the player ID. Raises a ScriptError when the world is already connected.
  int join(World& world, std::string username, std::string userID);
  void leave(World& world);

  struct Hub;

 private:
  std::shared_ptr<Hub> hub_;
};

}  // namespace oblar
