/*
 * Covers voxel shapes and the palette each one owns. Blocks refer to 1-based palette entries, and
 * the palette counts the blocks that use each entry, so adding, replacing and removing blocks must
 * keep the two in step. The later tests cover the block box, the conversions between block, local
 * and world space, named points, and copies with their own blocks and palette. Refused edits
 * return false rather than throw.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "platform/voxel_shape.hpp"
#include "tests/support/near.hpp"

namespace oblar {
namespace {

using testing::near;

const RgbaColor kRed{255, 0, 0};
const RgbaColor kBlue{0, 0, 255};

TEST(Palette, EntriesCountsAndRecolouring) {
  auto s = EditableVoxelShape::create();
  ASSERT_TRUE(s->addBlock(kRed, {0, 0, 0}));
  ASSERT_TRUE(s->addBlock(kRed, {1, 0, 0}));  // the same entry again
  ASSERT_TRUE(s->addBlock(kBlue, {2, 0, 0}));
  ShapePalette& p = s->palette();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p.blockCount(1), 2);
  EXPECT_EQ(p.blockCount(2), 1);

  // An equal colour can be an entry of its own; lookups find the first.
  EXPECT_EQ(p.add(kRed), 3);
  EXPECT_EQ(p.find(kRed), 1);
  // The block moves from entry 1 to the equal red of entry 3, so the two counts go from 2 and 0 to
  // 1 and 1.
  EXPECT_TRUE(s->setBlockPaletteIndex({1, 0, 0}, 3));
  EXPECT_EQ(p.blockCount(1), 1);
  EXPECT_EQ(p.blockCount(3), 1);
  // Valid indices run from 1 to the palette size, here 3. The third refusal is for a cell that
  // holds no block.
  EXPECT_FALSE(s->setBlockPaletteIndex({1, 0, 0}, 4));
  EXPECT_FALSE(s->setBlockPaletteIndex({1, 0, 0}, 0));
  EXPECT_FALSE(s->setBlockPaletteIndex({9, 0, 0}, 1));

  // Rewriting an entry recolours its blocks only.
  const RgbaColor green{0, 255, 0};
  EXPECT_TRUE(p.setColor(1, green));
  EXPECT_EQ(s->block({0, 0, 0})->color, green);
  // Still red, because this block now points at entry 3 and not at the rewritten entry 1.
  EXPECT_EQ(s->block({1, 0, 0})->color, kRed);
  EXPECT_FALSE(p.setColor(0, green));

  // Replacing and removing keep the counts.
  EXPECT_TRUE(s->replaceBlock({2, 0, 0}, green));
  EXPECT_EQ(s->block({2, 0, 0})->paletteIndex, 1);
  EXPECT_EQ(p.blockCount(2), 0);
  EXPECT_TRUE(s->removeBlock({0, 0, 0}));
  EXPECT_EQ(p.blockCount(1), 1);
}

TEST(Palette, RemovingAnEntryOnlyWhenUnusedLaterBlocksFollow) {
  auto s = EditableVoxelShape::create(ShapePalette{kRed, kBlue, RgbaColor::white()});
  ASSERT_TRUE(s->addBlockWithPaletteIndex(3, {0, 0, 0}));
  ASSERT_TRUE(s->addBlockWithPaletteIndex(1, {1, 0, 0}));
  EXPECT_FALSE(s->palette().remove(1));  // used
  // White slides from entry 3 to entry 2, and the block that used it must be renumbered or it
  // would point past the end.
  EXPECT_TRUE(s->palette().remove(2));
  EXPECT_EQ(s->palette().size(), 2u);
  EXPECT_EQ(s->block({0, 0, 0})->paletteIndex, 2);
  EXPECT_EQ(s->block({0, 0, 0})->color, RgbaColor::white());
  EXPECT_EQ(s->palette().blockCount(2), 1);
  EXPECT_FALSE(s->palette().remove(5));
}

TEST(VoxelShape, BlocksRefusalsSizeAndBox) {
  auto s = EditableVoxelShape::create();
  EXPECT_EQ(s->size(), Vec3(0, 0, 0));
  EXPECT_FALSE(s->localBoundingBox().has_value());
  EXPECT_TRUE(s->addBlock(kRed, {0, -1, 0}));
  EXPECT_FALSE(s->addBlock(kBlue, {0, -1, 0}));  // taken
  // A refused block must not leave its colour behind as an unused entry.
  EXPECT_EQ(s->palette().size(), 1u);
  EXPECT_FALSE(s->addBlock(kBlue, {VoxelShape::kCoordLimit, 0, 0}));  // out of range
  EXPECT_EQ(s->palette().size(), 1u);
  EXPECT_TRUE(s->addBlock(kRed, {2, -3, 1}));
  EXPECT_EQ(s->blockCount(), 2u);
  // A block fills the unit cube upwards from its coordinates, so the maximum is the highest
  // coordinate plus 1: x 2 gives 3, y -1 gives 0.
  EXPECT_EQ(s->blockBox(), AxisBox({0, -3, 0}, {3, 0, 2}));
  EXPECT_EQ(s->size(), Vec3(3, 3, 2));
  EXPECT_TRUE(s->removeBlock({2, -3, 1}));
  EXPECT_FALSE(s->removeBlock({2, -3, 1}));
  // The box shrinks again once the outer block is gone.
  EXPECT_EQ(s->size(), Vec3(1, 1, 1));
  EXPECT_FALSE(s->replaceBlock({5, 5, 5}, kBlue));
  EXPECT_EQ(s->blocks().size(), 1u);
  EXPECT_EQ(s->blocks()[0].coords, BlockCoords(0, -1, 0));
}

TEST(VoxelShape, PivotAndConversions) {
  auto parent = SceneObject::create();
  parent->setLocalPosition({0, 10, 0});
  auto s = EditableVoxelShape::create();
  parent->addChild(s);
  s->addBlock(kRed, {0, 0, 0});
  s->addBlock(kRed, {3, 1, 1});
  s->setPivot({2, 1, 1});
  s->setLocalScale({2, 2, 2});
  s->setLocalRotation(EulerRotation(0, std::numbers::pi / 2, 0));
  EXPECT_EQ(s->blockToLocal({2, 1, 1}), Vec3(0, 0, 0));
  EXPECT_TRUE(near(s->blockToWorld({2, 1, 1}), {0, 10, 0}));
  // One block along +X in block space is 2 units along -Z in the world.
  EXPECT_TRUE(near(s->blockToWorld({3, 1, 1}), {0, 10, -2}));
  EXPECT_TRUE(near(s->worldToBlock({0, 10, -2}), {3, 1, 1}));
  // In block space the box runs from (0, 0, 0) to (4, 2, 2); subtracting the pivot gives this one.
  // Scale and rotation play no part in it.
  EXPECT_EQ(*s->localBoundingBox(), AxisBox({-2, -1, -1}, {2, 1, 1}));
  const AxisBox world = *s->worldBoundingBox(false);
  // The scale doubles the half sizes to 4, 2 and 2, the quarter turn swaps the x and z extents,
  // and the parent lifts the centre to y 10.
  EXPECT_TRUE(near(world.min, {-2, 8, -4}));
  EXPECT_TRUE(near(world.max, {2, 12, 4}));
  // Coordinates round down, not towards zero, so -0.5 belongs to cell -1.
  EXPECT_EQ(BlockCoords::containing({-0.5, 1.99, 2}), BlockCoords(-1, 1, 2));
}

TEST(VoxelShape, ModelPoints) {
  auto s = EditableVoxelShape::create();
  s->addPoint("ModelPoint_Hat", {1.5, 2, -0.5}, EulerRotation(0.1, 0, 0));
  s->addPoint("origin");
  s->addPoint("ModelPoint_Hat", {3, 3, 3});  // replaced
  ASSERT_EQ(s->points().size(), 2u);
  EXPECT_EQ(s->point("ModelPoint_Hat")->coordinates, Vec3(3, 3, 3));
  // Replacing a point resets its rotation as well; nothing of the old one is merged in.
  EXPECT_EQ(s->point("ModelPoint_Hat")->rotation, EulerRotation());
  EXPECT_EQ(s->point("origin")->coordinates, Vec3());
  EXPECT_FALSE(s->point("palm").has_value());
}

TEST(VoxelShape, CopiesReadOnlyOrEditableWithOrWithoutChildren) {
  auto s = EditableVoxelShape::create(ShapePalette{kRed}, "item");
  s->addBlockWithPaletteIndex(1, {0, 0, 0});
  s->setPivot({0.5, 0, 0.5});
  s->addPoint("palm", {1, 1, 1});
  auto child = EditableVoxelShape::create();
  child->addBlock(kBlue, {1, 1, 1});
  s->addChild(child);

  std::shared_ptr<VoxelShape> ro = s->readOnlyCopy(true);
  EXPECT_EQ(ro->typeName(), "VoxelShape");
  // The read-only copy has a different dynamic type, so a cast cannot bring the editing methods
  // back.
  EXPECT_EQ(std::dynamic_pointer_cast<EditableVoxelShape>(std::shared_ptr<SceneObject>(ro)), nullptr);
  EXPECT_EQ(ro->blockCount(), 1u);
  EXPECT_EQ(ro->pivot(), Vec3(0.5, 0, 0.5));
  EXPECT_TRUE(ro->point("palm").has_value());
  ASSERT_EQ(ro->childCount(), 1u);
  // The read-only choice applies to the copied shape itself; its child stays editable.
  EXPECT_EQ(ro->child(0)->typeName(), "EditableVoxelShape");

  // Each copy has its own palette.
  ro->palette().setColor(1, kBlue);
  EXPECT_EQ(s->block({0, 0, 0})->color, kRed);
  EXPECT_EQ(ro->block({0, 0, 0})->color, kBlue);
  EXPECT_EQ(ro->palette().blockCount(1), 1);

  auto ed = s->editableCopy(false);
  EXPECT_EQ(ed->childCount(), 0u);
  EXPECT_TRUE(ed->addBlock(kRed, {1, 0, 0}));
  EXPECT_EQ(s->blockCount(), 1u);
  EXPECT_TRUE(ed->palette().remove(ed->palette().add(kBlue)));  // the copy renumbers its own blocks
}

}  // namespace
}  // namespace oblar
