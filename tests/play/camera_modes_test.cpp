// Camera modes: free, satellite, first and third person, with the avatar hidden and shown.
#include <gtest/gtest.h>

#include <numbers>

#include "platform/input.hpp"
#include "platform/script.hpp"
#include "tests/play/player_fixture.hpp"
#include "tests/support/near.hpp"

namespace oblar {
namespace {

using testing::kRemoteId;
using testing::near;
using testing::PlayerFixture;

struct CameraModesTest : ::testing::Test {
  PlayerFixture f;
  CameraModes& modes = f.world.require<CameraModes>();
  SceneCameraPtr camera = f.world.mainCamera();

  void wheel(double delta) { f.bus.Send(LocalEvent::Name::PointerWheel, {Value(delta)}); }
  // A frame with no time: the modes place their cameras, nothing falls.
  void frame() { f.world.step(0); }

  CameraModeConfig on(const SceneObjectPtr& target) {
    CameraModeConfig config;
    config.target = target;
    return config;
  }

  static bool wearablesHidden(const Player& player) {
    for (const auto& [slot, shape] : *player.equipments()) {
      if (!shape->isHiddenSelf()) return false;
    }
    return true;
  }
  static bool bodyHidden(const Player& player) {
    return player.Head()->isHiddenSelf() && !player.Head()->isHidden() && player.Avatar()->isHiddenSelf() &&
           findBodyPart(player, "RightArm")->isHidden() && findBodyPart(player, "LeftLeg")->isHidden();
  }
  static bool bodyShown(const Player& player) {
    return !player.Head()->isHiddenSelf() && !player.Avatar()->isHiddenSelf() &&
           !findBodyPart(player, "RightArm")->isHidden() && !findBodyPart(player, "LeftLeg")->isHidden();
  }
};

TEST_F(CameraModesTest, TheLocalPlayerStartsInThirdPerson) {
  f.world.pointer().hide();
  auto player = f.arrive();
  EXPECT_EQ(modes.modeOf(*camera), CameraModes::Kind::ThirdPerson);
  EXPECT_EQ(modes.zoomDistance(*camera), 40);
  EXPECT_TRUE(f.world.pointer().isShown());
}

TEST_F(CameraModesTest, SatelliteKeepsTheTargetAtItsDistanceAlongTheView) {
  auto target = Value::map({{"target", Value::list({Value(1), Value(2), Value(3)})}});
  modes.setSatellite(target);
  for (const EulerRotation r : {EulerRotation(), EulerRotation(0.4, 1.1, 0), EulerRotation(-0.8, -2.5, 0.3)}) {
    camera->setRotation(r);
    frame();
    EXPECT_TRUE(near(camera->position() + camera->forward() * 30, {1, 2, 3}, 1e-9));
  }
  // An object is followed by its position, at the given distance.
  auto ball = SceneObject::create("ball");
  f.world.root()->addChild(ball);
  CameraModeConfig config = on(ball);
  config.distance = 12.5;
  modes.setSatellite(config);
  ball->setPosition({10, 0, -4});
  frame();
  EXPECT_TRUE(near(camera->position() + camera->forward() * 12.5, {10, 0, -4}, 1e-9));
  // A target that is gone leaves the camera where it is.
  const Vec3 before = camera->position();
  ball->removeFromParent();
  ball.reset();
  config.target = {};
  camera->setRotation(EulerRotation(0, 1, 0));
  frame();
  EXPECT_TRUE(near(camera->position(), before));
}

TEST_F(CameraModesTest, TheWheelZoomsWithinTheLimits) {
  auto ball = SceneObject::create("ball");
  f.world.root()->addChild(ball);
  struct Case {
    Value maxZoom;
    std::vector<double> deltas;
    double zoom;
  };
  const Case cases[] = {
      {Value(), {25}, 42.5},
      {Value(), {100, 1000}, 75},
      {Value(50.5), {200}, 50.5},
      {Value("60"), {500}, 75},  // a text is not a number: the default stays
      {Value(), {-100, -1000}, 0},
  };
  for (const auto& c : cases) {
    auto config = Value::map({{"target", Value(SceneObjectPtr(ball))}});
    if (!c.maxZoom.isNil()) config.asMap()->set("maxZoomDistance", c.maxZoom);
    modes.setThirdPerson(config);
    for (double d : c.deltas) wheel(d);
    EXPECT_DOUBLE_EQ(*modes.zoomDistance(*camera), c.zoom);
  }
  // A minimum is reached at or below it.
  CameraModeConfig config = on(ball);
  config.minZoomDistance = 39.5;
  modes.setThirdPerson(config);
  wheel(-5);
  EXPECT_DOUBLE_EQ(*modes.zoomDistance(*camera), 39.5);
}

TEST_F(CameraModesTest, ThirdPersonStandsInFrontOfWallsAndUnderCeilings) {
  auto ball = SceneObject::create("ball");
  f.world.root()->addChild(ball);
  ball->setPosition({2.5, 1, 0});
  camera->setRotation(EulerRotation());
  modes.setThirdPerson(on(ball));
  frame();
  // In the open: lifted by 3, the zoom distance back.
  EXPECT_TRUE(near(camera->position(), {2.5, 4, -40}));
  // A wall 10 behind the lifted start point: half a unit in front of it.
  f.mapBlock(0, 0, -3);  // z from -15 to -10
  frame();
  EXPECT_TRUE(near(camera->position(), {2.5, 4, -9.5}));

  // A player: the start point is the top of its box, 14.5 above, and 3 more in the open.
  auto player = f.arrive(false, 2, kRemoteId);
  f.world.root()->addChild(player);
  player->setPosition({32.5, 3.5, 2.5});
  modes.setThirdPerson(on(player));
  frame();
  const Vec3 start(32.5, 3.5 + 14.5 + 3, 2.5);
  EXPECT_TRUE(near(camera->position(), start + camera->backward() * 40, 1e-9));
  EXPECT_TRUE(near(camera->forward(), player->Head()->forward(), 1e-9));
  // A ceiling 2 above the top of the box lifts by 2.
  f.mapBlock(6, 4, 0);  // y from 20
  frame();
  const Vec3 lifted(32.5, 20, 2.5);
  const double back = (camera->position() - lifted).length();
  EXPECT_TRUE(near(camera->position() - camera->backward() * back, lifted, 1e-6));
}

TEST_F(CameraModesTest, ThirdPersonHidesTheAvatarBelowAZoomOf4) {
  auto player = f.arrive();
  f.world.root()->addChild(player);
  f.dressOfficially();
  auto hat = PlayerFixture::item();
  player->EquipHat(hat);
  auto hair = (*player->equipments()).at("hair");

  wheel(-360);
  frame();
  EXPECT_DOUBLE_EQ(*modes.zoomDistance(*camera), 4);
  EXPECT_TRUE(bodyShown(*player));
  wheel(-1);
  frame();
  EXPECT_LT(*modes.zoomDistance(*camera), 4);
  EXPECT_TRUE(bodyHidden(*player));
  EXPECT_TRUE(wearablesHidden(*player));
  EXPECT_TRUE(hair->isHiddenSelf());
  EXPECT_TRUE(hat->isVisibleInTree());
  EXPECT_FALSE(hat->isHiddenSelf());
  wheel(1);
  frame();
  EXPECT_TRUE(bodyShown(*player));
  EXPECT_FALSE(hair->isHiddenSelf());
  for (const auto& [slot, shape] : *player->equipments()) EXPECT_FALSE(shape->isHiddenSelf()) << slot;
}

TEST_F(CameraModesTest, FirstPersonBeforeTheAvatarLoadedWaitsOnce) {
  auto player = f.arrive();
  CameraModeConfig config = on(player);
  modes.setFirstPerson(config);
  modes.setFirstPerson(config);
  EXPECT_EQ(camera->parent(), player->Head());
  EXPECT_TRUE(near(camera->localPosition(), {}));
  EXPECT_FALSE(f.world.pointer().isShown());
  EXPECT_TRUE(bodyHidden(*player));
  EXPECT_EQ(modes.pendingWaits(), 1u);
  f.dressOfficially();
  EXPECT_EQ(modes.pendingWaits(), 0u);
  EXPECT_TRUE(modes.avatarLoaded(*player));
  EXPECT_TRUE(wearablesHidden(*player));

  // A reload takes the camera into the new head, and the new body waits for its wearables.
  f.players.loadAvatar(player);
  EXPECT_EQ(camera->parent(), player->Head());
  EXPECT_FALSE(modes.avatarLoaded(*player));
  EXPECT_TRUE(bodyHidden(*player));
  EXPECT_EQ(modes.pendingWaits(), 1u);
  f.dressOfficially();
  EXPECT_TRUE(wearablesHidden(*player));

  // Free mode afterwards undoes nothing and leaves the camera where the head was.
  const Vec3 at = camera->position();
  modes.setFree();
  EXPECT_EQ(camera->parent(), f.world.root());
  EXPECT_TRUE(near(camera->position(), at, 1e-9));
  EXPECT_TRUE(bodyHidden(*player));
}

TEST_F(CameraModesTest, ASecondSetterRemovesTheFirstsListeners) {
  auto player = f.arrive();
  auto thirdPerson = modes.listenersOf(*camera);
  ASSERT_EQ(thirdPerson.size(), 2u);
  modes.setSatellite(on(player));
  auto satellite = modes.listenersOf(*camera);
  EXPECT_EQ(satellite.size(), 1u);
  EXPECT_EQ(modes.zoomDistance(*camera), std::nullopt);
  // The third person's listeners are gone from the bus: the wheel reaches no zoom and the
  // frame places the camera as a satellite only.
  for (const auto& l : thirdPerson) l->callback = [](const Args&) -> Value { ADD_FAILURE() << "still listening"; return {}; };
  wheel(10);
  frame();
  EXPECT_TRUE(near(camera->position() + camera->forward() * 30, player->position(), 1e-9));
  // A camera has one mode each: another camera gets its own.
  auto extra = SceneCamera::create();
  f.world.root()->addChild(extra);
  CameraModeConfig config = on(player);
  config.camera = extra;
  modes.setThirdPerson(config);
  EXPECT_EQ(modes.modeOf(*extra), CameraModes::Kind::ThirdPerson);
  EXPECT_EQ(modes.modeOf(*camera), CameraModes::Kind::Satellite);
}

TEST_F(CameraModesTest, AnOrbitOrFollowTheWorldSetsWins) {
  auto ball = SceneObject::create("ball");
  f.world.root()->addChild(ball);
  modes.setThirdPerson(on(ball));
  camera->setOrbit(Vec3(100, 0, 0), 10);
  frame();
  EXPECT_TRUE(near(camera->position() + camera->forward() * 10, {100, 0, 0}, 1e-9));
  camera->setFree();
  frame();
  EXPECT_TRUE(near(camera->position() + camera->forward() * 40, ball->position() + Vec3(0, 3, 0), 1e-9));
}

TEST_F(CameraModesTest, SettersRefuseWhatTheyCannotUse) {
  auto ball = SceneObject::create("ball");
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[&] { modes.setSatellite(CameraModeConfig{}); }, "camera_modes:setSatellite(config) - config.target can't be nil"},
      {[&] { modes.setFirstPerson(CameraModeConfig{}); },
       "camera_modes:setFirstPerson(config) - config.target can't be nil"},
      {[&] { modes.setThirdPerson(); }, "camera_modes:setThirdPerson(config) - config.target can't be nil"},
      {[&] { modes.setThirdPerson(Value()); }, "camera_modes:setThirdPerson(config) - config.target can't be nil"},
      {[&] { modes.setFree(Value(5)); }, "camera_modes:setFree(config) - config should be a table"},
      {[&] { modes.setSatellite(Value("x")); }, "camera_modes:setSatellite(config) - config should be a table"},
      {[&] { modes.setFirstPerson(Value(true)); }, "camera_modes:setFirstPerson(config) - config should be a table"},
      {[&] { modes.setFree(Value::map({{"camera", Value(SceneObjectPtr(ball))}})); },
       "camera_modes - internal error (2)"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The other setters drive the main camera for a camera that is none.
  auto config = Value::map({{"camera", Value(SceneObjectPtr(ball))}, {"target", Value(Vec3(0, 0, 0))}});
  modes.setSatellite(config);
  EXPECT_EQ(modes.modeOf(*camera), CameraModes::Kind::Satellite);
}

}  // namespace
}  // namespace oblar
