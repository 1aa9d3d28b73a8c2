// Player wiring: the local player's channels are synced, the others' linked; a leaving player
// takes its boxes; a reloaded avatar's head takes over its channel; and two worlds on the
// loopback network keep one player in step.
#include <gtest/gtest.h>

#include <cmath>

#include "bundle/bundle.hpp"
#include "platform/map_shape.hpp"
#include "play/avatar.hpp"
#include "play/multi.hpp"
#include "tests/play/multi_fixture.hpp"
#include "tests/support/near.hpp"

namespace oblar {
namespace {

using testing::near;

// Players stand in the physics of a play world and wear avatar bodies of the template.
void setUpPlayers(World& world) {
  // The avatar items go into the bundle before the loader below can run, since the loader asks
  // AvatarModule for a body by username.
  bundle::addAvatarItems(world.platform().appBundle());
  auto& players = world.require<Players>();
  players.setFactory([](const PlayerInfo& info) {
    auto p = PlayerObject::create(info);
    p->setPhysicsKind(PhysicsKind::Dynamic);
    p->setCollisionBox(AxisBox({-4, 0, -4}, {4, 12, 4}));
    p->setCollisionGroups({2});
    p->setCollidesWithGroups({1, 3});
    return p;
  });
  players.setAvatarLoader([&world](const PlayerObjectPtr& p) {
    // A reload runs this loader again, so the old body is taken off first; otherwise the player
    // would carry two bodies.
    if (auto old = avatarBodyOf(*p)) old->removeFromParent();
    auto body = world.require<AvatarModule>().get(p->username());
    p->addChild(body);
    setAvatarBody(*p, body);
    // Announced last, when setAvatarBody has already stored the new body, so a listener that calls
    // avatarBodyOf finds the new one.
    world.announce(LocalEvent::Name::AvatarLoaded, {Value(p)});
  });
}

struct MultiPlayers : ::testing::Test, testing::MultiFixture {
  Players& players = world.require<Players>();
  MultiPlayers() { setUpPlayers(world); }
  PlayerObjectPtr arriveLocal() { return players.arrive({1, "me", "u1", true}); }
  // Null both for an object without linked state and for one whose box is gone, because the state
  // holds its box weakly.
  static SceneObjectPtr boxOf(const SceneObjectPtr& o) {
    auto* s = Multi::linkedStateOf(*o);
    return s ? s->parentBox.lock() : nullptr;
  }
};

TEST_F(MultiPlayers, TheLocalPlayerSendsItsBodyAndHeadChannels) {
  auto me = arriveLocal();
  EXPECT_EQ(me->parent(), world.root());
  auto head = playerHead(*me);
  ASSERT_TRUE(head);
  me->setPosition({1, 2, 3});
  me->setRotation(EulerRotation(0, 0.7, 0));
  head->setLocalRotation(EulerRotation(0.3, 0, 0));
  // A frame of 0 s gives physics no time to move the Dynamic body, so the position sent is exactly
  // (1, 2, 3) and the motion and velocity are zero.
  frameAt(0, 0);
  auto sent = takeSent();
  ASSERT_EQ(sent.size(), 2u);
  std::map<std::string, EventFields> byName;
  for (const auto& s : sent) byName[*s.fields.at("on").asText()] = s.fields;
  const EventFields body{{"mt", true}, {"a", 1}, {"on", "p_1"}, {"m", Vec3()}, {"v", Vec3()}, {"p", Vec3(1, 2, 3)},
                         {"ry", 0.7}};
  EXPECT_EQ(byName["p_1"], body);
  ASSERT_EQ(byName["ph_1"].size(), 4u);
  EXPECT_NEAR(*byName["ph_1"].at("lrx").asNumber(), 0.3, 1e-12);

  // The body watches its rotation; the head its local rotation.
  me->setLocalRotation(EulerRotation(0, 1, 0));
  // 100 ms lies past the 67 ms trigger window and far below the 5000 ms repeat, so a channel is
  // sent here just when its own field changed. Turning the body leaves the head's local rotation
  // as it was, hence one message.
  frameAt(100, 0);
  sent = takeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].fields.at("on"), Value("p_1"));
  head->setLocalRotation(EulerRotation(0.1, 0, 0));
  frameAt(200, 0);
  sent = takeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].fields.at("on"), Value("ph_1"));
}

TEST_F(MultiPlayers, OtherPlayersStandInBoxesAndTakeThemAlongWhenTheyLeave) {
  arriveLocal();
  auto you = arrive(2);
  auto head = playerHead(*you);
  auto body = avatarBodyOf(*you);
  auto bodyBox = boxOf(you);
  auto headBox = boxOf(head);
  ASSERT_TRUE(bodyBox && headBox);
  EXPECT_EQ(multi.linked("p_2"), you);
  EXPECT_EQ(multi.linked("ph_2"), head);
  EXPECT_EQ(bodyBox->parent(), world.root());
  EXPECT_EQ(bodyBox->assignedCollisionBox(), AxisBox({-4, 0, -4}, {4, 12, 4}));
  EXPECT_EQ(bodyBox->physicsKind(), PhysicsKind::Dynamic);
  EXPECT_EQ(headBox->parent(), body);
  EXPECT_EQ(you->physicsKind(), PhysicsKind::Disabled);

  // The frame of 0.1 s is longer than the 80 ms glide, so the player reaches its box within this
  // one call. It is compared with the box and not with (30, 0, 0), because the step itself may
  // move a Dynamic box.
  deliver(2, testing::syncMessage("p_2", {{"p", Vec3(30, 0, 0)}}), 0.1);
  EXPECT_TRUE(near(you->position(), bodyBox->position(), 1e-9));

  // The test holds bodyBox and headBox as shared pointers, so both boxes outlive the departure and
  // their missing parents can be checked.
  players.depart(2);
  EXPECT_FALSE(you->parent());
  EXPECT_FALSE(bodyBox->parent()) << "the body's box left the scene";
  EXPECT_FALSE(headBox->parent());
  EXPECT_EQ(head->parent(), body) << "the head is back on its body";
  EXPECT_FALSE(multi.linked("p_2"));
  EXPECT_FALSE(multi.linked("ph_2"));
  EXPECT_FALSE(Multi::linkedStateOf(*you));
  for (const auto& child : world.root()->children()) EXPECT_NE(child, bodyBox);
}

TEST_F(MultiPlayers, AfterAnAvatarReloadTheHeadChannelFollowsTheNewHead) {
  auto me = arriveLocal();
  auto you = arrive(2);
  auto myOldHead = playerHead(*me);
  auto yourOldHead = playerHead(*you);

  players.loadAvatar(me);
  players.loadAvatar(you);
  auto myHead = playerHead(*me);
  auto yourHead = playerHead(*you);
  ASSERT_NE(myHead, myOldHead);
  ASSERT_NE(yourHead, yourOldHead);
  EXPECT_EQ(multi.synced("ph_1")->object, myHead);
  // A watcher left behind would let changes of the discarded head trigger sends on ph_1.
  EXPECT_TRUE(myOldHead->onSetCallbacks(WatchedField::LocalRotation).empty());
  EXPECT_EQ(multi.linked("ph_2"), yourHead);
  ASSERT_TRUE(boxOf(yourHead));
  EXPECT_EQ(boxOf(yourHead)->parent(), avatarBodyOf(*you));

  deliver(2, testing::syncMessage("ph_2", {{"lrx", 0.5}}), 0.1);
  EXPECT_NEAR(boxOf(yourHead)->localRotation().x, 0.5, 1e-12);
}

// --- two worlds -----------------------------------------------------------------------------

struct Peer {
  // Declared before the two references, which are initialised from its world.
  testing::WorldFixture f;
  Multi& multi = f.world.require<Multi>();
  Players& players = f.world.require<Players>();

  Peer() {
    setUpPlayers(f.world);
    // A floor of map blocks under the spawn (tops at y = 5).
    for (int x = -4; x < 4; ++x) {
      for (int z = -4; z < 12; ++z) f.world.map()->addBlock(RgbaColor::grey(), {x, 0, z});
    }
  }
  void frame(double dt = 0.016) {
    // The clock and the step advance together because the send window runs on wall-clock time and
    // the glide on dt. The cast drops fractions of a millisecond; 0.016 s gives 16.
    f.wallClock->advance(static_cast<std::int64_t>(dt * 1000));
    f.world.step(dt);
  }
};

TEST(MultiTwoWorlds, ACopyFollowsItsPlayerAndGlidesIn80Ms) {
  LoopbackNetwork net;
  Peer a;
  Peer b;
  const int idA = net.join(a.f.world, "ann", "ua");
  net.join(b.f.world, "bob", "ub");
  a.frame(0);
  b.frame(0);
  auto ann = a.players.localPlayer();
  auto copy = b.players.playerList().find(idA);
  ASSERT_TRUE(ann && copy);
  ann->setPosition({0, 5, 0});

  // Ann walks forward and looks down.
  a.players.walk(0, 1);
  auto annHead = playerHead(*ann);
  annHead->setLocalRotation(EulerRotation(0.4, 0, 0));
  // 30 frames last 480 ms. Four frames (64 ms) fall short of the 67 ms window, so while Ann moves
  // her state goes out on about every fifth frame, and the copy has several messages to follow.
  for (int i = 0; i < 30; ++i) {
    a.frame();
    b.frame();
  }
  EXPECT_GT(ann->position().z, 10);
  EXPECT_GT(copy->position().z, 10) << "the copy walks along";

  // She stops; once her last state has arrived, the copy glides onto it in five 16 ms ticks.
  a.players.walk(0, 0);
  for (int i = 0; i < 20; ++i) {
    a.frame();
    b.frame();
  }
  ann->setPosition(ann->position() + Vec3(0, 0, 6));  // a step the copy has not seen
  a.f.wallClock->advance(100);                         // past the trigger window
  a.frame(0);
  const Vec3 before = copy->position();
  b.frame(0);  // the message arrives
  EXPECT_TRUE(near(copy->position(), before, 1e-9)) << "it still stands where it was";
  for (int i = 0; i < 4; ++i) b.frame();
  EXPECT_GT(copy->localPosition().length(), 1e-6) << "still gliding";
  b.frame();
  EXPECT_TRUE(near(copy->position(), ann->position(), 1e-3));
  EXPECT_EQ(copy->localPosition(), Vec3());

  auto copyHead = playerHead(*copy);
  ASSERT_TRUE(copyHead);
  // The pitch sits in the box around the copied head, so the head's world rotation matches Ann's
  // while its own local rotation is zero.
  EXPECT_NEAR(copyHead->rotation().x, annHead->rotation().x, 1e-9) << "the head pitches with hers";
  EXPECT_EQ(copyHead->localRotation(), EulerRotation());
}

}  // namespace
}  // namespace oblar
