/*
 * Checks how players arrive, leave and exchange events, first in one world and then between
 * several worlds joined in one process. Players builds the player object, loads its avatar,
 * announces it on the bus and then calls the world hook. Between worlds, joins, departures and
 * sent events wait in the receiving world until its next step, so the tests join, step every
 * world, send, and step the receivers before looking. A RecordingSink per world keeps what was
 * announced.
 */
#include "platform/network.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "platform/players.hpp"
#include "platform/script.hpp"
#include "tests/support/recording_sink.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

// One world of the loopback network, with its recorded announcements.
struct Peer {
  // The fixture must stay the first member: the sink and both references are initialised from its
  // world, and reverse destruction takes the sink down while that world still exists.
  testing::WorldFixture f;
  testing::RecordingSink sink{f.world};
  Players& players = f.world.require<Players>();
  Network& network = f.world.require<Network>();

  // Rebuilds the list from everything recorded so far, so a second call in a test also returns the
  // earlier events.
  std::vector<WorldEventPtr> received() const {
    std::vector<WorldEventPtr> out;
    for (const auto& args : sink.of(35)) out.push_back(args.at(0).asObjectOf<WorldEvent>());
    return out;
  }
  void step() { f.world.step(0.016); }
};

TEST(PlayersTest, ArrivalLoadsTheAvatarBeforeItIsAnnounced) {
  testing::WorldFixture f;
  testing::RecordingSink sink(f.world);
  auto& players = f.world.require<Players>();
  // Holds how many events had been sent when each avatar was loaded. The expected {0, 1} means
  // that the second load saw only the first player's announcement, not its own.
  std::vector<std::size_t> sentAtLoad;
  players.setAvatarLoader([&](const PlayerObjectPtr& p) {
    sentAtLoad.push_back(sink.events.size());
    p->addChild(SceneObject::create("Body"));
  });
  players.setFactory([](const PlayerInfo& info) {
    auto p = PlayerObject::create(info);
    p->setName("player " + info.username);
    return p;
  });

  auto me = players.arrive({1, "me", "u1", true});
  auto you = players.arrive({2, "you", "u2", false});
  // A taken ID yields null and no announcement, which is why two arrivals are counted below, not
  // three.
  EXPECT_FALSE(players.arrive({2, "twin", "u3", false}));  // ID taken
  EXPECT_EQ(sentAtLoad, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(me->name(), "player me");
  EXPECT_TRUE(me->findDescendant("Body"));
  EXPECT_EQ(players.localPlayer(), me);
  EXPECT_EQ(players.playerList().size(), 2u);
  ASSERT_EQ(players.otherPlayerList().size(), 1u);
  EXPECT_EQ(*players.otherPlayerList().begin(), you);
  EXPECT_EQ(players.playerList().findByUsername("you"), you);
  ASSERT_EQ(sink.of(33).size(), 2u);
  EXPECT_EQ(sink.of(33)[1][0].asObjectOf<PlayerObject>(), you);

  players.depart(2);
  players.depart(7);  // unknown
  EXPECT_TRUE(players.otherPlayerList().empty());
  ASSERT_EQ(sink.of(34).size(), 1u);
  EXPECT_EQ(sink.of(34)[0][0].asObjectOf<PlayerObject>(), you);
}

TEST(PlayersTest, ArrivalsAndDeparturesReachTheWorldHooksAfterTheBus) {
  testing::WorldFixture f;
  testing::RecordingSink sink(f.world);
  auto& players = f.world.require<Players>();
  std::vector<std::string> seen;
  // The count of arrival events already recorded goes into the text, so "join me after 1" proves
  // that the bus was served before the hook.
  f.world.hooks().onPlayerJoin = [&](const SceneObjectPtr& p) {
    seen.push_back("join " + std::static_pointer_cast<PlayerObject>(p)->username() + " after " +
                   std::to_string(sink.of(33).size()));
    if (p == players.localPlayer()) throw ScriptError("hook failed");
  };
  f.world.hooks().onPlayerLeave = [&](const SceneObjectPtr& p) {
    seen.push_back("leave " + std::static_pointer_cast<PlayerObject>(p)->username());
  };
  auto me = players.arrive({1, "me", "u1", true});
  ASSERT_TRUE(me);  // a failing hook is reported, the arrival stands
  EXPECT_EQ(players.localPlayer(), me);
  players.arrive({2, "you", "u2", false});
  players.depart(2);
  // The player is already gone, so the leave hook must not run again.
  players.depart(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"join me after 1", "join you after 2", "leave you"}));
  EXPECT_EQ(f.lines(), std::vector<std::string>{"❌ hook failed"});
}

TEST(PlayersTest, ThePlatformsPadHandlerWalksTheLocalPlayerAlongItsYaw) {
  testing::WorldFixture f;
  auto pad = f.world.hooks().onDirPad.get();
  ASSERT_TRUE(pad);  // there before any script runs
  pad(1, 0);         // no players yet: nothing

  auto& players = f.world.require<Players>();
  // A remote player alone gives the pad nobody to move.
  auto other = players.arrive({2, "you", "u2", false});
  pad(0, 1);
  EXPECT_EQ(other->motion(), Vec3());
  auto me = players.arrive({1, "me", "u1", true});
  const double v = Players::kWalkSpeed;
  pad(0, 1);
  EXPECT_EQ(me->motion(), Vec3(0, 0, v));
  // A quarter turn of yaw carries forward from +Z to +X. The checks allow a tolerance because the
  // cosine of pi/2 is not exactly zero in floating point.
  me->setRotation(EulerRotation(0, std::numbers::pi / 2, 0));
  pad(0, 1);  // forward is now +X
  EXPECT_NEAR(me->motion().x, v, 1e-9);
  EXPECT_NEAR(me->motion().z, 0, 1e-9);
  pad(-1, 0);  // left is now +Z
  EXPECT_NEAR(me->motion().z, v, 1e-9);
  // The input has length 5 and is scaled to (0.6, 0.8), so a diagonal is no faster than straight
  // ahead.
  pad(3, 4);  // longer than 1: cut to full tilt
  EXPECT_NEAR(me->motion().length(), v, 1e-9);
  pad(0, 0);
  EXPECT_NEAR(me->motion().length(), 0, 1e-9);
}

TEST(NetworkTest, TwoWorldsExchangeAnEventWithTheTrueSender) {
  LoopbackNetwork net;
  Peer a, b;
  int alice = net.join(a.f.world, "alice", "uA");
  int bob = net.join(b.f.world, "bob", "uB");
  EXPECT_TRUE(a.players.playerList().empty());  // arrivals wait for the next frame
  a.step();
  b.step();
  ASSERT_TRUE(a.players.localPlayer());
  EXPECT_EQ(a.players.localPlayer()->username(), "alice");
  EXPECT_EQ(b.players.localPlayer()->id(), bob);
  ASSERT_EQ(b.players.otherPlayerList().size(), 1u);
  EXPECT_EQ(a.sink.of(33).size(), 2u);
  EXPECT_EQ(b.sink.of(33).size(), 2u);

  // Kept in a variable so that it can be changed after the send. The receiver must still see two
  // items, which shows that the content is fixed at send time.
  auto list = Value::list({Value(1), Value(2)});
  auto event = WorldEvent::create();
  event->set("action", "chatMsg");
  event->set("content", list);
  a.network.send(*event, a.players.otherPlayerList());
  list.asList()->items.push_back(Value(3));  // after sending: not delivered
  EXPECT_TRUE(b.received().empty());
  b.step();

  auto got = b.received();
  ASSERT_EQ(got.size(), 1u);
  // The sender is b's own player object for alice, looked up by her ID, not the object living in
  // a's world.
  EXPECT_EQ(got[0]->sender(), b.players.playerList().find(alice));
  EXPECT_EQ(got[0]->get("action"), Value("chatMsg"));
  EXPECT_EQ(got[0]->get("content").asList()->items.size(), 2u);
  a.step();
  EXPECT_TRUE(a.received().empty());  // a sender does not hear itself
}

TEST(NetworkTest, AForgedSenderKeyIsNotTrusted) {
  LoopbackNetwork net;
  Peer a, b;
  net.join(a.f.world, "alice", "uA");
  int bob = net.join(b.f.world, "bob", "uB");
  a.step();
  b.step();

  // The event API refuses the key in either spelling: set throws, while setField returns false.
  auto event = WorldEvent::create();
  EXPECT_THROW(event->set("Sender", "bob"), ScriptError);
  EXPECT_FALSE(event->setField("sender", Value("bob")));
  // A peer that bypasses the event API and puts sender keys into the raw payload.
  EventFields forged{{"Sender", Value(a.players.playerList().find(bob))}, {"sender", Value("bob")}, {"a", Value(2)}};
  a.network.send(forged, Recipients::all());
  b.step();

  auto got = b.received();
  ASSERT_EQ(got.size(), 1u);
  auto alice = b.players.otherPlayerList().begin()->get();
  EXPECT_EQ(got[0]->sender().get(), alice);
  EXPECT_EQ(got[0]->get("Sender").asObjectOf<PlayerObject>().get(), alice);
  EXPECT_EQ(got[0]->get("sender").asObjectOf<PlayerObject>().get(), alice);
  // Both sender keys were dropped from the payload, so only "a" remains. Reading either spelling
  // still gives the real sender.
  EXPECT_EQ(got[0]->fields().size(), 1u);
  EXPECT_EQ(got[0]->get("a"), Value(2));

  // The same forgery arriving straight from the transport, on alice's connection.
  b.network.receive({NetworkMessage::Kind::Event, alice->info(), {{"Sender", Value("bob")}, {"x", Value(1)}}});
  // Messages handed straight to receive are also held until the step.
  b.step();
  got = b.received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1]->sender().get(), alice);
  EXPECT_EQ(got[1]->fields().count("Sender"), 0u);
}

TEST(NetworkTest, RecipientsChooseWhoHears) {
  LoopbackNetwork net;
  Peer a, b, c;
  net.join(a.f.world, "a", "ua");
  net.join(b.f.world, "b", "ub");
  int cid = net.join(c.f.world, "c", "uc");
  for (auto* p : {&a, &b, &c}) p->step();

  auto say = [&](const char* what, const Recipients& to) { a.network.send({{"m", Value(what)}}, to); };
  // This list includes a itself, yet a must not hear its own event.
  say("all", a.players.playerList());
  say("others", Recipients::others());
  say("c only", a.players.playerList().find(cid));
  // An empty list means nobody and must not be taken for everyone.
  say("nobody", std::vector<PlayerObjectPtr>{});
  for (auto* p : {&a, &b, &c}) p->step();

  auto texts = [](const Peer& p) {
    std::vector<std::string> out;
    for (const auto& e : p.received()) out.push_back(*e->get("m").asText());
    return out;
  };
  EXPECT_TRUE(texts(a).empty());
  EXPECT_EQ(texts(b), (std::vector<std::string>{"all", "others"}));
  EXPECT_EQ(texts(c), (std::vector<std::string>{"all", "others", "c only"}));
}

TEST(NetworkTest, OnlyDataTravels) {
  LoopbackNetwork net;
  Peer a, b;
  net.join(a.f.world, "a", "ua");
  net.join(b.f.world, "b", "ub");
  // A map that contains itself has no end to its nesting, so send has to refuse it rather than
  // follow it.
  auto loop = Value::map();
  loop.asMap()->set("self", loop);
  auto deep = Value::list();
  for (int i = 0; i < 20; ++i) deep = Value::list({deep});
  for (const auto& bad : {Value::function([](const Args&) { return Value(); }),
                          Value(std::static_pointer_cast<Object>(SceneObject::create())), loop, deep}) {
    EXPECT_THROW(a.network.send({{"v", bad}}, Recipients::all()), ScriptError) << bad.kindName();
  }
  loop.asMap()->fields.clear();  // break the cycle for the leak checker
  // A refused send must leave nothing behind for the receiver's next frame.
  b.step();
  EXPECT_TRUE(b.received().empty());
}

TEST(NetworkTest, DeparturesReachTheOthersOnTheirNextFrame) {
  LoopbackNetwork net;
  Peer a;
  // On the heap, so that this world can be destroyed in the middle of the test while the network
  // lives on.
  auto b = std::make_unique<Peer>();
  net.join(a.f.world, "a", "ua");
  net.join(b->f.world, "b", "ub");
  a.step();
  ASSERT_EQ(a.players.otherPlayerList().size(), 1u);
  b.reset();  // the world ends
  // The departure is only waiting so far; a's list changes during its own step.
  EXPECT_EQ(a.players.otherPlayerList().size(), 1u);
  a.step();
  EXPECT_TRUE(a.players.otherPlayerList().empty());
  ASSERT_EQ(a.sink.of(34).size(), 1u);
  EXPECT_EQ(a.sink.of(34)[0][0].asObjectOf<PlayerObject>()->username(), "b");

  // a is still connected, and a world can't join twice.
  EXPECT_THROW(net.join(a.f.world, "again", "ua"), ScriptError);
  net.leave(a.f.world);
  EXPECT_FALSE(a.network.connected());
}

TEST(NetworkTest, AFailingArrivalDoesNotLoseTheRest) {
  LoopbackNetwork net;
  Peer a, b;
  // In a's world, building any remote player fails while the local one succeeds.
  a.players.setFactory([](const PlayerInfo& info) -> PlayerObjectPtr {
    if (!info.isLocal) throw ScriptError("no body for " + info.username);
    return PlayerObject::create(info);
  });
  net.join(b.f.world, "b", "ub");
  net.join(a.f.world, "a", "ua");
  b.step();
  // Sent before a has stepped, so a meets the failing arrival and b's event in the same frame.
  // With no player object for b, the event has no sender and is dropped.
  b.network.send({{"m", Value(1)}}, Recipients::all());
  a.step();
  EXPECT_EQ(a.f.lines(), std::vector<std::string>{"❌ no body for b"});
  EXPECT_TRUE(a.players.localPlayer());
  EXPECT_TRUE(a.received().empty());  // from nobody a knows
}

}  // namespace
}  // namespace oblar
