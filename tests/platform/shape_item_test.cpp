/*
 * Takes trees of voxel shapes to item data, to voxel file bytes and back, and compares what
 * returns with what went in. shapeItemData gathers the shapes of a tree or refuses with an error,
 * and buildShapes turns item data into a flat list with its parent links, buildRootShape into one
 * tree. shapeFromVoxelFile goes from bytes to a shape in one call, so its errors are held against
 * those of readVoxelFile. Other tests spoil bytes or overstep limits and expect exact messages.
 */
#include "platform/shape_item.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace oblar {
namespace {

const RgbaColor kRed{255, 0, 0};
const RgbaColor kGreen{0, 255, 0};
const RgbaColor kBlue{0, 0, 255, 128};

// A hat: an editable root with blocks at negative coordinates, a pivot, model points and a
// collision box; a read-only brim under it carrying a plain marker (left out, with the shape
// under it) and an empty feather shape; and a plain gizmo object under the root.
std::shared_ptr<EditableVoxelShape> hat() {
  auto root = EditableVoxelShape::create("hat");
  root->addBlock(kRed, {-1, 0, -3});
  root->addBlock(kBlue, {1, 2, -1});
  root->palette().add(kRed);  // an unused duplicate entry stays
  root->setPivot({0.5, 0, -2});
  root->addPoint("ModelPoint_Hat", {0.5, 1.25, -2}, {0.1, -0.2, 3.1});
  root->addPoint("origin");
  // The box spans just the blocks: cells from (-1, 0, -3) to (1, 2, -1), with one added to the
  // upper corner because a block fills the unit above its coordinates.
  root->setCollisionBox(AxisBox({-1, 0, -3}, {2, 3, 0}));
  root->setLocalPosition({7, 8, 9});

  auto brimShape = EditableVoxelShape::create("brim 🎩");
  brimShape->addBlock(kGreen, {0, 0, 0});
  brimShape->addBlock(kGreen, {4, 0, 1});
  brimShape->setLocalPosition({3, -1.5, 0});
  brimShape->setLocalRotation(EulerRotation(0, 1.5, 0.25));
  brimShape->setLocalScale({0.5, 0.5, 2});
  auto brim = brimShape->readOnlyCopy();
  auto marker = SceneObject::create("marker");
  auto hidden = EditableVoxelShape::create("under the marker");
  hidden->addBlock(kRed, {0, 0, 0});
  marker->addChild(hidden);
  brim->addChild(marker);
  auto feather = EditableVoxelShape::create("feather");
  feather->addPoint("tip", {0, 9, 0});
  brim->addChild(feather);

  root->addChild(brim);
  root->addChild(SceneObject::create("gizmo"));
  return root;
}

// What a shape must keep through a file, its parent's name included.
std::string describe(const VoxelShape& s) {
  std::string out = s.name() + " under " + (s.parent() ? s.parent()->name() : "nothing");
  // std::to_string prints six decimals, so tiny rounding differences mostly vanish while a lost or
  // swapped value still shows.
  auto vec = [&out](const Vec3& v) { out += " (" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + ")"; };
  vec(s.localPosition());
  vec(s.localRotation().asVec3());
  vec(s.localScale());
  vec(s.pivot());
  // An unassigned box adds nothing to the text, so a box made up on reading would show as a
  // difference.
  if (auto box = s.assignedCollisionBox()) {
    vec(box->min);
    vec(box->max);
  }
  for (const auto& e : s.palette().entries()) out += " #" + std::to_string(e.color.r) + "/" + std::to_string(e.color.a);
  for (const auto& b : s.blocks()) out += " [" + std::to_string(b.coords.x) + std::to_string(b.coords.y) + std::to_string(b.coords.z) + ":" + std::to_string(b.paletteIndex) + "]";
  for (const auto& p : s.points()) {
    out += " " + p.name;
    vec(p.coordinates);
    vec(p.rotation.asVec3());
  }
  return out;
}

TEST(ShapeItemTest, AShapeTreeRoundTripsThroughTheVoxelFile) {
  auto root = hat();
  ShapePalette itemPalette{kGreen, kRed};
  auto data = shapeItemData(*root, &itemPalette);
  ASSERT_TRUE(data.item) << data.error;
  auto read = readVoxelFile(writeVoxelFile(*data.item));
  ASSERT_TRUE(read.item) << read.error;

  auto shapes = buildShapes(*read.item, true);
  // brim was added to the root before the gizmo, and the feather to brim after the marker, hence
  // children 0 and 1. The casts are not checked at run time, so a change to the order in hat has
  // to be followed here.
  const auto& brim = static_cast<const VoxelShape&>(*root->child(0));
  const auto& feather = static_cast<const VoxelShape&>(*brim.child(1));
  std::vector<const VoxelShape*> originals{root.get(), &brim, &feather};
  ASSERT_EQ(shapes.size(), originals.size());
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_EQ(describe(*shapes[i]), describe(*originals[i]));
    // The flag given to buildShapes decides the kind, not the original: brim was read-only and
    // comes back editable.
    EXPECT_TRUE(std::dynamic_pointer_cast<EditableVoxelShape>(shapes[i])) << i;
  }
  EXPECT_EQ(shapes[0]->childCount(), 1u);  // the gizmo and the marker stayed behind
  EXPECT_EQ(shapes[1]->children(), std::vector<SceneObjectPtr>{shapes[2]});
  EXPECT_FALSE(shapes[2]->assignedCollisionBox());  // none set, none made
  EXPECT_EQ(buildItemPalette(*read.item)->entries().size(), 2u);
  EXPECT_EQ(buildItemPalette(*read.item)->color(2), kRed);

  auto readOnly = buildShapes(*read.item, false);
  ASSERT_EQ(readOnly.size(), 3u);
  for (const auto& s : readOnly) EXPECT_EQ(s->typeName(), "VoxelShape");
  EXPECT_EQ(describe(*readOnly[1]), describe(brim));
}

TEST(ShapeItemTest, AGroupHoldsTopLevelShapesAndOneTreeHangsThemOnTheFirst) {
  auto group = SceneObject::create("group");
  for (const char* name : {"left", "right"}) {
    auto s = EditableVoxelShape::create(name);
    s->addBlock(kRed, {0, 0, 0});
    group->addChild(s);
  }
  group->child(0)->setLocalPosition({5, 0, 0});
  group->child(1)->setLocalPosition({1, 2, 3});
  group->child(1)->addChild(EditableVoxelShape::create("right child"));
  auto data = shapeItemData(*group);
  ASSERT_TRUE(data.item) << data.error;
  ASSERT_EQ(data.item->shapes.size(), 3u);
  // -1 marks a shape with no shape above it; otherwise parent is an index into the same list. The
  // plain group itself is not stored.
  EXPECT_EQ(data.item->shapes[1].parent, -1);
  EXPECT_EQ(data.item->shapes[2].parent, 1);
  EXPECT_TRUE(data.item->palette.empty());

  EXPECT_EQ(buildShapes(*data.item, true).size(), 3u);
  auto tree = buildRootShape(*data.item, false);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->name(), "left");
  ASSERT_EQ(tree->childCount(), 1u);
  EXPECT_EQ(tree->child(0)->name(), "right");
  // left stood at (5, 0, 0) in the group. If it keeps that place as the root, right needs a local
  // position of (-4, 2, 3) to stay at (1, 2, 3).
  EXPECT_EQ(tree->child(0)->position(), Vec3(1, 2, 3));  // placed as it was in the group
  EXPECT_EQ(tree->child(0)->child(0)->name(), "right child");
  EXPECT_FALSE(buildRootShape(VoxelItemData{}, true));

  auto imported = shapeFromVoxelFile(writeVoxelFile(*data.item), true);
  ASSERT_TRUE(imported.shape);
  EXPECT_EQ(imported.shape->typeName(), "EditableVoxelShape");
  auto refused = shapeFromVoxelFile(ByteData{'P', 'K', 3, 4}, true);
  EXPECT_FALSE(refused.shape);
  EXPECT_EQ(refused.error, "voxel file: not a voxel file");
}

// Blocks at both ends of the coordinate range come back; the file never holds cells a shape
// could not keep.
TEST(ShapeItemTest, BlocksAtTheEdgesOfTheCoordinateRangeComeBack) {
  constexpr int kEdge = VoxelShape::kCoordLimit;
  // Each pair touches one end of the range: the upper starts at kEdge - 2 so that its neighbour is
  // kEdge - 1, the last coordinate; the lower starts at -kEdge itself.
  for (int x : {kEdge - 2, -kEdge}) {
    auto s = EditableVoxelShape::create("edge");
    s->addBlock(kRed, {x, 0, 0});
    s->addBlock(kGreen, {x + 1, 0, 0});
    auto data = shapeItemData(*s);
    ASSERT_TRUE(data.item) << data.error;
    auto back = shapeFromVoxelFile(writeVoxelFile(*data.item), true);
    ASSERT_TRUE(back.shape) << back.error;
    EXPECT_EQ(back.shape->blockCount(), 2u) << x;
    EXPECT_EQ(back.shape->paletteIndexAt({x + 1, 0, 0}), 2) << x;
  }
  VoxelItemData item;
  // A grid 2 wide from kEdge - 1 would reach kEdge, one past the end, so this origin is refused
  // although a single block may sit there.
  item.shapes.emplace_back().resize({kEdge - 1, 0, 0}, {2, 1, 1});
  EXPECT_EQ(checkVoxelItem(item), "voxel file: shape 0: origin coordinate 1048575 out of range");
}

// Two shapes of 2 x 2 x 2 cells and two palette entries each, the second under the first.
struct TwoShapes {
  // One byte per cell: 0 is empty, 1 and 2 are palette entries. x runs fastest, then y, then z, so
  // byte 7 is local cell (1, 1, 1), which the origin (-1, 0, 4) makes block (0, 1, 5), and byte 2
  // is (0, 1, 0), block (-1, 1, 4).
  static constexpr std::array<std::uint8_t, 8> kGrids[2] = {{1, 2, 0, 1, 2, 2, 0, 1}, {2, 0, 1, 1, 0, 2, 2, 2}};
  ByteData bytes;
  TwoShapes() {
    VoxelItemData item;
    for (int i = 0; i < 2; ++i) {
      VoxelShapeData& s = item.shapes.emplace_back();
      s.name = i == 0 ? "first" : "second";
      s.parent = i - 1;
      s.palette = {kRed, kGreen};
      s.resize({-1, 0, 4}, {2, 2, 2});
      s.blocks.assign(kGrids[i].begin(), kGrids[i].end());
    }
    bytes = writeVoxelFile(item);
  }
  // Finds the first match, so a pattern must not occur earlier in the file by chance. The tests
  // index bytes with the offset, and a miss would give one past the end.
  std::size_t find(const std::vector<std::uint8_t>& what) const {
    auto at = std::search(bytes.begin(), bytes.end(), what.begin(), what.end());
    EXPECT_NE(at, bytes.end());
    return static_cast<std::size_t>(at - bytes.begin());
  }
  std::size_t grid(int i) const { return find({kGrids[i].begin(), kGrids[i].end()}); }
  // The pattern includes the length byte before the text, so the first letter is at the returned
  // offset plus 1.
  std::size_t name(int i) const {
    return find(i == 0 ? std::vector<std::uint8_t>{5, 'f', 'i', 'r', 's', 't'}
                       : std::vector<std::uint8_t>{6, 's', 'e', 'c', 'o', 'n', 'd'});
  }
};

// A shape's fill checks its cells as it copies them: a file with a cell of no palette entry
// gives no shape and the reader's own error, the first the reader would find.
TEST(ShapeItemTest, AFileTheReaderRefusesGivesItsErrorAndNoShape) {
  struct Case {
    const char* what;
    std::function<void(TwoShapes&)> spoil;
    std::string error;
  };
  // Where two places are spoiled, the error of the first shape wins, whether its cells or its name
  // are at fault: a fault in the second shape must not be reported ahead of it.
  std::vector<Case> cases{
      {"a cell of the first shape", [](TwoShapes& f) { f.bytes[f.grid(0) + 7] = 3; },
       "voxel file: shape 0: block (0, 1, 5) uses palette entry 3 of 2"},
      {"a cell of the second shape", [](TwoShapes& f) { f.bytes[f.grid(1) + 2] = 255; },
       "voxel file: shape 1: block (-1, 1, 4) uses palette entry 255 of 2"},
      {"a cell of the first, the name of the second",
       [](TwoShapes& f) {
         f.bytes[f.grid(0)] = 9;
         f.bytes[f.name(1) + 1] = '\t';
       },
       "voxel file: shape 0: block (-1, 0, 4) uses palette entry 9 of 2"},
      {"the name of the first, a cell of the second",
       [](TwoShapes& f) {
         f.bytes[f.name(0) + 1] = '\t';
         f.bytes[f.grid(1)] = 9;
       },
       "voxel file: shape 0: name is not valid text"},
      {"a truncated second shape", [](TwoShapes& f) { f.bytes.pop_back(); }, "voxel file: truncated at byte 298"},
  };
  // The unspoiled bytes have to load, or the refusals below would prove nothing about the spoiled
  // ones.
  ASSERT_TRUE(shapeFromVoxelFile(TwoShapes().bytes, true).shape);
  for (const auto& c : cases) {
    TwoShapes f;
    c.spoil(f);
    EXPECT_EQ(readVoxelFile(f.bytes).error, c.error) << c.what;
    for (bool editable : {true, false}) {
      auto r = shapeFromVoxelFile(f.bytes, editable);
      EXPECT_FALSE(r.shape) << c.what;
      EXPECT_EQ(r.error, c.error) << c.what;
    }
  }
}

// Item data made in code is not checked: a shape keeps the blocks whose entries it has.
TEST(ShapeItemTest, UncheckedDataKeepsTheBlocksThatFit) {
  VoxelItemData item;
  VoxelShapeData& s = item.shapes.emplace_back();
  s.palette = {kRed, kGreen};
  s.resize({0, 0, 0}, {3, 1, 1});
  // Entry 7 does not exist in a palette of two, so the middle cell stays empty (index 0) and
  // counts towards no entry.
  s.blocks = {2, 7, 1};
  auto shapes = buildShapes(item, false);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0]->blockCount(), 2u);
  EXPECT_EQ(shapes[0]->paletteIndexAt({0, 0, 0}), 2);
  EXPECT_EQ(shapes[0]->paletteIndexAt({1, 0, 0}), 0);
  EXPECT_EQ(shapes[0]->palette().blockCount(1), 1);
  EXPECT_EQ(shapes[0]->palette().blockCount(2), 1);
}

TEST(ShapeItemTest, WhatTheFileCannotHoldIsRefused) {
  struct Case {
    const char* what;
    std::function<SceneObjectPtr()> make;
    std::string error;
  };
  // One block, which is acceptable on its own, so that only the limit named in the case is broken.
  auto shape = [](const char* name) {
    auto s = EditableVoxelShape::create(name);
    s->addBlock(kRed, {0, 0, 0});
    return s;
  };
  std::vector<Case> cases{
      {"no shapes", [] { return SceneObject::create("empty group"); }, "voxel file: no shapes"},
      {"a wide child",
       [&] {
         auto root = shape("root");
         auto wide = shape("wide");
         wide->addBlock(kRed, {2000, 0, 0});  // two blocks far apart: never a 2001-cell grid
         root->addChild(wide);
         return root;
       },
       "voxel file: shape 1 is 2001 x 1 x 1 blocks (each side at most 1024, at most 16777216 blocks)"},
      {"a full palette",
       [&] {
         auto s = shape("s");
         // shape has already put red in entry 1; add does not merge equal colours, so 255 more
         // make 256.
         for (int i = 0; i < 255; ++i) s->palette().add(kGreen);
         return s;
       },
       "voxel file: too many palette entries in shape 0 (256, at most 255)"},
      {"a name with a line break", [&] { return shape("two\nlines"); }, "voxel file: shape 0: name is not valid text"},
      {"too many shapes",
       [&] {
         auto group = SceneObject::create();
         for (int i = 0; i < 257; ++i) group->addChild(shape("s"));
         return group;
       },
       "voxel file: too many shapes (at most 256)"},
  };
  for (const auto& c : cases) {
    auto result = shapeItemData(*c.make());
    EXPECT_FALSE(result.item) << c.what;
    EXPECT_EQ(result.error, c.error) << c.what;
  }
  ShapePalette big;
  for (int i = 0; i < 256; ++i) big.add(kBlue);
  // The shape alone would pass; the 256 entries of the item palette are what is refused.
  EXPECT_EQ(shapeItemData(*shape("s"), &big).error, "voxel file: too many item palette entries (256, at most 255)");
}

}  // namespace
}  // namespace oblar
