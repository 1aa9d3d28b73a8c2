/*
 * Checks the small orientation cube in the corner of the screen: its own camera, the model that
 * loads later, the six text labels and the visibility switch. init() sets up the camera at once,
 * while the model waits in a fake item source until a test releases it. Tests that need the model
 * call init(), then arrive(), and look at cube.cube or cube.texts after that.
 */
#include "editor/orientationcube.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/screen.hpp"
#include "tests/support/editor_items.hpp"
#include "tests/support/fake_item_source.hpp"
#include "tests/support/near.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

using testing::near;

// Bases are constructed before members, so platform and world exist when the initializers run, and
// the fake source is in place before the cube is required.
struct OrientationCubeTest : ::testing::Test, testing::WorldFixture {
  testing::FakeItemSource& items = testing::installFakeItemSource(platform);
  OrientationCube& cube = world.require<OrientationCube>();

  OrientationCubeTest() {
    world.screen().setSize(1000, 800);
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed store is reported
    // with EXPECT.
    EXPECT_TRUE(testing::storeShape(items.stored, std::string(OrientationCube::kModelReference),
                                    *testing::solidCube(10)));
  }
  // The step after the release lets the world take in the model. A failed ASSERT leaves just this
  // helper; the calling test carries on.
  void arrive() {
    ASSERT_TRUE(items.release(std::string(OrientationCube::kModelReference)));
    world.step(1.0 / 60);
  }
  // Finds hidden labels too: hiding takes away a label's parent but leaves it in cube.texts.
  std::shared_ptr<TextLabel> label(const std::string& text) const {
    for (const auto& t : cube.texts)
      if (t->text() == text) return t;
    return nullptr;
  }
};

TEST_F(OrientationCubeTest, DefaultSquareSitsInTheTopRightCorner) {
  cube.init();
  ASSERT_TRUE(cube.camera);
  // The 100-unit square keeps 5 units from both edges: 1000 - 100 - 5 = 895 and 800 - 100 - 5 =
  // 695.
  EXPECT_EQ(cube.camera->viewport(), (ScreenRect{895, 695, 100, 100}));
  EXPECT_EQ(cube.camera->viewSize(), Vec2(100, 100));
  EXPECT_EQ(cube.layer, 5);
  EXPECT_TRUE(cube.isVisible());
  EXPECT_FALSE(cube.cube);
}

TEST_F(OrientationCubeTest, ASetterBeforeInitInitialises) {
  cube.setSize(60);
  ASSERT_TRUE(cube.camera);
  EXPECT_EQ(cube.layer, 5);
  // The origin still belongs to the default size of 100. Resizing does not move it; a corner
  // recomputed for 60 would start at x = 1000 - 60 - 5 = 935.
  EXPECT_EQ(cube.camera->viewport(), (ScreenRect{895, 695, 60, 60}));
  cube.setScreenPosition(10, 20);
  EXPECT_EQ(cube.camera->viewport(), (ScreenRect{10, 20, 60, 60}));
}

TEST_F(OrientationCubeTest, ALayerSetBeforeTheModelReachesItWhenItArrives) {
  cube.init();
  cube.setLayer(6);
  EXPECT_EQ(cube.camera->layers(), RenderLayers({6}));
  arrive();
  ASSERT_TRUE(cube.cube);
  EXPECT_EQ(cube.cube->layers(), RenderLayers({6}));
  ASSERT_EQ(cube.texts.size(), 6u);
  for (const auto& t : cube.texts) EXPECT_EQ(t->layers(), RenderLayers({6}));
  // The model: centre pivot, no physics, group 3, orbited from 17 units away.
  EXPECT_EQ(cube.cube->pivot(), Vec3(5, 5, 5));
  EXPECT_EQ(cube.cube->physicsKind(), PhysicsKind::Disabled);
  EXPECT_EQ(cube.cube->collisionGroups(), CollisionGroups({3}));
  EXPECT_NEAR((cube.camera->position() - cube.cube->position()).length(), 17, 1e-9);
  auto front = label("Front");
  ASSERT_TRUE(front);
  // Half of the 10-unit cube is 5, so the label floats 0.1 in front of its face.
  EXPECT_TRUE(near(front->localPosition(), {0, 0, 5.1}));
  EXPECT_EQ(front->color(), RgbaColor::white());
  EXPECT_EQ(front->backgroundColor(), RgbaColor::transparent());
  EXPECT_EQ(front->padding(), 0);
}

TEST_F(OrientationCubeTest, LabelsShowOnlyWhileTheirFaceIsTowardsTheCamera) {
  cube.init();
  arrive();
  // Looking along -Z at the front face: the front label faces the camera.
  struct Case {
    double facing;  // the Top label's forward . the camera's forward
    bool shown;
  };
  // The middle cases bracket the cutoff at -0.3: a label stays a little after its face has turned
  // away.
  for (const Case c : {Case{1, true}, Case{-0.2999, true}, Case{-0.3001, false}, Case{-1, false}}) {
    // With no yaw, the camera's forward (0, -sin x, cos x) meets the Top label's (0, -1, 0)
    // at sin x.
    cube.setRotation(EulerRotation(std::asin(c.facing), 0, 0));
    EXPECT_EQ(label("Top")->parent() == cube.cube, c.shown) << c.facing;
  }
  cube.setRotation(EulerRotation(0, std::numbers::pi, 0));
  EXPECT_TRUE(label("Front")->parent());
  EXPECT_FALSE(label("Back")->parent());
  // The rotation is a copy: turning the main camera does not turn the cube.
  world.mainCamera()->setRotation(EulerRotation(0.4, 0, 0));
  world.step(1.0 / 60);
  EXPECT_NEAR(cube.camera->rotation().y, std::numbers::pi, 1e-9);
}

TEST_F(OrientationCubeTest, WithoutAModelTheCameraStillWorks) {
  for (const bool damaged : {false, true}) {
    auto& c = damaged ? world.require<OrientationCube>() : cube;
    c.init();
    if (damaged) {
      items.releaseWith(std::string(OrientationCube::kModelReference), ByteData{1, 2, 3});
    } else {
      items.releaseWith(std::string(OrientationCube::kModelReference), std::nullopt);
    }
    world.step(1.0 / 60);
    EXPECT_FALSE(c.cube);
    EXPECT_TRUE(c.texts.empty());
    c.setRotation(EulerRotation(0.2, 0.3, 0));
    c.setLayer(7);
    EXPECT_EQ(c.camera->layers(), RenderLayers({7}));
    c.toggle();
    EXPECT_FALSE(c.isVisible());
    c.toggle();
    EXPECT_TRUE(c.isVisible());
    // With an argument toggle() sets the state instead of flipping it; a flip would hide the cube
    // here.
    c.toggle(true);
    EXPECT_TRUE(c.isVisible());
    c.hide();
    EXPECT_FALSE(c.isVisible());
    c.show();
    EXPECT_TRUE(c.isVisible());
  }
}

}  // namespace
}  // namespace oblar
