/*
 * Checks how a voxel shape behaves as a node of the UI: its size in points, how writes to that
 * size scale it, how one shape replaces another, and when it takes presses. Each test builds a
 * shape from blocks, hands it to the fixture's UI and reads back the node, its pivot or its shape.
 * The expected sizes start from five points per block, the scale a new node has.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/script.hpp"
#include "tests/support/ui_fixture.hpp"

namespace oblar {
namespace {

using testing::UIFixture;

struct UIKitShapeTest : ::testing::Test {
  UIFixture fx;

  // A shape of w x h x d blocks.
  static std::shared_ptr<EditableVoxelShape> box(int w, int h, int d) {
    auto shape = EditableVoxelShape::create();
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y)
        for (int z = 0; z < d; ++z) shape->addBlock(RgbaColor(200, 0, 0), {x, y, z});
    return shape;
  }
};

TEST_F(UIKitShapeTest, APlainShapeNodeIsItsBoxAndStretchesOneAxisPerWrite) {
  // 2 x 3 x 4 blocks at five points each give 10 x 15 x 20.
  auto node = fx.ui.createShape(box(2, 3, 4));
  EXPECT_NEAR(node->Width(), 10, 1e-9);
  EXPECT_NEAR(node->Height(), 15, 1e-9);
  EXPECT_NEAR(node->Depth(), 20, 1e-9);
  EXPECT_DOUBLE_EQ(node->pos().z, -uikit::UI_FAR / 2);
  node->setWidth(40);
  EXPECT_NEAR(node->Width(), 40, 1e-9);
  EXPECT_NEAR(node->Height(), 15, 1e-9);
  // Only X was rescaled: 40 points over 2 blocks is 20 per block, while Y stays at 5.
  EXPECT_NEAR(node->object()->localScale().x, 20, 1e-9);
  EXPECT_NEAR(node->object()->localScale().y, 5, 1e-9);
  // The shape is centred in the pivot, which stands at the box's centre and turns it.
  EXPECT_NEAR(node->pivot()->localPosition().x, 1, 1e-9);
  EXPECT_NEAR(node->pivot()->localPosition().z, 2, 1e-9);
  EXPECT_NEAR(node->pivot()->localRotation().y, M_PI, 1e-9);
  auto unturned = fx.ui.createShape(box(1, 1, 1), true);
  EXPECT_EQ(unturned->pivot()->localRotation().y, 0);
}

TEST_F(UIKitShapeTest, ASpherizedShapeNodeKeepsEqualSides) {
  ShapeNodeConfig config;
  config.spherized = true;
  auto node = fx.ui.createShape(box(2, 3, 6), config);
  // The diameter is the box's diagonal, sqrt(4 + 9 + 36) = 7 blocks, so each side is 35 points.
  EXPECT_NEAR(node->diameter(), 7, 1e-9);
  EXPECT_NEAR(node->Width(), 35, 1e-9);
  EXPECT_NEAR(node->Height(), 35, 1e-9);
  EXPECT_NEAR(node->Depth(), 35, 1e-9);
  node->setWidth(20);
  // All three sides follow the last write, so nothing is left of the 20 set just before.
  node->setHeight(40);
  EXPECT_NEAR(node->Width(), 40, 1e-9);
  EXPECT_NEAR(node->Height(), 40, 1e-9);
  EXPECT_NEAR(node->Depth(), 40, 1e-9);
  EXPECT_NEAR(node->pivot()->localPosition().y, 3.5, 1e-9);
}

TEST_F(UIKitShapeTest, SetShapeKeepsTheOnScreenSize) {
  auto node = fx.ui.createShape(box(2, 2, 2));
  node->setWidth(30);
  auto other = box(4, 1, 1);
  // At five points per block the new shape would measure 20 x 5. It is rescaled to the 30 x 10 the
  // old one had.
  node->setShape(other);
  EXPECT_EQ(node->shape(), other);
  EXPECT_NEAR(node->Width(), 30, 1e-9);
  EXPECT_NEAR(node->Height(), 10, 1e-9);

  auto later = box(1, 1, 1);
  // With true, the old shape is detached at once but the new one is attached only by refresh().
  node->setShape(later, true);
  EXPECT_EQ(other->parent(), nullptr);
  EXPECT_EQ(later->parent(), nullptr);  // shows from the next refresh
  node->refresh();
  EXPECT_EQ(later->parent(), node->pivot());
}

TEST_F(UIKitShapeTest, AnEmptyShapeGivesSizeZeroAndIgnoresWrites) {
  auto node = fx.ui.createShape(EditableVoxelShape::create());
  EXPECT_EQ(node->size(), Vec2(0, 0));
  node->setWidth(50);
  EXPECT_EQ(node->Width(), 0);
  EXPECT_EQ(node->shape()->parent(), nullptr);
  // It shows nothing, so a shape put in its place keeps its own size.
  node->setShape(box(2, 3, 1));
  EXPECT_NEAR(node->Width(), 10, 1e-9);
  EXPECT_NEAR(node->Height(), 15, 1e-9);
}

TEST_F(UIKitShapeTest, PressesReachTheBlockOnlyWithHandlers) {
  auto node = fx.ui.createShape(box(4, 4, 1));
  node->setPos(100, 100);
  // The node covers 20 x 20 points from (100, 100), so this tap lies on it and still passes
  // through, as no handler is set.
  EXPECT_FALSE(fx.tap(110, 110));
  std::optional<VoxelBlock> pressed;
  node->setOnPress([&](UINode&, const PointerHit& hit) { pressed = hit.block; });
  EXPECT_EQ(node->shape()->physicsKind(), PhysicsKind::TriggerPerBlock);
  // 2 points from the left is the first column on screen, which is block X 3. 17 points up is 17 /
  // 5 = 3.4, so row 3.
  EXPECT_TRUE(fx.tap(102, 117));
  ASSERT_TRUE(pressed);
  // The shape is turned to face the camera: block X grows to the left on screen.
  EXPECT_EQ(pressed->coords, (BlockCoords{3, 3, 0}));
  node->setOnPress(nullptr);
  EXPECT_FALSE(fx.tap(110, 110));
  EXPECT_EQ(node->shape()->physicsKind(), PhysicsKind::Disabled);
}

TEST_F(UIKitShapeTest, AnAbsentShapeIsRefused) {
  try {
    fx.ui.createShape(nullptr);
    // Reached only when nothing was thrown; FAIL() also ends the test.
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "ui:createShape(shape) expects a non-nil VoxelShape or EditableVoxelShape");
  }
}

}  // namespace
}  // namespace oblar
