/*
 * Carries events and player arrivals and departures between worlds. send() deep-copies the fields
 * and hands them to the attached link; incoming messages enter through receive(), wait in the
 * inbox and are then delivered to the player list or announced as an event. LoopbackNetwork joins
 * worlds directly: its hub keeps one endpoint per world and passes each message to the receivers'
 * networks. Links hold the hub weakly, so either side may go first.
 */
#include "platform/network.hpp"

#include <algorithm>
#include <utility>

#include "platform/script.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

constexpr int kDidReceiveEvent = 35;

}  // namespace

// --- WorldEvent -------------------------------------------------------------------------

Value WorldEvent::get(std::string_view key) const {
  // The sender is answered from its own member, never from the fields.
  if (isSenderKey(key)) return sender_ ? Value(sender_) : Value();
  auto it = fields_.find(key);
  return it == fields_.end() ? Value() : it->second;
}

void WorldEvent::set(std::string key, Value value) {
  if (isSenderKey(key)) throw ScriptError("WorldEvent." + key + " is read-only");
  // Nil removes the field, which then reads as nil just as one never set does.
  if (value.isNil()) {
    fields_.erase(key);
  } else {
    fields_.insert_or_assign(std::move(key), std::move(value));
  }
}

std::optional<Value> WorldEvent::getField(std::string_view name) const { return get(name); }

bool WorldEvent::setField(std::string_view name, const Value& value) {
  // Reports refusal by returning false, where set() would throw.
  if (isSenderKey(name)) return false;
  set(std::string(name), value);
  return true;
}

// --- Recipients -------------------------------------------------------------------------

Recipients::Recipients(const PlayerObjectPtr& player) : kind_(Kind::Listed) {
  // A null player leaves an empty list, which reaches nobody rather than everybody.
  if (player) ids_.push_back(player->id());
}

Recipients::Recipients(const std::vector<PlayerObjectPtr>& players) : kind_(Kind::Listed) {
  for (const auto& p : players) {
    if (p) ids_.push_back(p->id());
  }
}

bool Recipients::includes(int id) const {
  // Kinds other than Listed include every id; leaving out the sender is up to the link, as the
  // loopback hub does.
  return kind_ != Kind::Listed || std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

// --- Network ----------------------------------------------------------------------------

Network::Network(World& world) : world_(world), inbox_(world) {}

Network::~Network() { detach(); }

void Network::attach(std::shared_ptr<NetworkLink> link) {
  if (link_) throw ScriptError("Network: this world is already connected");
  link_ = std::move(link);
}

void Network::detach() {
  // Emptied before closing, so a detach() reached from within close() finds nothing left to do.
  if (auto link = std::exchange(link_, nullptr)) link->close();
}

// Copies lists and maps all the way down so that sender and receiver share none. A container
// holding itself has no end to copy, so it runs into the depth limit and raises an error.
Value Network::copyValue(const Value& v, int depth) {
  if (depth > kMaxDepth) throw ScriptError("WorldEvent: value nested too deeply");
  switch (v.kind()) {
    case Value::Kind::List: {
      std::vector<Value> items;
      for (const auto& item : v.asList()->items) items.push_back(copyValue(item, depth + 1));
      return Value::list(std::move(items));
    }
    case Value::Kind::Map: {
      auto copy = Value::map();
      for (const auto& [k, item] : v.asMap()->fields) copy.asMap()->set(k, copyValue(item, depth + 1));
      return copy;
    }
    case Value::Kind::Function:
    case Value::Kind::Object:
      throw ScriptError("WorldEvent: a value of type " + v.kindName() + " can't be sent");
    default:
      return v;
  }
}

EventFields Network::copyFields(const EventFields& fields) {
  EventFields out;
  for (const auto& [k, v] : fields) {
    // A field under the sender key is left out: the sender is set by deliverEvent(), not by the
    // payload.
    if (!WorldEvent::isSenderKey(k)) out.emplace(k, copyValue(v, 1));
  }
  return out;
}

void Network::send(const WorldEvent& event, const Recipients& to) { send(event.fields(), to); }

void Network::send(const EventFields& fields, const Recipients& to) {
  // Copied before the link is checked, so a value that cannot be sent raises an error even when
  // the world is not connected.
  auto copy = copyFields(fields);
  if (link_) link_->send(to, copy);
}

void Network::receive(NetworkMessage message) {
  // Queued rather than handled at once, so the sender's call does not run the receiving world's
  // handlers from here.
  inbox_.post([this, m = std::move(message)] { deliver(m); });
}

void Network::deliver(const NetworkMessage& m) {
  auto& players = world_.require<Players>();
  switch (m.kind) {
    case NetworkMessage::Kind::Arrival: players.arrive(m.player); break;
    case NetworkMessage::Kind::Departure: players.depart(m.player.id); break;
    case NetworkMessage::Kind::Event: deliverEvent(m); break;
  }
}

void Network::deliverEvent(const NetworkMessage& m) {
  // The sender is the player the connection names; an event from nobody listed is dropped.
  auto sender = world_.require<Players>().playerList().find(m.player.id);
  if (!sender) return;
  auto event = WorldEvent::create();
  // Written to the members directly because set() refuses the sender key.
  event->fields_ = copyFields(m.fields);
  event->sender_ = sender;
  world_.announce(kDidReceiveEvent, {Value(event)});
}

// --- LoopbackNetwork --------------------------------------------------------------------

struct LoopbackNetwork::Hub : std::enable_shared_from_this<Hub> {
  struct Endpoint {
    // Not owned. A Network detaches in its destructor, which removes its endpoint here, so the
    // pointer does not dangle.
    Network* network;
    PlayerInfo player;  // as the other worlds see it
  };
  std::vector<Endpoint> endpoints;
  // Ids are not reused: if 0 and 1 have joined and 0 leaves, the next player is 2.
  int nextID = 0;

  // The pointer is good only until the endpoint list changes.
  Endpoint* find(int id) {
    auto it = std::find_if(endpoints.begin(), endpoints.end(), [id](const auto& e) { return e.player.id == id; });
    return it == endpoints.end() ? nullptr : &*it;
  }

  void send(int from, const Recipients& to, const EventFields& fields) {
    auto* source = find(from);
    if (!source) return;
    for (auto& e : endpoints) {
      // The sender gets no copy, even when the recipients name it.
      if (e.player.id == from || !to.includes(e.player.id)) continue;
      // One copy for each receiver keeps their lists and maps apart.
      e.network->receive({NetworkMessage::Kind::Event, source->player, Network::copyFields(fields)});
    }
  }

  void remove(int id) {
    auto* gone = find(id);
    if (!gone) return;
    // Copied first, since erasing the endpoint invalidates `gone`. The world that left is off the
    // list by then and gets no departure message.
    PlayerInfo player = gone->player;
    std::erase_if(endpoints, [id](const auto& e) { return e.player.id == id; });
    for (auto& e : endpoints) e.network->receive({NetworkMessage::Kind::Departure, player, {}});
  }
};

namespace {

class LoopbackLink final : public NetworkLink {
 public:
  LoopbackLink(std::weak_ptr<LoopbackNetwork::Hub> hub, int id) : hub_(std::move(hub)), id_(id) {}
  void send(const Recipients& to, const EventFields& fields) override {
    if (auto hub = hub_.lock()) hub->send(id_, to, fields);
  }
  void close() override {
    // The hub pointer is cleared on the first close, so later sends and closes do nothing.
    if (auto hub = std::exchange(hub_, {}).lock()) hub->remove(id_);
  }

 private:
  std::weak_ptr<LoopbackNetwork::Hub> hub_;
  int id_;
};

}  // namespace

LoopbackNetwork::LoopbackNetwork() : hub_(std::make_shared<Hub>()) {}

LoopbackNetwork::~LoopbackNetwork() {
  // Worlds that outlive the network lose their connection.
  auto endpoints = hub_->endpoints;
  // Loops over a copy because each detach() removes its endpoint from the hub's own list.
  for (auto& e : endpoints) e.network->detach();
}

int LoopbackNetwork::join(World& world, std::string username, std::string userID) {
  auto& network = world.require<Network>();
  // Checked before an id is taken, so a refused join uses none up.
  if (network.connected()) throw ScriptError("LoopbackNetwork: this world is already connected");
  PlayerInfo player{hub_->nextID++, std::move(username), std::move(userID), false};
  network.attach(std::make_shared<LoopbackLink>(hub_, player.id));

  // Only the joining world sees its player marked as local; the other worlds get the unmarked one.
  PlayerInfo local = player;
  local.isLocal = true;
  network.receive({NetworkMessage::Kind::Arrival, local, {}});
  // The newcomer is not listed yet, so it is not announced twice. With 0 and 1 present, player 2
  // hears of 2, 0 and 1, and each of them hears of 2.
  for (auto& e : hub_->endpoints) {
    network.receive({NetworkMessage::Kind::Arrival, e.player, {}});
    e.network->receive({NetworkMessage::Kind::Arrival, player, {}});
  }
  hub_->endpoints.push_back({&network, player});
  return player.id;
}

void LoopbackNetwork::leave(World& world) {
  if (auto* network = world.loaded<Network>()) network->detach();
}

}  // namespace oblar
