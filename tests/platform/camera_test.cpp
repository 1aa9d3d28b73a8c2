/*
 * Checks the scene camera: the modes that tie it to a target, fitting a box on screen, turning
 * screen points into rays, and copying. Orbit and follow place the camera at the target minus its
 * forward direction times the distance, and apply this again on a world step, so tests move
 * something, step, and test the same equation. The numbers rely on the fixture's 1280 by 720
 * screen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/camera.hpp"
#include "platform/screen.hpp"
#include "tests/support/near.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

using testing::near;

TEST(CameraModes, OrbitKeepsTheTargetAheadAtTheDistance) {
  testing::WorldFixture f;
  auto& cam = *f.world.mainCamera();
  cam.setRotation(EulerRotation(0.3, 1.0, 0));
  cam.setOrbit(Vec3(1, 2, 3), 30);
  EXPECT_TRUE(near(cam.position() + cam.forward() * 30, {1, 2, 3}));
  // Orbiting moves the camera and leaves its rotation alone.
  EXPECT_EQ(cam.rotation(), EulerRotation(0.3, 1.0, 0));

  cam.setRotation(EulerRotation(-0.5, 2.0, 0));  // turned by someone else
  f.world.step(0.016);
  EXPECT_TRUE(near(cam.position() + cam.forward() * 30, {1, 2, 3}));

  auto target = SceneObject::create();
  f.world.root()->addChild(target);
  cam.setOrbit(target, 17);
  // A target object is read again on each step, so moving it is enough; setOrbit() is not called
  // again.
  target->setPosition({50, 0, 0});
  f.world.step(0.016);
  EXPECT_TRUE(near(cam.position() + cam.forward() * 17, {50, 0, 0}));

  target.reset();
  // The test's pointer and the tree's must both go before the target is really gone. The index
  // counts on two children standing under the root before it.
  f.world.root()->removeChild(f.world.root()->child(2));
  const Vec3 before = cam.position();
  f.world.step(0.016);  // the target is gone: the camera stays
  EXPECT_EQ(cam.position(), before);

  cam.setFree();
  // In free mode the step must not pull the camera back to an orbit.
  cam.setPosition({7, 7, 7});
  f.world.step(0.016);
  EXPECT_EQ(cam.position(), Vec3(7, 7, 7));
}

TEST(CameraModes, FollowTakesTheTargetsYawAndKeepsItsPitch) {
  testing::WorldFixture f;
  auto player = SceneObject::create("player");
  player->setPosition({10, 0, 10});
  player->setRotation(EulerRotation(0, 1.2, 0));
  f.world.root()->addChild(player);
  auto& cam = *f.world.mainCamera();
  cam.setRotation(EulerRotation(0.25, 0, 0));
  cam.setFollow(player, 40);
  // Yaw 1.2 comes from the player, pitch 0.25 from the camera.
  EXPECT_TRUE(near(cam.rotation().asVec3(), {0.25, 1.2, 0}));
  EXPECT_TRUE(near(cam.position() + cam.forward() * 40, {10, 0, 10}));
  player->setPosition({0, 5, 0});
  f.world.step(0.016);
  EXPECT_TRUE(near(cam.position() + cam.forward() * 40, {0, 5, 0}));
}

TEST(CameraFit, MovesBackAlongTheViewUntilTheBoxFits) {
  testing::WorldFixture f;
  auto cam = SceneCamera::create();
  cam->setRotation(EulerRotation(0.32, -0.81, 0));
  const AxisBox box({-1, 0, -1}, {1, 2, 1});
  cam->fitToScreen(box, 0.8, f.world.screen());
  const Vec3 back = box.center() - cam->position();
  const double d = back.length();
  EXPECT_TRUE(near(back.normalized(), cam->forward()));
  // The bounding sphere covers 0.8 of the narrower (vertical) half angle's tangent.
  const double r = box.size().length() / 2;
  const double half = std::atan(0.8 * std::tan(30 * std::numbers::pi / 180));
  // A sphere's outline is where the line of sight touches it, hence the sine and not the tangent.
  // Here the sine is about 0.419, so d is about 4.13.
  EXPECT_NEAR(r / d, std::sin(half), 1e-12);

  cam->setProjection(Projection::Orthographic);
  cam->fitToScreen(box, 0.8, f.world.screen());
  ASSERT_TRUE(cam->viewSize());
  // Without perspective the distance does not change the size, so the view itself is fitted: 2 *
  // 1.732 / 0.8 is about 4.33 high and 7.70 wide.
  EXPECT_NEAR(cam->viewSize()->y, 2 * r / 0.8, 1e-12);
  EXPECT_NEAR(cam->viewSize()->x, 2 * r / 0.8 * 1280 / 720, 1e-9);
}

TEST(CameraRays, CentreAndScreenPoints) {
  testing::WorldFixture f;
  const ScreenInfo& screen = f.world.screen();
  auto cam = SceneCamera::create();
  cam->setPosition({0, 10, 0});
  // A quarter turn of yaw swings forward from +Z to +X, which makes the camera's right -Z.
  cam->setRotation(EulerRotation(0, std::numbers::pi / 2, 0));
  SceneRay centre = cam->centerRay();
  EXPECT_EQ(centre.origin, Vec3(0, 10, 0));
  EXPECT_TRUE(near(centre.direction, {1, 0, 0}));
  EXPECT_TRUE(near(cam->screenRay({0.5, 0.5}, screen).direction, {1, 0, 0}));
  // The top right corner: up by tan(30 degrees), right by that times the aspect.
  const double t = std::tan(std::numbers::pi / 6);
  const Vec3 corner = Vec3(1, 0, 0) + Vec3(0, 0, -1) * (t * 1280 / 720) + Vec3(0, 1, 0) * t;
  EXPECT_TRUE(near(cam->screenRay({1, 1}, screen).direction, corner.normalized()));

  // A viewport: its own centre gives the view direction.
  cam->setViewport(ScreenRect{100, 100, 200, 200});
  // Points are fractions of the whole screen even with a viewport. Its centre is at 100 + 200 / 2
  // = 200 on both axes.
  EXPECT_TRUE(near(cam->screenRay({200.0 / 1280, 200.0 / 720}, screen).direction, {1, 0, 0}));

  // The UI camera: orthographic at the origin looking along +Z, view size = the screen.
  auto ui = SceneCamera::create("ui");
  ui->setProjection(Projection::Orthographic);
  SceneRay r = ui->screenRay({0.25, 0.75}, screen);
  // Orthographic rays are parallel, so the screen point shifts the origin instead of the
  // direction: here to (-320, 180, 0).
  EXPECT_TRUE(near(r.origin, {(0.25 - 0.5) * 1280, (0.75 - 0.5) * 720, 0}));
  EXPECT_EQ(r.direction, Vec3(0, 0, 1));
  // No view size was set, so the screen's size stands in.
  EXPECT_EQ(ui->viewSizeOn(screen), Vec2(1280, 720));
}

TEST(CameraState, SwitchLayersAndCopies) {
  testing::WorldFixture f;
  auto cam = SceneCamera::create();
  EXPECT_TRUE(cam->isOn());
  // Cameras start switched on, so off has to be carried over to show up in the copy.
  cam->setOn(false);
  cam->setFarPlane(1000);
  cam->setLayers({6});
  auto copy = std::dynamic_pointer_cast<SceneCamera>(cam->copy(false));
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->isOn());
  EXPECT_EQ(copy->farPlane(), 1000);
  EXPECT_TRUE(copy->layers().has(6));
  EXPECT_EQ(f.world.mainCamera()->parent(), f.world.root());
}

}  // namespace
}  // namespace oblar
