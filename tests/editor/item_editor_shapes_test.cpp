// The shape tools: the focus gizmo, the 32-object limit for added and imported shapes,
// malformed imports, removal, names, the pivot change, the collision box and the replacing
// import.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/shape_item.hpp"
#include "platform/voxel_file.hpp"
#include "platform/world.hpp"
#include "tests/editor/item_editor_fixture.hpp"
#include "tests/support/fake_device_host.hpp"
#include "tests/support/near.hpp"
#include "ui/box_outline.hpp"
#include "ui/uikit_text_input.hpp"

namespace oblar::testing {
namespace {

using namespace item_editor;

// A voxel file of `count` shapes (a root and its children), one block each.
ByteData fileOf(int count, int side = 1) {
  // The side applies to the root alone; the children added below stay one block each. The count
  // includes the root, so 1 means no children.
  auto root = solidCube(side);
  for (int i = 1; i < count; ++i) root->addChild(solidCube(1));
  auto data = shapeItemData(*root);
  return writeVoxelFile(*data.item);
}

struct ShapesFixture : EditorFixture {
  // Installed when the fixture is built, before an editor opens, so file picks wait in host.picks
  // until a test answers them.
  FakeDeviceHost& host = installFakeDeviceHost(platform);
  ItemEditor* e = nullptr;
  void openWith(const std::shared_ptr<EditableVoxelShape>& shape) {
    store("me.item", *shape);
    e = &open("me.item");
    e->palette->selectOrAddColorIfMissing(RgbaColor(255, 200, 0));
    // Comes last, so tests start with the select tool.
    e->setMode(std::nullopt, select);
  }
  // Answers the waiting file pick, then runs a frame so that the editor can take in the result. An
  // empty optional stands for a cancelled pick.
  void pick(std::optional<ByteData> file) {
    ASSERT_FALSE(host.picks.empty());
    host.answerPick(std::move(file));
    frames(1);
  }
  // Gives the root `n` - 1 one-block children (n objects in all).
  void fillTo(int n) {
    e->selectFocusShape(std::dynamic_pointer_cast<VoxelShape>(e->item));
    for (int i = 1; i < n; ++i) {
      // Focusing the root before every press makes each new shape a direct child of it, whatever
      // the previous press did to the focus. For n = 31 this is 30 presses.
      e->selectFocusShape(std::dynamic_pointer_cast<VoxelShape>(e->item));
      e->addShapeBtn->release();
    }
  }
};

TEST(ItemEditorShapes, TheFocusGizmoSize) {
  struct Case {
    int length;
    double scale;
  };
  // Lengths 1 and 2 share the scale 0.2, then it grows with the shape: 0.45 at 4 and 0.6 at 10.
  for (const auto& c : {Case{1, 0.2}, Case{10, 0.6}, Case{2, 0.2}, Case{4, 0.45}}) {
    ShapesFixture f;
    auto root = patch(2, 2);
    root->addChild(patch(c.length, 1));
    f.openWith(root);
    // The editor builds its own shapes from the stored file, so they are reached through
    // editableShapes, with the root at 0, and not through the local pointers.
    f.e->selectFocusShape(f.e->editableShapes.at(1));
    EXPECT_NEAR(f.e->gizmo->_gizmos.move->gizmoObject->localScale().x, c.scale, 1e-9) << c.length;
    EXPECT_EQ(f.e->gizmo->getObject(), f.e->editableShapes.at(1)) << c.length;
    // The root takes no gizmo.
    f.e->selectFocusShape(f.e->editableShapes.at(0));
    EXPECT_FALSE(f.e->gizmo->getObject());
  }
}

TEST(ItemEditorShapes, TheObjectLimitHoldsForAddedAndImportedShapes) {
  const std::string limit = "Error: item can't have more than 32 shapes.";
  struct Case {
    const char* name;
    int objects;
    int fileShapes;  // 0: "⚀"
    // Number of objects expected at the end; equal to `objects` when the request is refused.
    std::size_t after;
  };
  // A file counts with all its shapes and goes in whole or not at all: 29 + 3 = 32 fits, while 30
  // + 3 = 33 is refused and leaves 30.
  const Case cases[] = {
      {"31 + 1 added", 31, 0, 32},
      {"a 33rd added", 32, 0, 32},
      {"one imported at 31", 31, 1, 32},
      {"a 3-shape file at 30", 30, 3, 30},
      {"a 3-shape file at 29", 29, 3, 32},
      {"import at 32", 32, 1, 32},
  };
  for (const auto& c : cases) {
    ShapesFixture f;
    f.openWith(patch(2, 2));
    f.fillTo(c.objects);
    ASSERT_EQ(f.e->countTotalNbShapes(), static_cast<std::size_t>(c.objects)) << c.name;
    f.e->selectFocusShape(std::dynamic_pointer_cast<VoxelShape>(f.e->item));
    // Remembered so that an older line with the same text cannot pass for a new refusal.
    const std::size_t lines = f.lines().size();
    if (c.fileShapes == 0) {
      f.e->addShapeBtn->release();
    } else {
      f.e->importShapeBtn->release();
      // At the limit the editor may refuse before it asks for a file, and then there is no pick to
      // answer.
      if (!f.host.picks.empty()) f.pick(fileOf(c.fileShapes));
    }
    EXPECT_EQ(f.e->countTotalNbShapes(), c.after) << c.name;
    EXPECT_EQ(f.e->shapes.size(), c.after) << c.name;
    const bool refused = c.after == static_cast<std::size_t>(c.objects);
    EXPECT_EQ(f.lines().size() > lines && f.lines().back() == limit, refused) << c.name;
  }
}

TEST(ItemEditorShapes, MalformedImportsAddNothing) {
  auto truncated = fileOf(2);
  truncated.resize(truncated.size() / 2);
  // A 2 x 2 x 2 shape whose last byte is its last cell.
  auto badIndex = fileOf(1, 2);
  // The cube has a single colour, so 9 points past its palette.
  badIndex.back() = 9;
  auto hugeSides = fileOf(1, 2);
  // Three sides of 2, each as a 16-bit number with the low byte first. The search finds where they
  // lie in the file.
  const ByteData sides{2, 0, 2, 0, 2, 0};
  auto at = std::search(hugeSides.begin(), hugeSides.end(), sides.begin(), sides.end());
  for (int a = 0; a < 3; ++a) {
    // Low byte first, 0x60 0xEA reads as 0xEA60. Only the sides change, so the file claims far
    // more cells than it has bytes for.
    at[2 * a] = 0x60;
    at[2 * a + 1] = 0xEA;  // 60000
  }
  struct Case {
    const char* name;
    ByteData file;
  };
  const Case cases[] = {
      {"truncated", truncated},
      {"huge sides", hugeSides},
      {"bad palette index", badIndex},
      {"not a voxel file", ByteData{'h', 'e', 'l', 'l', 'o'}},
      {"over the block budget", fileOf(1, 102)},
  };
  for (const auto& c : cases) {
    ShapesFixture f;
    f.openWith(patch(2, 2));
    f.e->selectFocusShape(std::dynamic_pointer_cast<VoxelShape>(f.e->item));
    f.e->importShapeBtn->release();
    f.pick(c.file);
    EXPECT_EQ(f.e->countTotalNbShapes(), 1u) << c.name;
    EXPECT_EQ(f.e->shapes.size(), 1u) << c.name;
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // reason open.
    EXPECT_EQ(f.lines().back().rfind("❌ can't import: ", 0), 0u) << c.name << ": " << f.lines().back();
    EXPECT_FALSE(f.e->changesSinceLastSave) << c.name;
    // If the blocker stayed after a failure, the next press of the import button would be ignored.
    EXPECT_FALSE(f.e->importBlocker) << c.name;
  }
}

TEST(ItemEditorShapes, AnImportGoesWholeUnderTheFocusOrTheRoot) {
  ShapesFixture f;
  auto root = patch(2, 2);
  root->addChild(patch(1, 1));
  f.openWith(root);
  auto child = f.e->editableShapes.at(1);
  f.e->selectFocusShape(child);
  f.e->importShapeBtn->release();
  f.e->importShapeBtn->release();  // ignored while the pick is pending
  EXPECT_EQ(f.host.picks.size(), 1u);
  // The parent is chosen when the file arrives, not when the button is pressed, so the import
  // lands under the root and not under the child.
  f.e->setMode(std::nullopt, select);  // the focus is cleared meanwhile
  f.pick(fileOf(3));
  // The root and its child, plus the three shapes of the file.
  EXPECT_EQ(f.e->countTotalNbShapes(), 5u);
  ASSERT_TRUE(f.e->focusShape);
  EXPECT_EQ(f.e->focusShape->parent(), f.e->item);
  // The focus goes to the file's root shape, which still carries its own two children.
  EXPECT_EQ(f.e->focusShape->childCount(), 2u);
  EXPECT_TRUE(f.e->changesSinceLastSave);
  // Imported shapes need their history switched on for later edits to be undoable.
  EXPECT_TRUE(std::dynamic_pointer_cast<EditableVoxelShape>(f.e->focusShape)->historyEnabled());
  // A cancelled pick ends quietly.
  f.e->importShapeBtn->release();
  f.pick(std::nullopt);
  EXPECT_EQ(f.e->countTotalNbShapes(), 5u);
  EXPECT_FALSE(f.e->importBlocker);
}

TEST(ItemEditorShapes, RemovingAShapeTakesItsSubtreeOutOfEverything) {
  ShapesFixture f;
  auto root = patch(3, 3);
  auto child = patch(2, 2);
  child->addChild(patch(1, 1));
  root->addChild(child);
  // Moves the child past the 3 x 3 root, which ends at z = 3, so clicks on its subtree do not meet
  // the root.
  child->setLocalPosition({0, 0, 6});
  f.openWith(root);
  auto removed = f.e->editableShapes.at(1);
  auto grandchild = f.e->editableShapes.at(2);
  f.e->setMode(std::nullopt, add);
  // An edit on the grandchild puts it on the undo stack, which gives the removal something to
  // clean up two levels down.
  f.e->click(f.rayAt(*grandchild, {0, 0, 0}));
  ASSERT_EQ(f.e->undoShapesStack.size(), 1u);
  f.e->setMode(std::nullopt, select);
  f.e->selectFocusShape(removed);
  f.e->removeShapeBtn->release();
  EXPECT_EQ(f.e->shapes.size(), 1u);
  EXPECT_TRUE(f.e->undoShapesStack.empty());
  // The shape is detached rather than destroyed, since this test still holds it; that also keeps
  // the grandchild's transform usable for the ray below.
  EXPECT_FALSE(removed->parent());
  EXPECT_FALSE(f.e->focusShape);
  EXPECT_TRUE(f.e->changesSinceLastSave);
  // A click where the grandchild was hits nothing.
  f.e->click(f.rayAt(*grandchild, {0, 0, 0}));
  EXPECT_FALSE(f.e->focusShape);
}

TEST(ItemEditorShapes, TheNameInputKeepsWhatTheFileStores) {
  EXPECT_EQ(shapeName("arm"), "arm");
  // Tab, line feed and DEL are control characters and are dropped, not replaced.
  EXPECT_EQ(shapeName("a\tb\nc\x7f"), "abc");
  EXPECT_EQ(shapeName(std::string(300, 'x')).size(), 255u);
  // A two-byte character is never cut in half.
  const std::string cut = shapeName(std::string(254, 'x') + "é");
  EXPECT_EQ(cut, std::string(254, 'x'));
  // These two bytes are the UTF-8 form of U+0085, a control character outside ASCII.
  EXPECT_EQ(shapeName("\xc2\x85z"), "z");

  ShapesFixture f;
  auto root = patch(2, 2);
  root->addChild(patch(1, 1));
  f.openWith(root);
  auto child = f.e->editableShapes.at(1);
  f.e->selectFocusShape(child);
  // Setting the text renames the shape and writes the cleaned name back, so the field shows what
  // will be stored.
  f.e->nameInput->setText("left\narm");
  EXPECT_EQ(child->name(), "leftarm");
  EXPECT_EQ(f.e->nameInput->Text(), "leftarm");
  EXPECT_TRUE(f.e->changesSinceLastSave);
}

TEST(ItemEditorShapes, APivotChangeKeepsBlocksInPlaceAndIsCancelledByAToolOrFocusChange) {
  struct Case {
    const char* name;
    std::function<void(ItemEditor&)> second;
    bool applied;
  };
  // Only a second press applies the new pivot; changing the tool or the focus leaves the mode and
  // drops it.
  const Case cases[] = {
      {"second press", [](ItemEditor& e) { e.changePivotBtn->release(); }, true},
      {"tool change", [](ItemEditor& e) { e.setMode(std::nullopt, add); }, false},
      {"focus change", [](ItemEditor& e) { e.selectFocusShape(std::dynamic_pointer_cast<VoxelShape>(e.item)); }, false},
  };
  for (const auto& c : cases) {
    ShapesFixture f;
    auto root = patch(2, 2);
    auto child = patch(3, 1);
    child->setPivot({0.5, 0.5, 0.5});
    child->setLocalPosition({0, 0, 6});
    root->addChild(child);
    f.openWith(root);
    auto shape = f.e->editableShapes.at(1);
    f.e->selectFocusShape(shape);
    // World position of one block centre before the change. It must be the same afterwards,
    // whether or not the pivot was applied.
    const Vec3 cell = shape->blockToWorld({2.5, 0.5, 0.5});
    const Vec3 pivot = shape->pivot();
    f.e->changePivotBtn->release();
    EXPECT_TRUE(f.e->isModeChangePivot) << c.name;
    EXPECT_TRUE(f.e->item->isHiddenSelf()) << c.name;
    EXPECT_EQ(f.e->changePivotBtn->Text(), "(0.5, 0.5, 0.5) ✅") << c.name;
    // Neither the root nor the child is turned or scaled, so 2 units along world X are 2 blocks,
    // and the pivot reads 0.5 + 2 = 2.5.
    f.e->pivotMarker->setPosition(f.e->pivotMarker->position() + Vec3(2, 0, 0));
    // The marker was moved by code and not by its gizmo, so the drag step has to be called by
    // hand.
    f.e->shapeGizmoStep();
    EXPECT_EQ(f.e->changePivotBtn->Text(), "(2.5, 0.5, 0.5) ✅") << c.name;
    // A save meanwhile stores every shape shown, then hides the others again.
    f.e->save();
    EXPECT_TRUE(f.e->item->isHiddenSelf()) << c.name;
    c.second(*f.e);
    EXPECT_FALSE(f.e->isModeChangePivot) << c.name;
    EXPECT_FALSE(f.e->item->isHiddenSelf()) << c.name;
    EXPECT_EQ(f.e->changePivotBtn->Text(), "Change Pivot") << c.name;
    EXPECT_EQ(shape->pivot(), c.applied ? Vec3(2.5, 0.5, 0.5) : pivot) << c.name;
    // A new pivot alone would shift the blocks, so the shape's position has to make up for it.
    EXPECT_TRUE(near(shape->blockToWorld({2.5, 0.5, 0.5}), cell, 1e-9)) << c.name;
  }
}

TEST(ItemEditorShapes, TheCornerRule) {
  struct Case {
    Vec3 dragged, other;
    // True when the dragged corner is the min one, which has to stay below the other; false for
    // the max corner, which has to stay above.
    bool min;
    Vec3 out;
  };
  // Each axis is held half a block from the other corner on its own. A min corner at x = 5 against
  // 4 goes back to 3.5, while its y and z of 1 are already fine and stay. Corners that coincide
  // are pushed apart too, so the box cannot become flat.
  const Case cases[] = {
      {{5, 1, 1}, {4, 4, 4}, true, {3.5, 1, 1}},
      {{4, 4, 4}, {4, 4, 4}, true, {3.5, 3.5, 3.5}},
      {{1, 2, 3}, {4, 4, 4}, true, {1, 2, 3}},
      {{0, 5, 5}, {1, 1, 1}, false, {1.5, 5, 5}},
      {{1, 1, 1}, {1, 1, 1}, false, {1.5, 1.5, 1.5}},
  };
  for (const auto& c : cases) EXPECT_EQ(clampCorner(c.dragged, c.other, c.min), c.out);
}

TEST(ItemEditorShapes, TheCollisionBoxFollowsItsCornersAndIsStored) {
  ShapesFixture f;
  f.openWith(patch(4, 4));
  f.e->setCollisionBoxBtn->release();
  EXPECT_FALSE(f.e->selectControls->isVisible());
  EXPECT_TRUE(f.e->collisionBoxMenu->isVisible());
  ASSERT_TRUE(f.e->collider);
  // Without a custom box the editing starts from the shape's own extent, 4 x 1 x 4 blocks.
  EXPECT_EQ(f.e->collider->size(), Vec3(4, 1, 4));
  // The min corner dragged past the max on X only.
  auto root = std::dynamic_pointer_cast<VoxelShape>(f.e->item);
  f.e->colliderMinMarker->setPosition(root->blockToWorld({6, 0, 0}));
  f.e->cornerStep(true);
  // The marker itself is moved back, not only the box: 6 is past the max of 4, so it returns to 4
  // - 0.5 = 3.5.
  EXPECT_TRUE(near(root->worldToBlock(f.e->colliderMinMarker->position()), {3.5, 0, 0}, 1e-9));
  EXPECT_EQ(f.e->customCollisionBox, AxisBox({3.5, 0, 0}, {4, 1, 4}));
  EXPECT_EQ(f.e->collider->size(), Vec3(0.5, 1, 4));
  EXPECT_TRUE(f.e->changesSinceLastSave);
  // Any edit tool request ends the editing; the box stays and is stored.
  f.e->setMode(std::nullopt, add);
  EXPECT_FALSE(f.e->collider);
  EXPECT_FALSE(f.e->collisionBoxMenu->isVisible());
  EXPECT_FALSE(f.e->colliderMinGizmo->getObject());
  f.e->save();
  auto saved = readVoxelFile(f.items->files().at("me.item")).item;
  EXPECT_EQ(saved->shapes.front().collisionBox, AxisBox({3.5, 0, 0}, {4, 1, 4}));
}

TEST(ItemEditorShapes, TheReplacingImport) {
  ShapesFixture f;
  auto root = patch(2, 2);
  root->addChild(patch(1, 1));
  f.openWith(root);
  f.e->setMode(std::nullopt, add);
  // Leaves an entry on the undo stack, so that the check for empty stacks after the import means
  // something.
  f.e->click(f.rayAt(f.root(), {0, 0, 0}));
  f.e->setMode(std::nullopt, select);
  f.e->importBtn->release();
  ASSERT_TRUE(f.e->confirmImportFrame);
  auto frame = f.e->confirmImportFrame;
  f.e->importBtn->release();  // a second "📥" while it is open
  EXPECT_EQ(f.e->confirmImportFrame, frame);
  EXPECT_EQ(frame->Width(), 300);
  // "Cancel" closes it; "Import" asks for a file.
  auto button = [&](const std::string& label) {
    for (const auto& c : frame->children()) {
      if (c->Text() == label) return std::dynamic_pointer_cast<ButtonNode>(c);
    }
    return std::shared_ptr<ButtonNode>();
  };
  button("Cancel")->release();
  EXPECT_FALSE(f.e->confirmImportFrame);
  EXPECT_TRUE(f.host.picks.empty());
  f.e->importBtn->release();
  frame = f.e->confirmImportFrame;
  button("Import")->release();
  EXPECT_FALSE(f.e->confirmImportFrame);
  // Holding the old item keeps it alive, so the test can still ask for its parent after the
  // replacement.
  auto old = f.e->item;
  f.pick(ByteData{1, 2, 3});  // not a voxel file: the item stays
  EXPECT_EQ(f.e->item, old);
  f.e->importBtn->release();
  frame = f.e->confirmImportFrame;
  button("Import")->release();
  // Two shapes with a root 3 blocks wide, so the new item differs from the old one.
  f.pick(fileOf(2, 3));
  EXPECT_NE(f.e->item, old);
  EXPECT_FALSE(old->parent());
  EXPECT_EQ(f.e->item->parent(), f.world.root());
  EXPECT_EQ(f.e->shapes.size(), 2u);
  EXPECT_EQ(f.e->focusShape, f.e->item);
  // The old history refers to shapes that are no longer in the item, so both stacks are emptied.
  EXPECT_TRUE(f.e->undoShapesStack.empty());
  EXPECT_TRUE(f.e->redoShapesStack.empty());
  EXPECT_TRUE(f.e->undoBtn->disabled());
  EXPECT_FALSE(f.e->gridEnabled);
  EXPECT_TRUE(f.e->changesSinceLastSave);
}

TEST(ItemEditorShapes, ThePanelsStandAboveTheEditMenu) {
  ShapesFixture f;
  // Four different insets, so that using the wrong side gives a wrong position.
  f.world.screen().setSafeArea({.top = 10, .bottom = 20, .left = 30, .right = 40});
  f.openWith(patch(2, 2));
  f.world.step(1.0 / 60);
  f.e->selectControlsRefresh();
  const double p = f.e->ui_config.padding;
  auto& panel = *f.e->selectControls;
  EXPECT_TRUE(panel.isVisible());
  // The screen is 1000 wide, so the panel's right edge stands at 1000 - 40 - padding, clear of the
  // right inset.
  EXPECT_EQ(panel.pos().x, 1000 - panel.Width() - p - f.world.screen().safeArea().right);
  // Y grows upwards and a position is the lower left corner, so the menu's y plus its height is
  // its top edge.
  EXPECT_EQ(panel.pos().y, f.e->editMenu->pos().y + f.e->editMenu->Height() + p);
  EXPECT_EQ(panel.Width(), f.e->setCollisionBoxBtn->Width() + 2 * p);
}

}  // namespace
}  // namespace oblar::testing
