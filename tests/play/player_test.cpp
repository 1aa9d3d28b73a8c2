// The player object: set-up, yaw only, walk and idle, the avatar and its head, held items,
// the block underneath and the camera's ray.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/script.hpp"
#include "tests/play/player_fixture.hpp"
#include "tests/support/near.hpp"

namespace oblar {
namespace {

using testing::kNovaId;
using testing::kRemoteId;
using testing::near;
using testing::PlayerFixture;

// Turns degrees into radians, the unit of the rotations here.
constexpr double kDeg = std::numbers::pi / 180;

struct PlayerTest : ::testing::Test {
  PlayerFixture f;

  int linesStartingWith(const std::string& prefix) {
    int n = 0;
    // Searching backwards from position 0 can match only at the start of the line; each match adds
    // 1.
    for (const auto& line : f.lines()) n += line.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(PlayerTest, ABarePlayerHasTheDefaultsAndThePhysicalSetUp) {
  // Calling the module makes a player that never arrived through the network, so it carries the
  // placeholder identity checked below.
  auto player = f.module();
  EXPECT_EQ(player->ID(), 252);
  EXPECT_EQ(player->Username(), "...");
  EXPECT_EQ(player->UserID(), "...");
  EXPECT_FALSE(player->IsLocal());
  EXPECT_EQ(player->typeName(), "Player");
  EXPECT_EQ(f.world.loaded<CameraModes>(), nullptr);  // no camera set-up for a remote player

  EXPECT_TRUE(near(player->localScale(), {0.5, 0.5, 0.5}));
  EXPECT_EQ(player->physicsKind(), PhysicsKind::Dynamic);
  EXPECT_EQ(player->mass(), 1.0);
  EXPECT_EQ(player->friction(), 0);
  EXPECT_EQ(player->bounciness(), 0);
  EXPECT_EQ(player->collisionGroups(), CollisionGroups{2});
  EXPECT_EQ(player->collidesWithGroups(), (CollisionGroups{1, 3}));
  EXPECT_EQ(player->collisionBox(), AxisBox({-4.5, 0, -4.5}, {4.5, 29, 4.5}));
  EXPECT_EQ(player->BoundingBox(), *player->collisionBox());
  EXPECT_TRUE(player->Shadow());
  EXPECT_EQ(player->Layers(), RenderLayers{1});
  // The avatar loading ran once: a body under the player at once.
  ASSERT_TRUE(player->Avatar());
  EXPECT_EQ(player->Avatar()->parent(), player);
  // The single request is the avatar record; a second one would mean the body was loaded twice.
  EXPECT_EQ(f.http->pendingCount(), 1u);

  // The inner catch checks the message and throws again, because EXPECT_THROW must still see the
  // exception leave the block.
  EXPECT_THROW(
      {
        try {
          f.module.set("PLAYER_MASS", Value(2));
        } catch (const ScriptError& e) {
          EXPECT_STREQ(e.what(), "Player is read-only.");
          throw;
        }
      },
      ScriptError);
}

TEST_F(PlayerTest, TheIdentityIsWritableAndSeenThroughThePlayerObject) {
  auto player = f.arrive();
  // Reading through the base type shows that the fields write the identity the base holds and not
  // a copy in Player.
  PlayerObject& object = *player;
  ASSERT_TRUE(player->setField("Username", Value("hubname")));
  player->setUserID("00000000-0000-4000-8000-00000000000a");
  player->setField("ID", Value(7));
  EXPECT_EQ(object.username(), "hubname");
  EXPECT_EQ(object.userID(), "00000000-0000-4000-8000-00000000000a");
  EXPECT_EQ(player->ID(), 7);
  // The network's identity still finds it.
  EXPECT_EQ(object.id(), 1);
  // The list keeps the identity the player arrived with: 1 and "nova" still find it although ID()
  // is now 7 and the name is changed.
  EXPECT_EQ(f.players.playerList().find(1), player);
  EXPECT_EQ(f.players.playerList().findByUsername("nova"), player);
  // IsLocal does not change.
  player->setField("IsLocal", Value(false));
  EXPECT_EQ(player->getField("IsLocal")->asBool(), true);
}

TEST_F(PlayerTest, ARotationKeepsTheYawOnlyWithOneCorrection) {
  auto player = f.arrive(false, 2, kRemoteId);
  int writes = 0;
  // Both watchers share one counter, so a raw write followed by a correction counts as two.
  player->addOnSet(WatchedField::Rotation, [&](SceneObject&) { ++writes; });
  player->addOnSet(WatchedField::LocalRotation, [&](SceneObject&) { ++writes; });
  struct Case {
    const char* field;
    Value value;
    double yaw;
    int maxWrites;
  };
  // The rows run in order on one player: the last two write only X or Z, so the yaw of 0.6 must
  // survive from the row before. At most one write means the fields drop pitch and roll before
  // storing, so watchers don't see a tilted player.
  const Case cases[] = {
      {"Rotation", Value(EulerRotation(0.3, 1.2, 0.1)), 1.2, 1},
      {"Rotation", Value(Vec3(0.4, -0.7, 0.2)), -0.7, 1},
      {"LocalRotation", Value(EulerRotation(0.3, 0.9, 0.1)), 0.9, 1},
      {"Rotation", Value::list({Value(0.2), Value(0.6), Value(0.3)}), 0.6, 1},
      {"Rotation.X", Value(0.5), 0.6, 1},
      {"LocalRotation.Z", Value(0.5), 0.6, 1},
  };
  for (const auto& c : cases) {
    writes = 0;
    EXPECT_TRUE(player->setField(c.field, c.value)) << c.field;
    EXPECT_TRUE(near(player->rotation().asVec3(), {0, c.yaw, 0})) << c.field;
    EXPECT_LE(writes, c.maxWrites) << c.field;
  }
  // A write that bypasses the fields, by a script or by physics, is corrected once.
  for (bool local : {false, true}) {
    writes = 0;
    local ? player->setLocalRotation(EulerRotation(0.3, 1.2, 0.1)) : player->setRotation(EulerRotation(0.3, 1.2, 0.1));
    EXPECT_TRUE(near(player->rotation().asVec3(), {0, 1.2, 0}));
    // One count is the raw write, the other the correction. The correction triggers the watchers
    // too, so it must not lead to a third write.
    EXPECT_EQ(writes, 2);
  }
  // Absent changes nothing.
  writes = 0;
  // The write reports success even though it leaves the rotation alone.
  EXPECT_TRUE(player->setField("Rotation", Value()));
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(near(player->rotation().asVec3(), {0, 1.2, 0}));
}

TEST_F(PlayerTest, MotionSwitchesBetweenWalkAndIdle) {
  auto player = f.arrive(false, 2, kRemoteId);
  auto walk = player->animations()->get("Walk");
  auto idle = player->animations()->get("Idle");
  ASSERT_TRUE(idle->isPlaying());
  int walkStarts = 0;
  walk->addOnPlay([&](KeyframeAnimation&) { ++walkStarts; });
  player->setMotion({10, 0, 0});
  EXPECT_TRUE(walk->isPlaying());
  EXPECT_FALSE(idle->isPlaying());
  player->setMotion({0, 0, 20});  // still walking: nothing changes
  EXPECT_EQ(walkStarts, 1);
  // The motion was (0, 0, 20), so this write already makes it zero and ends the walk. The X write
  // after it repeats a zero and must leave idle playing.
  player->setField("Motion.Z", Value(0.0));
  player->setField("Motion.X", Value(0.0));
  EXPECT_FALSE(walk->isPlaying());
  EXPECT_TRUE(idle->isPlaying());
  // Without an avatar nothing animates and nothing fails.
  auto bare = Player::create(f.world, {9, "bare", "", false});
  // Created directly and not through arrive, so no avatar is loaded for it.
  bare->setMotion({1, 0, 0});
  bare->SwingRight();
  EXPECT_EQ(bare->Head(), nullptr);
}

TEST_F(PlayerTest, AReloadReplacesTheBodyAndCarriesTheHeadCallbacks) {
  auto player = f.arrive();
  auto first = player->Avatar();
  int seen = 0;
  // Registered on the first head only; it can fire for the second one only if the reload carries
  // it over.
  first->head()->addOnSet(WatchedField::LocalRotation, [&](SceneObject&) { ++seen; });
  player->setAvatar(nullptr);  // absent is ignored
  EXPECT_EQ(player->Avatar(), first);

  f.players.loadAvatar(player);
  auto second = player->Avatar();
  ASSERT_NE(second, first);
  EXPECT_EQ(first->parent(), nullptr);
  EXPECT_EQ(second->parent(), player);
  EXPECT_EQ(player->Head(), second->head());
  second->head()->setLocalRotation(EulerRotation(88 * kDeg, 0, 0));
  // At least one, because the cap may write the rotation again after the test's own write.
  EXPECT_GE(seen, 1);
  EXPECT_NEAR(second->head()->localRotation().x, 85 * kDeg, 1e-9);  // the cap came along

  // The first body finishing after it was replaced announces nothing; the second does.
  f.dressOfficially();  // the first record request
  EXPECT_TRUE(f.loadedEvents.empty());
  // Both bodies asked for the same user's record, so the second answer goes to the body now worn.
  f.dressOfficially();
  ASSERT_EQ(f.loadedEvents.size(), 1u);
  EXPECT_EQ(f.loadedEvents[0], player);
}

TEST_F(PlayerTest, TheHeadPitchStaysWithin85Degrees) {
  auto player = f.arrive(false, 2, kRemoteId);
  auto head = player->Head();
  struct Case {
    EulerRotation write;
    double pitch;  // after the cap
  };
  // The rows share one head, and past 90 degrees the result depends on where it looked before: -95
  // follows -85 and is held at -85. The 0.2 row then turns the look downwards, so 100 ends at 85.
  // Moving a row can change what the next one should give.
  const Case cases[] = {
      {{0.5, 0, 0}, 0.5},                // accepted
      {{88 * kDeg, 0, 0}, 85 * kDeg},    // within 5 degrees of straight down
      {{-0.5, 0, 0}, -0.5},              // accepted, looking up
      {{-88 * kDeg, 0.3, 0.2}, -85 * kDeg},  // within 5 degrees of straight up; yaw and roll go
      {{-95 * kDeg, 0, 0}, -85 * kDeg},  // past straight up, last looking up
      {{0.2, 0, 0}, 0.2},
      {{100 * kDeg, 0, 0}, 85 * kDeg},   // past straight down, last looking down
  };
  for (const auto& c : cases) {
    head->setLocalRotation(c.write);
    const auto r = head->localRotation();
    EXPECT_NEAR(r.x, c.pitch, 1e-9) << c.write.x;
    // An accepted write leaves x as written and keeps its yaw and roll; only a capped one must
    // come back with both at zero.
    if (r.x != c.write.x) EXPECT_TRUE(near(Vec3(0, r.y, r.z), {}, 1e-9)) << c.write.x;
  }
  // A world rotation write is capped the same way.
  head->setRotation(EulerRotation(89 * kDeg, 0, 0));
  EXPECT_NEAR(head->localRotation().x, 85 * kDeg, 1e-9);
}

TEST_F(PlayerTest, ItemsAreHeldByTheirPointsOnTheAnchors) {
  auto player = f.arrive(false, 2, kRemoteId);
  auto head = player->Head();
  auto hand = std::dynamic_pointer_cast<VoxelShape>(findBodyPart(*player, "RightHand"));
  // Points are stored in block coordinates, while a held item's position is local to its carrier,
  // so both anchors are converted first.
  const Vec3 hatAnchor = head->blockToLocal(head->point("ModelPoint_Hat")->coordinates);
  const Vec3 palm = hand->blockToLocal(hand->point("palm")->coordinates);
  const double quarter = std::numbers::pi / 2;

  struct Case {
    const char* name;
    const char* point;
    Vec3 coordinates;
    EulerRotation rotation;
    bool inHand;
    // For the current points this is the anchor plus pivot minus point, turned by the point's
    // rotation. The plain hat gives (2,1,2) - (2,0,2) = (0,1,0), and a quarter turn about z makes
    // that (-1,0,0). For the v2 hand, (2,1,2) - (3,1,2) = (-1,0,0). The legacy hat point is itself
    // the offset, with no pivot taken in.
    Vec3 position;  // expected local position under the carrying part
    EulerRotation held;
  };
  // Items of 4 x 2 x 4 blocks: the pivot becomes (2, 1, 2).
  const Case cases[] = {
      {"current hat point", "ModelPoint_Hat", {2, 0, 2}, {0, 0, 0}, false, hatAnchor + Vec3(0, 1, 0), {}},
      {"turned hat point", "ModelPoint_Hat", {2, 0, 2}, {0, 0, quarter}, false, hatAnchor + Vec3(-1, 0, 0),
       {0, 0, quarter}},
      {"legacy hat point as it stands", "Hat", {1, 2, 3}, {0, 0.3, 0}, false, hatAnchor + Vec3(1, 2, 3), {0, 0.3, 0}},
      {"no point: held by its centre", "", {}, {}, false, hatAnchor, {}},
      {"hand v2", "ModelPoint_Hand_v2", {3, 1, 2}, {}, true, palm + Vec3(-1, 0, 0), {}},
      {"legacy hand, a quarter turn", "Hand", {1, 2, 0}, {}, true, palm + Vec3(-2, 1, 0), {0, 0, quarter}},
  };
  for (const auto& c : cases) {
    auto shape = PlayerFixture::item();
    if (*c.point) shape->addPoint(c.point, c.coordinates, c.rotation);
    // The rows share one player, so each hat after the first, and the second hand item, also
    // replaces the one held before.
    c.inHand ? player->EquipRightHand(shape) : player->EquipHat(shape);
    EXPECT_EQ(shape->parent(), c.inHand ? SceneObjectPtr(hand) : SceneObjectPtr(head)) << c.name;
    EXPECT_TRUE(near(shape->pivot(), {2, 1, 2})) << c.name;
    EXPECT_TRUE(near(shape->localPosition(), c.position)) << c.name;
    EXPECT_TRUE(near(shape->localRotation().asVec3(), c.held.asVec3())) << c.name;
    // A held item takes no part in physics or collisions; its own settings have to be kept
    // elsewhere until it is taken off.
    EXPECT_EQ(shape->physicsKind(), PhysicsKind::Disabled) << c.name;
    EXPECT_EQ(shape->collisionGroups(), CollisionGroups{}) << c.name;
  }
}

TEST_F(PlayerTest, TakingOffGivesBackTheItemsOwnPhysics) {
  auto player = f.arrive(false, 2, kRemoteId);
  auto head = player->Head();
  auto item = PlayerFixture::item();
  auto other = PlayerFixture::item();
  // Differs from the first item's Dynamic, so giving one item the other's saved settings would
  // show in the last checks.
  other->setPhysicsKind(PhysicsKind::StaticPerBlock);

  // The same item again: off and on, its own settings kept.
  player->EquipHat(item);
  // If the settings were saved again while the item is worn, Disabled would replace Dynamic and
  // the checks after the removal would fail.
  player->EquipHat(item);
  EXPECT_EQ(item->parent(), head);
  player->EquipHat(nullptr);
  EXPECT_EQ(item->parent(), nullptr);
  EXPECT_EQ(item->physicsKind(), PhysicsKind::Dynamic);
  EXPECT_EQ(item->collisionGroups(), CollisionGroups{3});
  EXPECT_EQ(item->collidesWithGroups(), CollisionGroups{1});
  EXPECT_EQ(player->heldItem(HeldPlace::Hat), nullptr);

  // An item held elsewhere is taken off there first.
  player->EquipRightHand(item);
  player->EquipBackpack(item);
  EXPECT_EQ(player->heldItem(HeldPlace::RightHand), nullptr);
  // The backpack hangs on the avatar itself, unlike a hat or hand item, which hangs on a body
  // part.
  EXPECT_EQ(item->parent(), player->Avatar());
  player->EquipBackpack(nullptr);
  // The hand had to give back Dynamic before the backpack saved the settings; otherwise Disabled
  // would come back here.
  EXPECT_EQ(item->physicsKind(), PhysicsKind::Dynamic);

  // Swapping hands passes each item, and an empty hand's emptiness, across.
  player->EquipRightHand(item);
  player->EquipLeftHand(other);
  player->SwapHands();
  EXPECT_EQ(player->heldItem(HeldPlace::RightHand), other);
  EXPECT_EQ(player->heldItem(HeldPlace::LeftHand), item);
  player->EquipLeftHand(nullptr);
  // The left hand is empty and the right holds the other item, so after the swap it must be the
  // right hand that is empty.
  player->SwapHands();
  EXPECT_EQ(player->heldItem(HeldPlace::RightHand), nullptr);
  EXPECT_EQ(player->heldItem(HeldPlace::LeftHand), other);
  player->EquipLeftHand(nullptr);
  EXPECT_EQ(other->physicsKind(), PhysicsKind::StaticPerBlock);

  // An item moved away meanwhile is not touched.
  player->EquipHat(item);
  f.world.root()->addChild(item);
  player->EquipHat(nullptr);
  EXPECT_EQ(item->parent(), f.world.root());
  // The item is no longer under the head, so taking off the hat doesn't restore it: it keeps
  // Disabled and not its own Dynamic.
  EXPECT_EQ(item->physicsKind(), PhysicsKind::Disabled);
}

TEST_F(PlayerTest, EquippingBeforeTheBodyExistsChangesNothing) {
  auto bare = Player::create(f.world, {9, "bare", "", false});
  auto item = PlayerFixture::item();
  bare->EquipHat(item);
  bare->EquipRightHand(item);
  EXPECT_EQ(item->parent(), nullptr);
  EXPECT_EQ(item->physicsKind(), PhysicsKind::Dynamic);
  // One warning for each of the two calls; the prefix stops before the place, so it matches both.
  EXPECT_EQ(linesStartingWith("⚠️ Player:Equip"), 2);
}

TEST_F(PlayerTest, BlockUnderneathLooksHalfAUnitDown) {
  auto player = f.arrive();
  f.world.root()->addChild(player);
  f.mapBlock(0, 0, 0);  // the top face at 5
  struct Case {
    Vec3 position;
    bool hit;
    bool block;
  };
  // Reach is measured from the player's position to the top face at 5: 5.4 is 0.4 above and finds
  // the block, 5.6 is 0.6 above and is too far.
  const Case cases[] = {
      {{2.5, 5.4, 2.5}, true, true},
      {{2.5, 5.6, 2.5}, true, false},
      {{40, 5.4, 40}, false, false},  // over the void
  };
  for (const auto& c : cases) {
    player->setPosition(c.position);
    // The result has two levels: the outer one is absent when nothing lies below at all, the inner
    // one when what lies below is out of reach.
    auto under = player->BlockUnderneath();
    EXPECT_EQ(under.has_value(), c.hit) << c.position.y;
    if (!under) continue;
    EXPECT_EQ(under->has_value(), c.block) << c.position.y;
    if (*under) EXPECT_EQ((*under)->coords, (BlockCoords{0, 0, 0}));
  }
}

TEST_F(PlayerTest, CastRayStartsAtThePlaneOfTheLocalPlayerWhateverPlayerItIsCalledOn) {
  auto local = f.arrive();
  auto remote = f.arrive(false, 2, kRemoteId);
  f.world.root()->addChild(local);
  f.world.root()->addChild(remote);
  // Frees the camera from following the player, so the position and rotation set below stay as
  // written.
  f.world.require<CameraModes>().setFree();
  auto camera = f.world.mainCamera();
  camera->setPosition({2.5, 2.5, -40});
  camera->setRotation(EulerRotation());
  local->setPosition({2.5, 0, 0});
  remote->setPosition({2.5, 0, 20});
  f.mapBlock(0, 0, -4);  // between the camera and the player: never hit
  f.mapBlock(0, 0, 8);   // beyond
  for (const auto& p : {local, remote}) {
    auto hit = p->CastRay(CollisionGroups{1});
    ASSERT_TRUE(hit);
    // The ray starts at the local player's plane, z = 0, and the far block's face is at 8 * 5 =
    // 40. From the camera it would be 80, and from the remote player's plane 20, so 40 for both
    // players shows which plane is used.
    EXPECT_NEAR(hit->distance, 40, 1e-9);
    EXPECT_EQ(hit->block->coords, (BlockCoords{0, 0, 8}));
  }
  // Other players are not the local one, so the remote player's box is hit.
  auto any = remote->CastRay();
  ASSERT_TRUE(any);
  // The remote player is hit even though the call is made on it: only the local player is left
  // out.
  EXPECT_EQ(any->object, remote);
  // The map blocks were found through group 1 and players are in group 2, so nothing on the ray
  // matches group 3.
  EXPECT_FALSE(local->CastRay(CollisionGroups{3}));

  // A camera looking straight down: the forward line never crosses the plane.
  camera->setPosition({2.5, 60, 42.5});
  // With a pitch of a quarter turn the ray runs parallel to the plane, so it starts at the camera
  // instead. At z 42.5 it falls on the far block, whose top is at 5: 60 - 5 = 55.
  camera->setRotation(EulerRotation(std::numbers::pi / 2, 0, 0));
  auto down = remote->CastRay(CollisionGroups{1});
  ASSERT_TRUE(down);
  EXPECT_NEAR(down->distance, 55, 1e-9);
  // Against one object.
  EXPECT_TRUE(local->CastRay(*f.world.map()));
}

TEST_F(PlayerTest, AvatarLoadedComesAfterTheWearablesAndAfterAFailedRecord) {
  auto local = f.arrive();
  ASSERT_TRUE(local->Avatar());  // assigned before OnPlayerJoin
  f.answerAvatar(kNovaId, 200, "{}");
  for (const char* name : {"official.hair", "official.jacket", "official.pants"}) f.release(name);
  // Three of the four wearables are in, so the body is not complete and nothing may be announced
  // yet.
  EXPECT_TRUE(f.loadedEvents.empty());
  f.release("official.boots");
  ASSERT_EQ(f.loadedEvents.size(), 1u);
  EXPECT_EQ(f.loadedEvents[0], local);
  EXPECT_EQ(local->equipments()->size(), 4u);

  auto remote = f.arrive(false, 2, kRemoteId);
  // Read before the answer arrives, so the last check can show that a failed record leaves the
  // colours alone.
  const auto skin = remote->Head()->palette().color(AvatarModule::SKIN_1_PALETTE_INDEX);
  f.answerAvatar(kRemoteId, 500, "{}");
  // The failed record is enough for the event: no wearables are delivered for this player, and
  // waiting for them would hold it back.
  ASSERT_EQ(f.loadedEvents.size(), 2u);
  EXPECT_EQ(f.loadedEvents[1], remote);
  EXPECT_EQ(remote->Head()->palette().color(AvatarModule::SKIN_1_PALETTE_INDEX), skin);  // template colours
}

}  // namespace
}  // namespace oblar
