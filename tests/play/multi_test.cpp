/*
 * Exercises Multi from both ends: what sync, forceSync and action put on the recording link, and
 * what link does with messages delivered from a remote player. On the sending side, frames at
 * chosen wall-clock times drive the 67 ms trigger window and the 5000 ms repeat, and takeSent
 * empties the record between checks. On the receiving side, a linked object is wrapped in a box
 * that jumps to the received state, while the object keeps its place in the world and glides into
 * the box over 80 ms of dt. A frame of 0 s therefore shows the start of a glide, and one of 0.1 s
 * its end.
 */
#include "play/multi.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/script.hpp"
#include "tests/play/multi_fixture.hpp"
#include "tests/support/near.hpp"

namespace oblar {
namespace {

using testing::MultiFixture;
using testing::near;
using testing::syncMessage;

struct MultiSync : ::testing::Test, MultiFixture {
  SceneObjectPtr object(const std::string& name = "crate") {
    auto o = SceneObject::create(name);
    world.root()->addChild(o);
    return o;
  }
  // The wall-clock times (ms after the start) of the frames that sent something.
  std::vector<std::int64_t> sendTimes(std::int64_t from, std::int64_t to, const std::function<void(std::int64_t)>& each) {
    // Both ends of the range are included, one frame per millisecond. The clock moves 1 ms a frame
    // while dt stays at 16 ms, so the times found follow the wall clock and not dt.
    std::vector<std::int64_t> out;
    for (std::int64_t t = from; t <= to; ++t) {
      // The change is made before the frame, so it can go out at the same t.
      each(t);
      frameAt(t);
      if (!takeSent().empty()) out.push_back(t);
    }
    return out;
  }
};

TEST_F(MultiSync, FirstTickSendsTheConfiguredFieldsToTheOtherPlayers) {
  auto crate = object();
  crate->setPosition({1, 2, 3});
  crate->setRotation(EulerRotation(0.1, 0.2, 0.3));
  // The crate has no physics, so this motion is sent but does not carry the crate away from (1, 2,
  // 3) during the 16 ms frame.
  crate->setMotion({4, 0, 0});
  multi.sync(crate, "crate");
  frameAt(0);
  auto sent = takeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to.kind(), Recipients::Kind::Others);
  const EventFields want{{"mt", true}, {"a", 1}, {"on", "crate"}, {"p", Vec3(1, 2, 3)},
                         {"r", EulerRotation(0.1, 0.2, 0.3)}, {"m", Vec3(4, 0, 0)}, {"v", Vec3()}};
  EXPECT_EQ(sent[0].fields, want);
}

TEST_F(MultiSync, ChangesInsideTheTriggerWindowWaitAndAreNotLost) {
  // Position is watched through its notification, LocalScale compared each tick.
  auto crate = object();
  auto config = std::make_shared<SyncConfig>();
  config->keys = {"Position"};
  // LocalScale is a trigger but not a key: its change causes a message that carries the position
  // alone.
  config->triggers = {"Position", "LocalScale"};
  multi.sync(crate, "crate", config);
  EXPECT_TRUE(config->notifying.at("Position"));
  EXPECT_FALSE(config->notifying.at("LocalScale"));
  frameAt(0);  // first send: LocalScale has no copy yet
  ASSERT_EQ(takeSent().size(), 1u);

  // A notified change 10 ms later goes out at 67 ms, not at 66.
  auto times = sendTimes(1, 140, [&](std::int64_t t) {
    if (t == 10) crate->setPosition({5, 0, 0});
    if (t == 70) crate->setLocalScale({2, 2, 2});  // compared, inside the next window
  });
  // The send at 0 holds the change of 10 ms back until 0 + 67 = 67. That send opens the next
  // window, so the change of 70 ms waits until 67 + 67 = 134. Nothing follows, as neither field
  // changes again.
  EXPECT_EQ(times, (std::vector<std::int64_t>{67, 134}));
}

TEST_F(MultiSync, FieldsThatKeepChangingGoOutOncePerWindow) {
  auto crate = object();
  multi.sync(crate, "crate");
  frameAt(0);
  takeSent();
  auto times = sendTimes(1, 210, [&](std::int64_t t) { crate->setMotion({double(t), 0, 0}); });
  // The first send at 0 does not hold back the change at 1 ms here. From then on each send closes
  // the channel for 67 ms: 1, 68, 135, 202. The next would be at 269, past the range.
  EXPECT_EQ(times, (std::vector<std::int64_t>{1, 68, 135, 202}));
}

TEST_F(MultiSync, AnObjectAtRestIsSentOnlyAfter5000Ms) {
  auto crate = object();
  multi.sync(crate, "crate");
  frameAt(0);
  ASSERT_EQ(takeSent().size(), 1u);
  frameAt(2500);
  // The limit is exclusive: exactly 5000 ms after the send at 0 is still silent, and 5001 ms is
  // not.
  frameAt(5000);
  EXPECT_TRUE(takeSent().empty());
  frameAt(5001);
  EXPECT_EQ(takeSent().size(), 1u);

  // A silent configuration still keeps the 5000 ms rule; forceSync sends at once.
  auto quiet = std::make_shared<SyncConfig>();
  // An empty list differs from an unset one: sync fills in the default triggers when none are
  // given, but keeps an empty list, so no change of a field causes a send.
  quiet->triggers.emplace();
  auto lamp = object("lamp");
  multi.sync(lamp, "lamp", quiet);
  frameAt(5002);
  // The one message is the lamp's first. The crate was sent 1 ms earlier and stays silent.
  ASSERT_EQ(takeSent().size(), 1u);
  lamp->setPosition({9, 9, 9});
  frameAt(6000);
  EXPECT_TRUE(takeSent().empty());
  multi.forceSync("lamp");
  // No frame runs between forceSync and this check, so the message was sent inside the call, with
  // the position the lamp has now.
  auto forced = takeSent();
  ASSERT_EQ(forced.size(), 1u);
  EXPECT_EQ(forced[0].fields.at("p"), Value(Vec3(9, 9, 9)));
}

TEST_F(MultiSync, ASharedConfigArrivesFilledInAndTargetsAreKept) {
  auto config = std::make_shared<SyncConfig>();
  config->keys = {"Rotation.Y", "LocalRotation", "Velocity"};
  config->targets = Recipients::all();
  multi.sync(object("a"), "a", config);
  EXPECT_EQ(config->eventKeys, (std::vector<std::string>{"ry", "lr", "v"}));
  // The default triggers are filled in regardless of the keys: Position triggers a send although
  // this configuration does not send it.
  EXPECT_EQ(*config->triggers, (std::vector<std::string>{"Motion", "Rotation", "Velocity", "Position"}));

  auto second = object("b");
  // The second call meets a configuration that is already filled in. Both records share that one
  // object, so a later change to it would concern both channels.
  multi.sync(second, "b", config);
  EXPECT_EQ(multi.synced("b")->config, config);
  EXPECT_EQ(multi.synced("b")->object, second);
  frameAt(0);
  auto sent = takeSent();
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& s : sent) {
    EXPECT_EQ(s.to.kind(), Recipients::Kind::All);
    EXPECT_EQ(s.fields.size(), 6u) << "mt, a, on and the three keys";
  }

  auto defaults = std::make_shared<SyncConfig>();
  multi.sync(object("c"), "c", defaults);
  EXPECT_EQ(*defaults->keys, (std::vector<std::string>{"Rotation", "Motion", "Position", "Velocity"}));
  EXPECT_EQ(defaults->eventKeys, (std::vector<std::string>{"r", "m", "p", "v"}));
  EXPECT_EQ(defaults->targets->kind(), Recipients::Kind::Others);
}

TEST_F(MultiSync, AnUnsupportedFieldRaisesAndRegistersNothing) {
  auto config = std::make_shared<SyncConfig>();
  // The valid key comes first, so the test would notice if sync had set up the Position watcher
  // before it reached the unsupported one.
  config->keys = {"Position", "Scale"};
  auto crate = object();
  try {
    multi.sync(crate, "crate", config);
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "multi.sync, unsupported Object field: Scale");
  }
  EXPECT_EQ(multi.synced("crate"), nullptr);
  EXPECT_TRUE(crate->onSetCallbacks(WatchedField::Position).empty());
  // A registered channel would send on its first frame, so silence here confirms that no record
  // was left.
  frameAt(0);
  EXPECT_TRUE(takeSent().empty());
}

TEST_F(MultiSync, UnlinkStopsSendingAndRemovesTheWatchers) {
  auto crate = object();
  multi.sync(crate, "crate");
  multi.sync(crate, "crate");  // replaces the record and its watchers
  // One callback and not two: the second sync removes the watchers of the first before adding its
  // own.
  EXPECT_EQ(crate->onSetCallbacks(WatchedField::Position).size(), 1u);
  multi.unlink("crate");
  EXPECT_TRUE(crate->onSetCallbacks(WatchedField::Position).empty());
  // Names that were never registered are accepted by both operations and change nothing.
  multi.unlink("never");
  multi.forceSync("never");
  frameAt(0);
  EXPECT_TRUE(takeSent().empty());
}

TEST_F(MultiSync, DeprecatedOperationsPrintOnceEach) {
  for (int i = 0; i < 3; ++i) {
    multi.initPlayer();
    multi.removePlayer();
    multi.receive();
    multi.tick();
  }
  // Twelve calls give four lines, in the order of the first round; the later rounds print nothing.
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "⚠️ multi.initPlayer is deprecated, no need to call it anymore!",
                         "⚠️ multi.removePlayer is deprecated, no need to call it anymore!",
                         "⚠️ multi.receive is deprecated, no need to call it anymore!",
                         "⚠️ multi.tick is deprecated, no need to call it anymore!",
                     }));
}

TEST_F(MultiSync, ActionsTravelToTheOthersAndReachTheirCallbackWithTheSender) {
  multi.action("jump", Value::map({{"height", 3}}));
  auto sent = takeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to.kind(), Recipients::Kind::Others);
  EXPECT_EQ(sent[0].fields.at("pa"), Value("jump"));
  EXPECT_EQ(sent[0].fields.at("pu").get("height"), Value(3));
  // A function cannot travel as action data, so the error is raised at the caller.
  EXPECT_THROW(multi.action("jump", Value::function([](const Args&) { return Value(); })), ScriptError);

  auto peer = arrive(2);
  std::vector<std::pair<PlayerObjectPtr, Value>> calls;
  multi.onAction("jump", [&](const PlayerObjectPtr& sender, const Value& data) { calls.emplace_back(sender, data); });
  multi.registerPlayerAction("boom", [](const PlayerObjectPtr&, const Value&) { throw ScriptError("boom failed"); });
  // The callback's error is caught and printed as one line, and the deliveries after it still
  // arrive. The name without a callback below is passed over without a line.
  deliver(2, {{"mt", true}, {"a", 2}, {"pa", "boom"}});
  deliver(2, {{"mt", true}, {"a", 2}, {"pa", "nobody"}});
  deliver(2, {{"mt", true}, {"a", 2}, {"pa", "jump"}, {"pu", "high"}});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, peer);
  EXPECT_EQ(calls[0].second, Value("high"));
  EXPECT_EQ(lines(), (std::vector<std::string>{"❌ boom failed"}));
}

// --- receiving ------------------------------------------------------------------------------

struct MultiLink : MultiSync {
  // Initialised after the MultiSync base, so the world that object() uses already exists.
  SceneObjectPtr crate = object();
  MultiLink() {
    // The sender exists before the link and before its first message. The link below names no
    // owner, so the first sender, player 2 in these tests, takes the name.
    arrive(2);
    crate->setPosition({10, 0, 0});
    multi.link(crate, "crate");
  }
  // Requires that the crate has linked state, since the pointer is used unchecked. It still works
  // after unlink, which leaves that state and the box in place.
  SceneObjectPtr box() const { return Multi::linkedStateOf(*crate)->parentBox.lock(); }
};

TEST_F(MultiLink, TheBoxTakesThePhysicsAndTheObjectSitsInIt) {
  auto held = SceneObject::create("held");
  auto shelf = object("shelf");
  shelf->setPosition({0, 5, 0});
  shelf->addChild(held);
  held->setLocalPosition({1, 2, 3});
  held->setLocalRotation(EulerRotation(0, 0.5, 0));
  held->setLocalScale({2, 2, 2});
  held->setPhysicsKind(PhysicsKind::Dynamic);
  held->setCollisionBox(AxisBox({-1, 0, -1}, {1, 3, 1}));
  held->setCollisionGroups({2});
  held->setCollidesWithGroups({1, 3});
  held->setBounciness(0.25);
  held->setFriction(0.5);
  multi.link(held, "held");

  auto b = Multi::linkedStateOf(*held)->parentBox.lock();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->parent(), shelf);
  EXPECT_EQ(b->localPosition(), Vec3(1, 2, 3));
  EXPECT_NEAR(b->localRotation().y, 0.5, 1e-12);
  EXPECT_EQ(b->physicsKind(), PhysicsKind::Dynamic);
  // The object's scale of 2 is worked into the box's size: (-1, 0, -1) to (1, 3, 1) becomes (-2,
  // 0, -2) to (2, 6, 2).
  EXPECT_EQ(b->assignedCollisionBox(), AxisBox({-2, 0, -2}, {2, 6, 2}));
  EXPECT_EQ(b->collisionGroups(), CollisionGroups({2}));
  EXPECT_EQ(b->collidesWithGroups(), CollisionGroups({1, 3}));
  EXPECT_EQ(b->bounciness(), 0.25);
  EXPECT_EQ(b->friction(), 0.5);
  EXPECT_EQ(held->parent(), b);
  EXPECT_EQ(held->localPosition(), Vec3());
  EXPECT_EQ(held->localRotation(), EulerRotation());
  // The object gives up its physics and groups, so the box alone takes part in collisions and the
  // object inside cannot collide with it.
  EXPECT_EQ(held->physicsKind(), PhysicsKind::Disabled);
  EXPECT_TRUE(held->collisionGroups().empty());
  EXPECT_TRUE(held->collidesWithGroups().empty());

  // A disabled object's box collides with nothing.
  EXPECT_EQ(box()->parent(), world.root());
  EXPECT_EQ(box()->physicsKind(), PhysicsKind::Disabled);
  EXPECT_FALSE(box()->assignedCollisionBox());
}

TEST_F(MultiLink, ABodyMessageMovesTheBoxAtOnceAndTheObjectGlidesIn80Ms) {
  deliver(2, syncMessage("crate", {{"p", Vec3(20, 0, 0)}, {"m", Vec3(1, 0, 0)}, {"v", Vec3(0, 2, 0)}, {"ry", 0.5}}));
  EXPECT_EQ(box()->position(), Vec3(20, 0, 0));
  EXPECT_EQ(box()->motion(), Vec3(1, 0, 0));
  EXPECT_EQ(box()->velocity(), Vec3(0, 2, 0));
  EXPECT_NEAR(box()->rotation().y, 0.5, 1e-12);
  EXPECT_EQ(crate->motion(), Vec3(1, 0, 0));
  // The frame of the message ticked 0 ms: the object still stands where it was.
  EXPECT_TRUE(near(crate->position(), {10, 0, 0}, 1e-9));
  EXPECT_NEAR(crate->rotation().y, 0, 1e-9);

  // Ticks of 16 ms: 16, 32, 48, 64, 80.
  for (double p : {0.2, 0.4, 0.6, 0.8}) {
    world.step(0.016);
    // After the first tick 16 of 80 ms have passed, so p is 0.2: x is 20 - 10 * 0.8 = 12 and the
    // yaw is 0.5 * 0.2 = 0.1.
    EXPECT_TRUE(near(crate->position(), {20 - 10 * (1 - p), 0, 0}, 1e-9)) << p;
    EXPECT_NEAR(crate->rotation().y, 0.5 * p, 1e-9) << p;
  }
  world.step(0.016);
  EXPECT_EQ(crate->localPosition(), Vec3());
  EXPECT_EQ(crate->localRotation(), EulerRotation());
  // The glide's state is cleared at its end, and the local position and rotation are set to exact
  // zeros, without rounding left over.
  EXPECT_FALSE(Multi::linkedStateOf(*crate)->dt);
  EXPECT_FALSE(Multi::linkedStateOf(*crate)->delta);

  // One tick of 0.1 s reaches the box at once.
  deliver(2, syncMessage("crate", {{"p", Vec3(0, 0, 0)}}), 0.1);
  EXPECT_EQ(crate->position(), Vec3(0, 0, 0));
  EXPECT_EQ(box()->motion(), Vec3()) << "absent Motion and Velocity are zero";
  EXPECT_EQ(box()->velocity(), Vec3());
}

TEST_F(MultiLink, AHeadMessageStopsTheBoxAndEasesTheLocalRotationBackToZero) {
  box()->setMotion({3, 3, 3});
  box()->setVelocity({3, 3, 3});
  deliver(2, syncMessage("crate", {{"lrx", 0.4}}));
  EXPECT_EQ(box()->motion(), Vec3());
  EXPECT_EQ(box()->velocity(), Vec3());
  EXPECT_NEAR(box()->localRotation().x, 0.4, 1e-12);
  // The box has turned to 0.4 but the object has not yet moved in the world, so its local rotation
  // starts by cancelling the box's. Half of the 80 ms later the world pitch is 0.2.
  EXPECT_NEAR(crate->rotation().x, 0, 1e-9);
  EXPECT_FALSE(Multi::linkedStateOf(*crate)->delta);
  world.step(0.04);
  EXPECT_NEAR(crate->rotation().x, 0.2, 1e-9);
  world.step(0.04);
  EXPECT_EQ(crate->localRotation(), EulerRotation());

  // With both groups only the world rotation is applied.
  deliver(2, syncMessage("crate", {{"r", EulerRotation(0, 1, 0)}, {"lrx", 0.9}}), 0.1);
  EXPECT_NEAR(box()->rotation().y, 1, 1e-12);
  EXPECT_NEAR(box()->rotation().x, 0, 1e-12);
}

TEST_F(MultiLink, MessagesOfOtherModulesAndOtherActionsAreLeftAlone) {
  const EventFields ignored[] = {
      {{"mt", 1}, {"a", 1}, {"on", "crate"}, {"p", Vec3(5, 5, 5)}},
      {{"mt", "true"}, {"a", 1}, {"on", "crate"}, {"p", Vec3(5, 5, 5)}},
      {{"a", 1}, {"on", "crate"}, {"p", Vec3(5, 5, 5)}},
      {{"mt", true}, {"a", 3}, {"on", "crate"}, {"p", Vec3(5, 5, 5)}},
  };
  // With 0.1 s per frame an accepted message would have brought the crate all the way to (5, 5,
  // 5).
  for (const auto& fields : ignored) deliver(2, fields, 0.1);
  EXPECT_EQ(crate->position(), Vec3(10, 0, 0));
  EXPECT_EQ(box()->position(), Vec3(10, 0, 0));
}

TEST_F(MultiLink, UnknownNamesPrintOneLineWithTheNameCutAndCleaned) {
  deliver(2, syncMessage("ghost", {{"p", Vec3(1, 1, 1)}}));
  const std::string longName = "evil\n\x1b[31m" + std::string(100, 'x');
  deliver(2, syncMessage(longName));
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0], "ghost NOT FOUND");
  // Names are cut to 64 bytes and each control character becomes a question mark. The first ten
  // bytes, from "evil" to "[31m", leave room for 54 of the 100 x's.
  EXPECT_EQ(lines()[1], "evil??[31m" + std::string(54, 'x') + " NOT FOUND");
  // The two-byte é would end at byte 65, so it is left out whole and 63 bytes remain.
  EXPECT_EQ(Multi::shownName(std::string(63, 'a') + "é"), std::string(63, 'a')) << "never half a character";
  // The two bytes encode a single control character, U+0085, and give one question mark.
  EXPECT_EQ(Multi::shownName("a\xc2\x85z"), "a?z");
}

TEST_F(MultiLink, ForceSyncOfALinkedNameSendsTheBoxStateToAll) {
  box()->setPosition({1, 2, 3});
  box()->setMotion({4, 5, 6});
  multi.forceSync("crate");
  auto sent = takeSent();
  ASSERT_EQ(sent.size(), 1u);
  // A linked name has no configuration to take targets from, and goes to All. The values come from
  // the box, which holds the received state, not from the object gliding inside it.
  EXPECT_EQ(sent[0].to.kind(), Recipients::Kind::All);
  const EventFields want{{"mt", true}, {"a", 1}, {"on", "crate"}, {"p", Vec3(1, 2, 3)}, {"m", Vec3(4, 5, 6)},
                         {"v", Vec3()}};
  EXPECT_EQ(sent[0].fields, want);

  // Unlinked, its messages are unknown; the box stays with the object in it.
  multi.unlink("crate");
  deliver(2, syncMessage("crate", {{"p", Vec3(1, 1, 1)}}));
  EXPECT_EQ(lines().back(), "crate NOT FOUND");
  EXPECT_EQ(crate->parent(), box());
  EXPECT_EQ(box()->parent(), world.root());
}

}  // namespace
}  // namespace oblar
