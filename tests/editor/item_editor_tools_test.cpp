// The block tools: face floods, the mirror, the wearable guide, strokes, the stacks, and a gizmo
// press through the real controls.
#include <gtest/gtest.h>

#include "platform/camera.hpp"
#include "platform/world.hpp"
#include "tests/editor/item_editor_fixture.hpp"

namespace oblar::testing {
namespace {

using namespace item_editor;

// Tries the block tools on shapes small enough to count by hand. ToolsFixture stores and opens a
// shape, tool() picks the tool, and clickAt() aims a ray at one block face and passes it to the
// editor's click; the tests then read blocks, colours and the undo stack. Strokes call longPress,
// strokeStep and up in that order, because what changes between press and release must become one
// undo entry. The gizmo test goes through the world's input instead, since it checks which
// receiver gets the pointer.
const RgbaColor kGrey{200, 200, 200};
// Must differ from kGrey, the colour patch() uses by default, because floods stop where the colour
// changes.
const RgbaColor kOther{10, 150, 10};

struct ToolsFixture : EditorFixture {
  // Null until openWith() has run; tool() and clickAt() dereference it, so openWith() comes first.
  ItemEditor* e = nullptr;
  void openWith(const std::shared_ptr<EditableVoxelShape>& shape, const std::string& category = "") {
    store("me.item", *shape);
    e = &open("me.item", category);
    // A colour the test shapes do not use, so blocks that are added or painted can be told from
    // the original ones.
    e->palette->selectOrAddColorIfMissing(RgbaColor(255, 200, 0));
  }
  // Sets the face mode on every call, so tool(add) also turns off a face mode left by an earlier
  // call. No mode is passed, so the number counts as an edit tool just while the editor is in
  // edit.
  void tool(int t, bool facemode = false) {
    e->setMode(std::nullopt, t);
    e->setFacemode(facemode);
  }
  // With the default top face an add lands one cell higher: a click at (7, 0, 0) fills (7, 1, 0).
  void clickAt(const BlockCoords& b, BlockFace face = BlockFace::Top) { e->click(rayAt(root(), b, face)); }
  int countColor(const RgbaColor& c) {
    int n = 0;
    for (const auto& b : root().blocks()) n += b.color == c;
    return n;
  }
};

TEST(ItemEditorTools, FaceFloods) {
  struct Case {
    std::string name;
    // A function rather than a shape, so that each row builds its own and no row sees another's
    // edits.
    std::function<std::shared_ptr<EditableVoxelShape>()> shape;
    int tool;
    BlockCoords at;
    std::size_t blocksAfter;
  };
  auto withCentre = [] {
    auto s = patch(3, 3);
    s->replaceBlock({1, 0, 1}, kOther);
    return s;
  };
  // Adding puts one block on each block of the flood: 9 + 9 = 18, or 9 + 8 = 17 when the centre
  // has another colour, as the ring around it is still connected. Removal never empties a shape:
  // of nine equal blocks one is kept, and with a foreign centre the eight grey ones go and the
  // centre remains.
  const std::vector<Case> cases = {
      {"add on a 3x3 top", [] { return patch(3, 3); }, add, {0, 0, 0}, 18},
      {"a foreign colour stops the add", withCentre, add, {0, 0, 0}, 17},
      {"remove keeps the last block", [] { return patch(3, 3); }, remove, {0, 0, 0}, 1},
      {"remove of two keeps one", [] { return patch(2, 1); }, remove, {0, 0, 0}, 1},
      {"a foreign colour stops the removal", withCentre, remove, {0, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    ToolsFixture f;
    f.openWith(c.shape());
    f.tool(c.tool, true);
    f.clickAt(c.at);
    EXPECT_EQ(f.root().blockCount(), c.blocksAfter) << c.name;
    // However many blocks a flood touches, it is one undo entry.
    EXPECT_EQ(f.e->undoShapesStack.size(), 1u) << c.name;
  }
  {  // paint: the patch takes the colour, a block of another colour keeps its own
    ToolsFixture f;
    f.openWith(withCentre());
    f.tool(paint, true);
    f.clickAt({0, 0, 0});
    EXPECT_EQ(f.countColor(RgbaColor(255, 200, 0)), 8);
    EXPECT_EQ(f.countColor(kOther), 1);
    f.clickAt({2, 0, 2});  // already that colour: no change, nothing pushed
    EXPECT_EQ(f.e->undoShapesStack.size(), 1u);
  }
}

TEST(ItemEditorTools, MirrorOnXThroughFive) {
  ToolsFixture f;
  auto row = EditableVoxelShape::create();
  for (int x = 0; x <= 10; ++x) row->addBlock(kGrey, {x, 0, 0});
  // The extra block gives column 5 a free right face; in the row itself block 6 covers it.
  row->addBlock(kGrey, {5, 1, 0});
  f.openWith(row);
  f.tool(mirror);
  // The clicked face decides the axis, and a right face gives a mirror across x.
  f.clickAt({5, 1, 0}, BlockFace::Right);
  ASSERT_TRUE(f.e->mirrorShape);
  EXPECT_EQ(f.e->currentMirrorAxis, x);
  auto planeX = [&] { return f.root().worldToBlock(f.e->mirrorShape->position()).x; };
  EXPECT_NEAR(planeX(), 5.5, 1e-9);  // through the centre of block 5
  // The plate is 0.25 thick along the mirror axis. The shape is 2 high and 1 deep, and the plate
  // reaches one block more each way: 3 and 2.
  EXPECT_EQ(f.e->mirrorShape->localScale(), Vec3(0.25, 3, 2));
  f.tool(add);
  f.clickAt({7, 0, 0});
  EXPECT_TRUE(f.root().block({7, 1, 0}));
  // The twin lies as far on the other side of block 5: 5 - (7 - 5) = 3.
  EXPECT_TRUE(f.root().block({3, 1, 0}));
  const std::size_t before = f.root().blockCount();
  f.clickAt({5, 0, 0});
  // Column 5 is its own twin (10 - 5 = 5), so one block is added, not two.
  EXPECT_EQ(f.root().blockCount(), before + 1);
  // A click with the mirror tool on nothing leaves the mirror; its gizmo moves it by half blocks.
  f.tool(mirror);
  PointerInput miss(f.world, {0.5, 0.5}, {}, false, pointer_index::MouseLeft);
  // Starts far from the shape and points away from it, so it meets nothing.
  miss.ray = SceneRay({100, 100, 100}, {0, 1, 0});
  f.e->click(miss);
  ASSERT_TRUE(f.e->mirrorShape);
  f.e->mirrorShape->setPosition(f.e->mirrorShape->position() + Vec3(0.5, 0, 0));
  f.e->followMirrorGizmo();
  // The centre is kept doubled so that half blocks stay whole numbers: block 5 is 10, and half a
  // block further is 11. Cell 7 then pairs with 11 - 7 = 4, and the plane lies at (11 + 1) / 2 =
  // 6.
  EXPECT_EQ(f.e->mirrorCentre2.x, 11);
  EXPECT_EQ(mirroredCell({7, 0, 0}, f.e->mirrorCentre2, x).x, 4);
  EXPECT_NEAR(planeX(), 6, 1e-9);
}

// In a row of three, taking block 0 together with its twin 2 would leave a single block, so just
// the clicked block goes.
TEST(ItemEditorTools, MirrorNeverTakesAShapeBelowTwoBlocks) {
  ToolsFixture f;
  auto three = EditableVoxelShape::create();
  for (int x = 0; x < 3; ++x) three->addBlock(kGrey, {x, 0, 0});
  f.openWith(three);
  f.tool(mirror);
  f.clickAt({1, 0, 0}, BlockFace::Right);
  f.tool(remove);
  f.clickAt({0, 0, 0});
  EXPECT_EQ(f.root().blockCount(), 2u);
  EXPECT_TRUE(f.root().block({2, 0, 0}));
}

TEST(ItemEditorTools, TheGuideRefusesWhatItDoesNotAllow) {
  ToolsFixture f;
  // The guide: cells x 0..3 at y 0..1 allowed, (0, 0, 0) red; its origin at (0, 0, 0).
  auto guide = EditableVoxelShape::create();
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) guide->addBlock(RgbaColor(170, 220, 255), {x, y, 0});
  guide->replaceBlock({0, 0, 0}, RgbaColor::red());
  guide->addPoint("origin", {0, 0, 0});
  // Stored before openWith(), because the editor looks for the hair guide under this name while it
  // opens.
  f.store("tarmel.patternhair", *guide);
  auto hair = patch(2, 1);
  // Both origins are at (0, 0, 0), so a hair cell and the guide cell it is checked against have
  // the same coordinates.
  hair->addPoint("origin", {0, 0, 0});
  f.openWith(hair, "hair");
  ASSERT_TRUE(f.e->pattern);
  f.tool(add);
  f.clickAt({1, 0, 0}, BlockFace::Right);  // (2, 0, 0): allowed
  EXPECT_TRUE(f.root().block({2, 0, 0}));
  // The guide is shown when an edit is refused, not when it is allowed.
  EXPECT_FALSE(f.e->pattern->isInScene());
  f.clickAt({1, 0, 0});  // (1, 1, 0): allowed
  f.clickAt({1, 1, 0});  // (1, 2, 0): no guide block
  EXPECT_FALSE(f.root().block({1, 2, 0}));
  EXPECT_TRUE(f.e->pattern->isInScene());
  EXPECT_EQ(f.e->pattern->drawFlags(), kDrawSeeThrough);
  // At 60 frames a second, 40 frames are about 0.67 s, past the 0.5 s the guide stays up.
  f.frames(40);  // 0.5 s later it goes
  EXPECT_FALSE(f.e->pattern->isInScene());
  f.tool(remove);
  f.clickAt({0, 0, 0});  // a red cell keeps its block
  EXPECT_TRUE(f.root().block({0, 0, 0}));
  EXPECT_TRUE(f.e->pattern->isInScene());
  f.tool(paint);
  f.clickAt({0, 0, 0});  // painting is never refused
  EXPECT_EQ(f.root().block({0, 0, 0})->color, RgbaColor(255, 200, 0));
}

TEST(ItemEditorTools, AStrokeNeverBuildsOnItsOwnBlocksAndIsOneUndoStep) {
  ToolsFixture f;
  f.openWith(patch(3, 1));
  f.tool(add);
  // The long press starts the stroke and already places the first block.
  f.e->longPress(f.rayAt(f.root(), {0, 0, 0}));
  EXPECT_TRUE(f.e->continuousEdition);
  EXPECT_TRUE(f.root().block({0, 1, 0}));
  f.e->strokeStep(f.rayAt(f.root(), {0, 1, 0}));  // over its own block: nothing
  EXPECT_FALSE(f.root().block({0, 2, 0}));
  f.e->strokeStep(f.rayAt(f.root(), {1, 0, 0}));
  EXPECT_TRUE(f.root().block({1, 1, 0}));
  f.e->dragEnd();
  PointerInput up(f.world, {0.5, 0.5}, {}, false, pointer_index::MouseLeft);
  f.e->up(up);
  EXPECT_FALSE(f.e->continuousEdition);
  // Two blocks were added, yet there is one entry, so a single undo goes back to the three
  // original blocks.
  ASSERT_EQ(f.e->undoShapesStack.size(), 1u);
  f.e->undo();
  EXPECT_EQ(f.root().blockCount(), 3u);
  EXPECT_EQ(f.e->redoShapesStack.size(), 1u);
}

TEST(ItemEditorTools, ARemovalStrokeSkipsCellsItEmptied) {
  ToolsFixture f;
  auto column = EditableVoxelShape::create();
  for (int y = 0; y < 3; ++y) column->addBlock(kGrey, {0, y, 0});
  f.openWith(column);
  f.tool(remove);
  // Takes the top block and starts the stroke. Without the rule checked below, a pointer held
  // still would dig down through the column.
  f.e->longPress(f.rayAt(f.root(), {0, 2, 0}));
  EXPECT_FALSE(f.root().block({0, 2, 0}));
  ASSERT_TRUE(f.e->blockerShape);
  // The same ray now meets the block below, behind the emptied cell: nothing is removed.
  f.e->strokeStep(f.rayAt(f.root(), {0, 2, 0}));
  EXPECT_TRUE(f.root().block({0, 1, 0}));
  PointerInput up(f.world, {0.5, 0.5}, {}, false, pointer_index::MouseLeft);
  f.e->up(up);
  // The blocker belongs to the stroke and goes when the pointer is released.
  EXPECT_FALSE(f.e->blockerShape);
  EXPECT_EQ(f.e->undoShapesStack.size(), 1u);
}

TEST(ItemEditorTools, OnlyRealChangesAreUndoEntries) {
  ToolsFixture f;
  f.openWith(patch(2, 1));
  f.tool(add);
  PointerInput miss(f.world, {0.5, 0.5}, {}, false, pointer_index::MouseLeft);
  miss.ray = SceneRay({100, 100, 100}, {0, 1, 0});
  f.e->click(miss);  // on nothing
  f.tool(paint);
  f.e->palette->selectOrAddColorIfMissing(kGrey);
  f.clickAt({0, 0, 0});  // the colour it has
  // Neither the miss nor the paint with the same colour changed a block, so nothing was pushed.
  EXPECT_TRUE(f.e->undoShapesStack.empty());
  EXPECT_TRUE(f.e->undoBtn->disabled());
  // An add, then a recolour through the picker: undo takes back the add, the recolour stays.
  f.tool(add);
  f.e->palette->selectOrAddColorIfMissing(RgbaColor(255, 200, 0));
  f.clickAt({0, 0, 0});
  ASSERT_EQ(f.e->undoShapesStack.size(), 1u);
  EXPECT_FALSE(f.e->undoBtn->disabled());
  // Recolours the added block without a new undo entry, so the next undo still takes back the add.
  f.e->replaceColor(RgbaColor(0, 0, 255));
  EXPECT_EQ(f.root().block({0, 1, 0})->color, RgbaColor(0, 0, 255));
  f.e->undoBtn->release();
  EXPECT_FALSE(f.root().block({0, 1, 0}));
  EXPECT_EQ(f.root().blockCount(), 2u);
  EXPECT_TRUE(f.e->undoBtn->disabled());
  EXPECT_FALSE(f.e->redoBtn->disabled());
  f.e->redoBtn->release();
  EXPECT_TRUE(f.root().block({0, 1, 0}));
}

TEST(ItemEditorTools, WithoutAColourAddAndPaintDoNothing) {
  ToolsFixture f;
  f.openWith(patch(2, 1));
  // Leaves the palette with no current colour. It has to follow openWith(), which selects one.
  f.e->palette->_selectIndex(0);
  for (int t : {add, paint}) {
    f.tool(t);
    f.clickAt({0, 0, 0});
  }
  EXPECT_EQ(f.countColor(kGrey), 2);
  EXPECT_EQ(f.root().blockCount(), 2u);
}

TEST(ItemEditorTools, PickGivesBackTheToolAndItsButton) {
  ToolsFixture f;
  f.openWith(patch(2, 1, kOther));
  // Pressed before pick, so that there is a tool other than the default to come back to.
  f.e->paintBtn->release();
  f.e->pickBtn->release();
  EXPECT_EQ(f.e->currentEditSubmode, pick);
  f.clickAt({0, 0, 0});
  EXPECT_EQ(f.e->palette->getCurrentColor(), kOther);
  EXPECT_EQ(f.e->currentEditSubmode, paint);
  EXPECT_TRUE(f.e->paintBtn->selected());
  EXPECT_FALSE(f.e->pickBtn->selected());
  // No block was edited, so the flag does not depend on block edits alone.
  EXPECT_TRUE(f.e->changesSinceLastSave);
}

TEST(ItemEditorTools, AGizmoPressReleasedThroughControlsEditsNothing) {
  ToolsFixture f;
  // The shape gizmo goes on a child shape (never on the root).
  auto root = patch(3, 3);
  auto child = patch(3, 3);
  root->addChild(child);
  child->setLocalPosition({0, 0, 6});
  f.openWith(root);
  // Index 0 is the root, so index 1 is the child.
  f.e->selectFocusShape(f.e->editableShapes.at(1));
  f.frames(2);
  auto handle = f.e->gizmo->activeGizmo->handles[gizmo::Y]->object;
  // Find where the Y handle shows on the screen.
  std::optional<Vec2> at;
  // Scans a grid of screen points in steps of 0.01 and stops at the first hit, so the test does
  // not depend on where the camera shows the handle.
  for (int i = 1; i < 100 && !at; ++i)
    for (int j = 1; j < 100 && !at; ++j) {
      const Vec2 n(i / 100.0, j / 100.0);
      // The ray is cast against the handle alone, so an object in front of it does not hide it
      // here.
      if (f.world.mainCamera()->screenRay(n, f.world.screen()).castAgainst(*handle)) at = n;
    }
  ASSERT_TRUE(at);
  const std::size_t blocks = f.root().blockCount();
  auto& input = f.world.input();
  input.pointerDown(pointer_index::MouseLeft, *at);
  // While the gizmo holds the pointer, the click that follows must not reach the block tool; the
  // release lets go of it again.
  EXPECT_TRUE(f.e->gizmoCapturedPointer);
  input.pointerUp(pointer_index::MouseLeft, *at);  // a click, reaching the editor first
  EXPECT_FALSE(f.e->gizmoCapturedPointer);
  EXPECT_EQ(f.root().blockCount(), blocks);
  EXPECT_TRUE(f.e->undoShapesStack.empty());
  // After the release a drag turns the camera again.
  const Vec3 rotation = f.e->camera->cameraStates.item.cameraRotation;
  input.pointerDown(pointer_index::MouseLeft, {0.02, 0.02});
  input.pointerDrag(pointer_index::MouseLeft, {0.1, 0.02});
  input.pointerUp(pointer_index::MouseLeft, {0.1, 0.02});
  EXPECT_NE(f.e->camera->cameraStates.item.cameraRotation, rotation);
}

TEST(ItemEditorTools, AFailingHookIsPrintedAndEditingGoesOn) {
  ToolsFixture f;
  f.openWith(patch(2, 1));
  f.tool(mirror);
  PointerInput e = f.rayAt(f.root(), {0, 0, 0});
  // The impact has an object and a block but no face, and without a face no mirror axis can be
  // chosen.
  RayImpact noFace;
  noFace.object = f.e->item;
  noFace.block = f.root().block({0, 0, 0});
  EXPECT_THROW(f.e->placeMirror(noFace, f.e->editableShapes.front()), ScriptError);
  // The same call throws when made directly; runGuarded catches the error and prints it.
  f.world.runGuarded([&] { f.e->placeMirror(noFace, f.e->editableShapes.front()); });
  EXPECT_EQ(f.lines().back(), "❌ can't set mirror axis");
  // A normal click afterwards places the mirror, so the failure left the editor usable.
  f.e->click(e);
  EXPECT_TRUE(f.e->mirrorShape);
}

}  // namespace
}  // namespace oblar::testing
