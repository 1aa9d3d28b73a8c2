/*
 * Drives the item editor's camera against a small built world and compares its stored state with
 * what the main camera really does. The fixture puts an item and a turned child in the world, then
 * builds the camera over both. Tests call orbit, zoom and the drag2 trio directly, in the order
 * begin, move, end, and read the result from two places: the state that cameraCurrentState points
 * to, and the world's main camera. The item and preview states are separate, so switching the
 * pointer and calling cameraRefresh switches views. A pan's end decides whether the item state
 * orbits a target or becomes free.
 */
#include "editor/item_editor_camera.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "editor/orientationcube.hpp"
#include "platform/camera.hpp"
#include "platform/world_services.hpp"
#include "tests/support/editor_items.hpp"
#include "tests/support/near.hpp"
#include "tests/support/world_fixture.hpp"
#include "ui/crosshair.hpp"
#include "ui/uikit.hpp"

namespace oblar {
namespace {

using testing::near;
// Just short of a quarter turn: about 1.5705 rad against 1.5708, so a camera at the limit still
// does not look exactly straight up or down.
constexpr double kLimit = 0.4999 * std::numbers::pi;

// An item of a 4-block cube at the origin with a turned one-block child, the highlight cube
// preloaded unless told otherwise.
struct CameraTest : ::testing::Test, testing::WorldFixture {
  std::shared_ptr<MemoryItemSource> items = std::make_shared<MemoryItemSource>();
  ItemEditorCamera::Shapes shapes;
  std::shared_ptr<EditableVoxelShape> item = testing::solidCube(4);
  std::shared_ptr<EditableVoxelShape> child = testing::solidCube(1, RgbaColor::red());
  // Recording the flag, not just a count, shows that it has already changed when the callback
  // runs.
  std::vector<bool> drawModes;  // dragging2 at each refreshDrawMode
  // Declared last, so it is destroyed first, while drawModes, which its callback writes to, still
  // exists.
  std::unique_ptr<ItemEditorCamera> cam;

  // The order matters: the selector must be in the source before the preload asks for it, and the
  // frame runs before the camera is built. The callback reads cam, which is still null during
  // construction, so it may only run once the assignment is done.
  explicit CameraTest(bool withSelector = true) {
    platform.setItemSource(items);
    if (withSelector) testing::storeShape(*items, "official.cube_selector", *testing::solidCube(10));
    auto& services = world.require<WorldServices>();
    services.setWorldConfig({{{"cube_selector"}}});
    services.preloadItems({});
    world.step(1.0 / 60);
    world.root()->addChild(item);
    item->addChild(child);
    child->setLocalPosition({10, 2, 0});
    // With the child turned, a block centre cannot be found by adding offsets, so a mix-up of
    // block and world space shows in the pan test.
    child->setLocalRotation(EulerRotation(0, 0.7, 0.2));
    shapes = {item, child};
    cam = std::make_unique<ItemEditorCamera>(world, shapes, [this] { drawModes.push_back(cam->dragging2); });
  }
  const std::shared_ptr<SceneCamera>& main() const { return world.mainCamera(); }
  // Points the main camera at a world point from 30 units along `from`.
  void look(const Vec3& at, const Vec3& from) {
    // Moves the main camera behind the editor camera's back: cameraStates keeps its old values
    // until a pan ends.
    main()->setFree();
    main()->setPosition(at + from.normalized() * 30);
    main()->setForward(-from);
  }
};

// The config still names the selector, but the source holds no such item, so the preload has
// nothing to deliver.
struct CameraWithoutSelectorTest : CameraTest {
  CameraWithoutSelectorTest() : CameraTest(false) {}
};

TEST_F(CameraTest, PitchStaysWithinTheLimitAndTheCubeTurnsAlong) {
  auto& cube = world.require<OrientationCube>();
  cube.init();
  cam->fitObjectToScreen(*item);
  // One unit of dy is 0.01 rad. The first step asks for +1000 rad and stops at +kLimit, the second
  // asks for -1000 and stops at -kLimit, and the last climbs to -kLimit + 0.03, which shows that
  // the pitch does not stick at the limit.
  for (const double dy : {-1e5, 1e5, -3.0}) {
    const double before = cam->cameraCurrentState->cameraRotation.x;
    cam->orbit(2, dy);
    const double x = cam->cameraCurrentState->cameraRotation.x;
    EXPECT_NEAR(x, std::clamp(before - dy * 0.01, -kLimit, kLimit), 1e-12);
    EXPECT_NEAR(main()->rotation().x, x, 1e-9);
    EXPECT_TRUE(near(cube.camera->rotation().asVec3(), main()->rotation().asVec3(), 1e-9));
  }
  // Orbiting keeps the distance to the target.
  EXPECT_NEAR((main()->position() - *cam->cameraStates.item.target).length(),
              cam->cameraStates.item.cameraDistance, 1e-9);
}

TEST_F(CameraTest, FitOrbitsTheItemCentreFromBehind) {
  cam->fitObjectToScreen(*item);
  const auto& s = cam->cameraStates.item;
  ASSERT_TRUE(s.target);
  // Half of the 4-block side on each axis; the child at x = 10 does not shift the centre.
  EXPECT_TRUE(near(*s.target, {2, 2, 2}));
  EXPECT_EQ(s.cameraMode, EditorCameraMode::SATELLITE);
  EXPECT_GT(s.cameraDistance, 4);
  EXPECT_TRUE(near((*s.target - main()->position()).normalized(), main()->forward(), 1e-9));
  EXPECT_TRUE(near(main()->rotation().asVec3(), ItemEditorCamera::kStartRotation, 1e-9));
}

TEST_F(CameraTest, ZoomHasAFloorAndScalesWithDistance) {
  cam->fitObjectToScreen(*item);
  struct Case {
    double distance, value, expected, factor;
  };
  // The step is value * 0.05 * factor. At 10 a value of 2 adds 0.1; at 35 the factor is 2, so it
  // adds 0.2. From 6, -100 would give 6 - 5 = 1, which the floor raises to 5.
  for (const Case c :
       {Case{10, 2, 10.1, 1}, Case{35, 2, 35.2, 2}, Case{6, -100, 5, 1}, Case{15, -2, 14.9, 1}}) {
    cam->cameraStates.item.cameraDistance = c.distance;
    EXPECT_DOUBLE_EQ(cam->getCameraDistanceFactor(), c.factor);
    cam->zoom(c.value);
    EXPECT_NEAR(cam->cameraStates.item.cameraDistance, c.expected, 1e-12);
    EXPECT_NEAR((main()->position() - *cam->cameraStates.item.target).length(), c.expected, 1e-9);
  }
  // A pan step at 35 is twice one at 15.
  for (const double distance : {15.0, 35.0}) {
    cam->cameraStates.item.cameraDistance = distance;
    cam->drag2Begin();
    // Read after drag2Begin, so the difference holds the movement of drag2 alone.
    const Vec3 before = main()->position();
    PointerInput e(world, {0.5, 0.5}, {10, 0}, true, 5);
    cam->drag2(e);
    // A pointer move of 10 shifts the camera by 10 * 0.1 * factor: 1 at distance 15 and 2 at 35.
    // It goes left for a move to the right, so the scene follows the pointer.
    EXPECT_NEAR((main()->position() - before).length(), distance == 15 ? 1 : 2, 1e-9);
    EXPECT_TRUE(near((main()->position() - before).normalized(), main()->left(), 1e-9));
    cam->drag2End();
  }
}

TEST_F(CameraTest, PanEndingOnATurnedChildBlockOrbitsItsCentre) {
  cam->fitObjectToScreen(*item);
  const Vec3 centre = child->blockToWorld({0.5, 0.5, 0.5});
  look(centre, {1, 3, -2});
  cam->drag2Begin();
  EXPECT_TRUE(cam->dragging2);
  EXPECT_TRUE(world.require<Crosshair>().node()->isVisible());
  // Starting the pan does not show the highlight; it appears only once refreshBlockHighlight has
  // looked for a block.
  EXPECT_TRUE(cam->blockHighlight->isHidden());
  cam->refreshBlockHighlight();
  ASSERT_FALSE(cam->blockHighlight->isHidden());
  EXPECT_TRUE(near(cam->blockHighlight->position(), centre, 1e-9));
  EXPECT_TRUE(near(cam->blockHighlight->forward(), child->forward(), 1e-9));
  EXPECT_EQ(cam->blockHighlight->drawFlags(), unsigned(kDrawHighlighted));
  // The selector is 10 blocks wide, so at 1/9 it spans about 1.11 blocks and stands slightly
  // outside the block it marks.
  EXPECT_NEAR(cam->blockHighlight->localScale().x, 1.0 / 9, 1e-12);

  const Vec3 standing = main()->position();
  cam->drag2End();
  const auto& s = cam->cameraStates.item;
  EXPECT_EQ(s.cameraMode, EditorCameraMode::SATELLITE);
  EXPECT_TRUE(near(*s.target, centre, 1e-9));
  // The new distance is the one the camera already stands at, 30 here, so ending the pan does not
  // make the view jump.
  EXPECT_NEAR(s.cameraDistance, (standing - centre).length(), 1e-9);
  EXPECT_FALSE(cam->dragging2);
  EXPECT_FALSE(world.require<Crosshair>().node()->isVisible());
  EXPECT_EQ(drawModes, (std::vector<bool>{true, false}));
}

TEST_F(CameraTest, PanEndingOnNothingFreesTheCamera) {
  cam->fitObjectToScreen(*item);
  // The camera stands at y = 530 looking straight down, where the pan finds no block to orbit.
  look({0, 500, 0}, {0, 1, 0});
  cam->drag2Begin();
  // A zoom during the pan moves the camera along its view and leaves the state alone.
  const auto stateBefore = cam->cameraStates.item;
  Vec3 before = main()->position();
  cam->zoom(20);
  // 20 * 0.05 is 1, so the move is exactly one distance factor.
  EXPECT_TRUE(near(main()->position() - before, main()->backward() * cam->getCameraDistanceFactor(), 1e-9));
  EXPECT_EQ(cam->cameraStates.item.cameraDistance, stateBefore.cameraDistance);
  EXPECT_EQ(cam->cameraStates.item.cameraMode, EditorCameraMode::SATELLITE);

  cam->drag2End();
  const auto& s = cam->cameraStates.item;
  EXPECT_EQ(s.cameraMode, EditorCameraMode::FREE);
  EXPECT_TRUE(near(s.cameraPosition, main()->position()));
  EXPECT_TRUE(cam->blockHighlight->isHidden());
  // Free: zoom has no limit, a drag turns in place.
  before = main()->position();
  cam->zoom(-2000);
  // -2000 * 0.05 gives 100 forward at a factor of 1; the floor of 5 applies only to orbiting.
  EXPECT_TRUE(near(main()->position() - before, main()->forward() * 100, 1e-9));
  before = main()->position();
  cam->orbit(30, 0);
  world.step(1.0 / 60);
  EXPECT_TRUE(near(main()->position(), before, 1e-9));
  // Recentring orbits the item again.
  cam->fitObjectToScreen(*item);
  EXPECT_EQ(s.cameraMode, EditorCameraMode::SATELLITE);
}

TEST_F(CameraTest, PointsModeIgnoresPansAndTheEditViewComesBack) {
  cam->fitObjectToScreen(*item);
  cam->orbit(40, 10);
  world.step(1.0 / 60);
  const Vec3 editPosition = main()->position();
  const EulerRotation editRotation = main()->rotation();

  auto& preview = cam->cameraStates.preview;
  // Changing the pointer alone moves nothing; cameraRefresh applies the chosen state to the main
  // camera.
  cam->cameraCurrentState = &preview;
  preview.target = Vec3(0, 5, 0);
  preview.cameraDistance = 20;
  cam->cameraRefresh();
  const Vec3 previewPosition = main()->position();
  EXPECT_NEAR((previewPosition - Vec3(0, 5, 0)).length(), 20, 1e-9);
  cam->drag2Begin();
  EXPECT_FALSE(cam->dragging2);
  cam->drag2(PointerInput(world, {0.5, 0.5}, {50, 50}, true, 5));
  cam->drag2End();
  world.step(1.0 / 60);
  EXPECT_TRUE(near(main()->position(), previewPosition, 1e-9));
  // The ignored pan must not reach the draw mode callback either, at its start or its end.
  EXPECT_TRUE(drawModes.empty());

  // The preview wrote its target and distance to its own state, so the edit view is still complete
  // here.
  cam->cameraCurrentState = &cam->cameraStates.item;
  cam->cameraRefresh();
  world.step(1.0 / 60);
  EXPECT_TRUE(near(main()->position(), editPosition, 1e-9));
  EXPECT_TRUE(near(main()->rotation().asVec3(), editRotation.asVec3(), 1e-9));
}

TEST_F(CameraTest, ARefreshWithoutTargetOnlyTurns) {
  const Vec3 position = main()->position();
  // A fresh state has a start rotation but no target, hence no point from which to work out a
  // position.
  cam->cameraRefresh();
  EXPECT_TRUE(near(main()->rotation().asVec3(), ItemEditorCamera::kStartRotation, 1e-9));
  EXPECT_EQ(main()->position(), position);
}

TEST_F(CameraWithoutSelectorTest, NoHighlightWithoutTheSelectorItem) {
  EXPECT_FALSE(cam->blockHighlight);
  cam->fitObjectToScreen(*item);
  look(child->blockToWorld({0.5, 0.5, 0.5}), {0, 0, -1});
  // The flag must be cleared even when there is no highlight to place.
  cam->blockHighlightDirty = true;
  cam->refreshBlockHighlight();
  EXPECT_FALSE(cam->blockHighlightDirty);
  cam->drag2Begin();
  cam->drag2(PointerInput(world, {0.5, 0.5}, {1, 1}, true, 5));
  cam->drag2End();
  // Picking the orbit target does not depend on the highlight: the block is found without it.
  EXPECT_EQ(cam->cameraStates.item.cameraMode, EditorCameraMode::SATELLITE);
}

}  // namespace
}  // namespace oblar
