#include "shell/oblar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "bundle/bundle.hpp"
#include "platform/camera.hpp"
#include "platform/map_shape.hpp"
#include "platform/physics_integrator.hpp"
#include "platform/voxel_shape.hpp"
#include "play/camera_modes.hpp"
#include "play/object_skills.hpp"
#include "shell/menu_startup.hpp"
#include "tests/support/hub_fixture.hpp"

namespace oblar::testing {
namespace {

constexpr double kPi = std::numbers::pi;

bool near(const Vec3& a, const Vec3& b, double eps = 1e-6) {
  return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps && std::abs(a.z - b.z) < eps;
}

std::optional<CameraModes::Kind> mainMode(HubFixture& f) {
  return f.world.require<CameraModes>().modeOf(*f.world.mainCamera());
}

// How far the main camera stands from its third-person pivot: the top of the local player's
// box, lifted (nothing is above it here).
double cameraDistance(HubFixture& f) {
  const double top = Player::kCollisionBox.max.y * Player::kScale + CameraModes::kMaxLift;
  const Vec3 pivot = f.player->position() + Vec3(0, top, 0);
  return (f.world.mainCamera()->position() - pivot).length();
}

TEST(Hub, BeforeSignInTheCameraTurnsAndBobsAndNobodyMoves) {
  HubFixture f;
  auto& hooks = f.world.hooks();
  EXPECT_FALSE(hooks.onDirPad);
  EXPECT_FALSE(hooks.onAction1);
  EXPECT_TRUE(hooks.onAction2);
  EXPECT_TRUE(f.world.pointer().isShown());
  const auto& camera = f.world.mainCamera();
  EXPECT_TRUE(std::holds_alternative<SceneCamera::Free>(camera->mode()));
  EXPECT_TRUE(near(camera->position(), Vec3(764.5, 495, 374)));
  // The local player is the player module's, in the map already with its avatar, its box and
  // step climbing; its arrival left the camera to the hub.
  ASSERT_TRUE(f.player);
  EXPECT_TRUE(f.player->Avatar());
  EXPECT_EQ(f.player->collisionBox(), Player::kCollisionBox);
  EXPECT_EQ(mainMode(f), std::nullopt);
  EXPECT_TRUE(near(f.player->position(), Oblar::kSpawnPoint));
  EXPECT_TRUE(f.world.require<ObjectSkills>().stepClimber(*f.player).has_value());

  const double yaw0 = camera->rotation().y;
  double low = 1e9, high = -1e9;
  const double dt = 1.0 / 30;
  double t = 0;
  for (; t < 2 * kPi / Oblar::kBobSpeed; t += dt) {
    f.world.step(dt);
    low = std::min(low, camera->position().y);
    high = std::max(high, camera->position().y);
    ASSERT_LE(f.hub->moveDT(), kPi);
  }
  EXPECT_NEAR(low, 467.5, 0.05);
  EXPECT_NEAR(high, 522.5, 0.05);
  EXPECT_NEAR(std::remainder(camera->rotation().y - yaw0 - 0.1 * t, 2 * kPi), 0, 1e-6);
  EXPECT_NEAR(camera->position().x, 764.5, 1e-9);
  EXPECT_NEAR(camera->position().z, 374, 1e-9);
  EXPECT_FALSE(f.hub->account.shown());
}

TEST(Hub, SignInGivesThePadAndTheJumpAndTheRespawnRuleOnlyThen) {
  HubFixture f;
  const auto firstAvatar = f.player->Avatar();
  // Idle: a fall below the map is not caught.
  f.player->setPosition(Vec3(0, -600, 0));
  f.world.step(1.0 / 60);
  EXPECT_LT(f.player->position().y, -600);

  int order = 0, hubAt = 0, laterAt = 0;
  f.menu().OnAuthComplete([&] { laterAt = ++order; });
  f.platform.accounts().setAuthenticated(f.access(), true);
  f.module().authComplete();
  EXPECT_EQ(laterAt, 1);
  (void)hubAt;
  auto& hooks = f.world.hooks();
  ASSERT_TRUE(hooks.onDirPad);
  ASSERT_TRUE(hooks.onAction1);
  EXPECT_TRUE(f.hub->account.shown());
  // The avatar is loaded again (now for the signed-in user) and the camera modes' third
  // person takes the main camera (below: behind the player at the start zoom, the wheel
  // zooming).
  const auto avatar = f.player->Avatar();
  EXPECT_NE(avatar, firstAvatar);
  EXPECT_EQ(mainMode(f), CameraModes::Kind::ThirdPerson);
  EXPECT_TRUE(near(f.player->position(), Oblar::kSpawnPoint));
  EXPECT_NEAR(f.player->rotation().y, -0.75 * kPi, 1e-9);
  EXPECT_NEAR(f.player->rotation().x, 0, 1e-9);

  // Airborne: no jump. On the floor: a jump of 100.
  hooks.onAction1();
  EXPECT_LE(f.player->velocity().y, 0);
  for (int i = 0; i < 120 && !f.player->isOnGround(); ++i) f.world.step(1.0 / 60);
  ASSERT_TRUE(f.player->isOnGround());
  hooks.onAction1();
  EXPECT_EQ(f.player->velocity().y, 100);

  // Playing: a fall is put back at the spawn point, still.
  f.player->setPosition(Vec3(10, -501, 10));
  f.player->setVelocity(Vec3(3, -40, 2));
  f.world.step(1.0 / 60);
  EXPECT_TRUE(near(f.player->position(), Oblar::kSpawnPoint, 1));
  EXPECT_NEAR(f.player->rotation().y, -0.75 * kPi, 1e-9);
  f.world.step(1.0 / 60);
  EXPECT_NEAR(cameraDistance(f), CameraModes::kStartZoom, 1);
  f.world.input().pointerWheel(100);
  f.world.step(1.0 / 60);
  EXPECT_NEAR(cameraDistance(f), CameraModes::kStartZoom + 10, 1);

  // A second showAvatar changes nothing.
  f.player->setPosition(Vec3(1, 2, 3));
  f.hub->account.showAvatar();
  EXPECT_EQ(f.player->Avatar(), avatar);
  EXPECT_TRUE(near(f.player->position(), Vec3(1, 2, 3)));
  f.hub->account.hideAvatar();
  EXPECT_FALSE(f.player->parent());
  EXPECT_EQ(mainMode(f), CameraModes::Kind::Free);
  EXPECT_TRUE(std::holds_alternative<SceneCamera::Free>(f.world.mainCamera()->mode()));
}

TEST(Hub, TheHubsCallbackRunsBeforeTheMenusAndAtOnceWhenSignedIn) {
  {
    HubFixture f;
    std::vector<std::string> seen;
    f.menu().OnAuthComplete([&] { seen.push_back(f.world.hooks().onAction1 ? "after hub" : "before hub"); });
    f.run(0.2);  // the menu's filler joins the list
    f.platform.accounts().setAuthenticated(f.access(), true);
    f.module().authComplete();
    EXPECT_EQ(seen, std::vector<std::string>{"after hub"});
    EXPECT_EQ(f.module().topBar().username->Text(), "alice");
  }
  HubFixture f(true);
  // The callback ran inside the start hook; the player came after.
  EXPECT_TRUE(f.hub->account.shown());
  EXPECT_TRUE(f.world.hooks().onDirPad);
  EXPECT_EQ(mainMode(f), CameraModes::Kind::ThirdPerson);
  EXPECT_TRUE(near(f.player->position(), Oblar::kSpawnPoint));
  f.world.step(1.0 / 60);
  EXPECT_NEAR(cameraDistance(f), CameraModes::kStartZoom, 1);
  // Sign-in's naming reaches the player's own identity, which the chat and the avatar read.
  f.player->setIdentity("u-bob", "bob");
  EXPECT_EQ(f.player->Username(), "bob");
  EXPECT_EQ(f.player->UserID(), "u-bob");
  EXPECT_EQ(f.player->info().username, "bob");
}

TEST(Hub, OtherPlayersAreLeftAloneAndLeaversLoseStepClimbing) {
  HubFixture f;
  auto& skills = f.world.require<ObjectSkills>();
  auto bob = f.world.require<Players>().arrive({2, "bob", "u-bob", false});
  EXPECT_FALSE(skills.stepClimber(*bob));
  EXPECT_FALSE(bob->parent());
  f.world.require<Players>().depart(2);
  f.world.require<Players>().depart(1);
  EXPECT_FALSE(skills.stepClimber(*f.player));
}

TEST(Hub, ChunksStandAtTheirPlacesWithGroundUnderTheSpawnPoint) {
  {
    HubFixture f(false, HubFixture::Items::Avatar);
    EXPECT_TRUE(f.hub->chunks().empty());
  }
  HubFixture f(false, HubFixture::Items::Bundle);
  ASSERT_EQ(f.hub->chunks().size(), 5u);
  const Vec3 expected[] = {{0, 0, 0}, {44, 110, -550}, {-55, -33, 506}, {775.5, -22, 0}, {638, 71.5, -418}};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto& c = *f.hub->chunks()[i];
    EXPECT_TRUE(near(c.position(), expected[i])) << i;
    EXPECT_TRUE(near(c.localScale(), Vec3(5.5, 5.5, 5.5)));
    EXPECT_EQ(c.physicsKind(), PhysicsKind::StaticPerBlock);
    EXPECT_EQ(c.collisionGroups(), f.world.map()->collisionGroups());
    EXPECT_EQ(static_cast<bool>(c.drawFlags() & kDrawSkipInnerSeeThroughFaces), i < 4) << i;
    EXPECT_EQ(c.parent(), f.world.root());
  }
  EXPECT_TRUE(dynamic_cast<EditableVoxelShape*>(f.hub->chunks()[1].get()));
  EXPECT_FALSE(dynamic_cast<EditableVoxelShape*>(f.hub->chunks()[0].get()));
  // The title screen shows the bundle's logo and badge.
  auto& startup = *f.world.loaded<MenuStartup>();
  ASSERT_TRUE(startup.logo());
  ASSERT_TRUE(startup.alpha());
  EXPECT_NEAR(startup.alpha()->Height(), startup.logo()->Height() * 3 / 9, 1e-6);
  // The player dropped at the spawn point lands and stays near it.
  for (int i = 0; i < 600 && !f.player->isOnGround(); ++i) f.world.step(1.0 / 60);
  EXPECT_TRUE(f.player->isOnGround());
  EXPECT_GT(f.player->position().y, 0);
  EXPECT_NEAR(f.player->position().x, Oblar::kSpawnPoint.x, 1);
  EXPECT_NEAR(f.player->position().z, Oblar::kSpawnPoint.z, 1);
}

}  // namespace
}  // namespace oblar::testing
