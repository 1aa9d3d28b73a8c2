// The item editor's start-up, categories, loading, modes and draw flags.
#include <gtest/gtest.h>

#include "platform/world.hpp"
#include "tests/editor/item_editor_fixture.hpp"

namespace oblar::testing {
namespace {

using namespace item_editor;

// Opens a complete item editor on small stored items and checks its state after start-up, loading,
// mode changes and drawing. A test stores an item first and then opens the editor on that name,
// because opening loads from the same store. After that it calls editor methods, presses buttons
// or runs a hook, and reads back fields, printed lines or the event text from take(). Table tests
// either build a fresh fixture for each row or run their rows in order on one editor, so that a
// row starts from the state the row before left.
TEST(ItemEditorStart, CategoriesAreChecked) {
  struct Case {
    std::string launch;
    std::string category;
    bool wearable;
    // An empty string means that no warning is expected.
    std::string warning;
  };
  for (const Case& c : std::vector<Case>{{"", "generic", false, ""},
                                         {"hair", "hair", true, ""},
                                         {"jacket", "jacket", true, ""},
                                         {"pants", "pants", true, ""},
                                         {"boots", "boots", true, ""},
                                         {"hat", "generic", false, "⚠️ unknown item category: hat"}}) {
    EditorFixture f;
    f.store("me.item", *solidCube(2));
    auto& e = f.open("me.item", c.launch);
    EXPECT_EQ(e.itemCategory, c.category) << c.launch;
    EXPECT_EQ(e.isWearable, c.wearable) << c.launch;
    const auto& lines = f.lines();
    // The whole printed line has to match. A row without a warning searches for an empty string,
    // so it also needs that no blank line was printed.
    const bool warned = std::find(lines.begin(), lines.end(), c.warning) != lines.end();
    EXPECT_EQ(warned, !c.warning.empty()) << c.launch;
    EXPECT_EQ(e.currentMode, edit);
    EXPECT_EQ(e.currentEditSubmode, add);
  }
}

TEST(ItemEditorStart, LoadsOneShapeSeveralTopLevelShapesAndPants) {
  {  // boots of one shape: the pivot on its origin, trigger physics, one shape to edit
    EditorFixture f;
    f.store("me.boots", *piece("RightBoot", {1, 0, 1}));
    auto& e = f.open("me.boots", "boots");
    ASSERT_TRUE(e.itemLoaded);
    EXPECT_EQ(e.shapes.size(), 1u);
    EXPECT_EQ(f.root().pivot(), Vec3(1, 0, 1));
    EXPECT_EQ(e.item->physicsKind(), PhysicsKind::Trigger);
    EXPECT_EQ(e.item->localScale(), Vec3::one());
    e.updateWearableSubShapesPosition();  // no second part: nothing to place
  }
  {  // three top-level shapes: a group, the shapes in pre-order, the group counted, no flags
    EditorFixture f;
    auto group = SceneObject::create();
    auto a = solidCube(1);
    a->setName("a");
    auto a1 = solidCube(1);
    a1->setName("a1");
    // a1 hangs under a, so the expected order can tell pre-order (a, a1, b, c) from level order
    // (a, b, c, a1).
    a->addChild(a1);
    auto b = solidCube(1);
    b->setName("b");
    auto c = solidCube(1);
    c->setName("c");
    for (auto& s : {a, b, c}) group->addChild(s);
    f.store("me.group", *group);
    auto& e = f.open("me.group");
    ASSERT_TRUE(e.itemLoaded);
    EXPECT_EQ(e.item->typeName(), "Object");
    std::vector<std::string> names;
    for (auto& s : e.shapes) names.push_back(s->name());
    // The empty first name is the group itself, which was never given one.
    EXPECT_EQ(names, (std::vector<std::string>{"", "a", "a1", "b", "c"}));
    EXPECT_EQ(e.countTotalNbShapes(), 5u);
    // Four, not five: the group is listed in shapes but is not one of the editable ones.
    EXPECT_EQ(e.editableShapes.size(), 4u);
  }
  {  // pants: scale 1.05 and every pivot on its own origin
    EditorFixture f;
    auto right = piece("RightLeg", {1, 2, 1});
    // The left leg is a child of the right one and has a different origin, so a pivot copied from
    // the parent would show up below.
    right->addChild(piece("LeftLeg", {0, 2, 1}));
    f.store("me.pants", *right);
    auto& e = f.open("me.pants", "pants");
    ASSERT_TRUE(e.itemLoaded);
    EXPECT_EQ(e.item->localScale(), Vec3(1.05, 1.05, 1.05));
    EXPECT_EQ(f.root().pivot(), Vec3(1, 2, 1));
    EXPECT_EQ(std::dynamic_pointer_cast<VoxelShape>(e.item->child(0))->pivot(), Vec3(0, 2, 1));
  }
}

TEST(ItemEditorStart, AnItemTheStoreCannotGiveIsReportedAndNeverEdited) {
  EditorFixture f;
  auto& e = f.open("me.missing", "", true);
  EXPECT_FALSE(e.itemLoaded);
  EXPECT_TRUE(e.loadFailed);
  EXPECT_EQ(f.lines().back(), "❌ can't load item me.missing");
  // Called by hand to show that an auto-save check after a failed load leaves the change flag
  // down.
  e.checkAutoSave();
  EXPECT_FALSE(e.changesSinceLastSave);
  // The placeholder hooks stay: a click reaches no tool.
  PointerInput click(f.world, {0.5, 0.5}, {}, false, pointer_index::MouseLeft);
  f.world.hooks().onPointerClick(click);
  // The optional is still empty because no mode was ever set; an editor that loads its item starts
  // in edit.
  EXPECT_FALSE(e.currentMode.has_value());
}

TEST(ItemEditorStart, SettingsAreReadOnlyCopies) {
  Settings s;
  auto read = s.getField("cameraStartRotation");
  ASSERT_TRUE(read && read->asVec3());
  // The returned value is overwritten next, and a second read must still give these numbers, so
  // getField hands out a copy.
  EXPECT_EQ(*read->asVec3(), Vec3(0.32, -0.81, 0));
  *read = Value(Vec3(9, 9, 9));
  EXPECT_EQ(*s.getField("cameraStartRotation")->asVec3(), Vec3(0.32, -0.81, 0));
  EXPECT_EQ(s.getField("zoomMin")->asNumber(), 5);
  EXPECT_FALSE(s.getField("nothing"));
  // The inner catch checks the message and throws again, because EXPECT_THROW has to see the
  // exception itself to check its type.
  EXPECT_THROW(
      {
        try {
          s.setField("zoomMin", Value(3));
        } catch (const ScriptError& err) {
          EXPECT_STREQ(err.what(), "settings are read-only");
          throw;
        }
      },
      ScriptError);
}

// The rows run on one editor, so their order matters: each mode keeps its own tool, and a later
// row relies on the tool an earlier one chose.
TEST(ItemEditorModes, SetModeSendsItsEventsAndInvalidCallsChangeNothing) {
  EditorFixture f;
  f.store("me.item", *solidCube(2));
  auto& e = f.open("me.item");
  // Drops the events sent while opening, so that the first row sees its own alone.
  f.take();
  struct Case {
    // An empty mode or tool means that this part is left as it is.
    std::optional<int> mode, tool;
    std::string events;  // or the error
    int modeAfter, editToolAfter, pointsToolAfter;
  };
  // A tool number belongs to the mode the call ends in: rotate without a mode changes the points
  // tool, as points is current by then. Setting what is already set sends nothing. A mode change
  // sends "mode" before "modeOrTool", a tool change "modeOrTool" alone. In {edit, 7} the mode is
  // valid but the tool is not, so the whole call is refused and points stays.
  const std::vector<Case> cases = {
      {std::nullopt, add, "", edit, add, move},
      {std::nullopt, remove, "modeOrTool ", edit, remove, move},
      {points, std::nullopt, "mode modeOrTool ", points, remove, move},
      {points, std::nullopt, "", points, remove, move},
      {std::nullopt, item_editor::rotate, "modeOrTool ", points, remove, item_editor::rotate},
      {std::nullopt, 3, "setMode - invalid change:none 3", points, remove, item_editor::rotate},
      {3, std::nullopt, "setMode - invalid change:3 none", points, remove, item_editor::rotate},
      {edit, 7, "setMode - invalid change:1 7", points, remove, item_editor::rotate},
      {edit, 0, "setMode - invalid change:1 0", points, remove, item_editor::rotate},
      {edit, std::nullopt, "mode modeOrTool ", edit, remove, item_editor::rotate},
      {points, move, "mode modeOrTool ", points, remove, move},
      {edit, mirror, "mode modeOrTool ", edit, mirror, move},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      e.setMode(c.mode, c.tool);
      got = f.take();
    } catch (const ScriptError& err) {
      got = err.what();
      // A refused call must throw before it sends anything, or listeners would hear of a change
      // that never happened.
      EXPECT_EQ(f.take(), "");
    }
    EXPECT_EQ(got, c.events);
    EXPECT_EQ(e.currentMode, c.modeAfter) << c.events;
    EXPECT_EQ(e.currentEditSubmode, c.editToolAfter) << c.events;
    EXPECT_EQ(e.currentPointsSubmode, c.pointsToolAfter) << c.events;
  }
}

TEST(ItemEditorModes, TheEditModeStandsTheItemAtTheOriginWithoutThePlayer) {
  EditorFixture f;
  f.store("me.item", *solidCube(2));
  auto& e = f.open("me.item", "", true);
  auto player = f.world.require<Players>().localPlayer();
  // The editor starts in edit, so points comes first to put the item in the player's hand; the
  // switch back then has something to undo.
  e.setMode(points, std::nullopt);
  EXPECT_TRUE(player->isInScene());
  EXPECT_EQ(e.item->parent(), player->findDescendant("RightHand"));
  EXPECT_EQ(e.camera->cameraCurrentState, &e.camera->cameraStates.preview);
  EXPECT_EQ(e.camera->cameraStates.preview.cameraDistance, 20);
  e.setMode(edit, std::nullopt);
  EXPECT_FALSE(player->isInScene());
  EXPECT_EQ(e.item->parent(), f.world.root());
  EXPECT_EQ(e.item->localPosition(), Vec3());
  EXPECT_FALSE(f.world.hooks().onDirPad);
}

TEST(ItemEditorModes, DrawFlagsFollowModeFocusGridAndPan) {
  EditorFixture f;
  auto root = solidCube(2);
  root->addChild(solidCube(1));
  f.store("me.item", *root);
  auto& e = f.open("me.item");
  auto child = std::dynamic_pointer_cast<VoxelShape>(e.item->child(0));
  struct Case {
    std::string name;
    std::function<void()> step;
    // The complete flag masks, so a flag that should have gone fails the row as much as one that
    // is absent.
    unsigned root, child;
  };
  // Steps add up. The highlight follows the focused shape, while the grid and see-through flags go
  // on root and child alike. Points mode clears the flags, but the grid and focus are remembered
  // and return with edit. The last step sets add, which is already the tool, and still drops the
  // focus.
  const std::vector<Case> cases = {
      {"start", [] {}, 0, 0},
      {"focus", [&] { e.selectFocusShape(child); }, 0, kDrawHighlighted},
      {"grid", [&] { e.gridBtn->release(); }, kDrawBlockGrid, kDrawHighlighted | kDrawBlockGrid},
      {"pan", [&] { e.camera->drag2Begin(); }, kDrawBlockGrid | kDrawSeeThrough,
       kDrawHighlighted | kDrawBlockGrid | kDrawSeeThrough},
      {"pan end", [&] { e.camera->drag2End(); }, kDrawBlockGrid, kDrawHighlighted | kDrawBlockGrid},
      {"points", [&] { e.setMode(points, std::nullopt); }, 0, 0},
      {"edit", [&] { e.setMode(edit, std::nullopt); }, kDrawBlockGrid, kDrawHighlighted | kDrawBlockGrid},
      {"tool", [&] { e.setMode(std::nullopt, add); }, kDrawBlockGrid, kDrawBlockGrid},
  };
  for (const auto& c : cases) {
    c.step();
    EXPECT_EQ(f.root().drawFlags(), c.root) << c.name;
    EXPECT_EQ(child->drawFlags(), c.child) << c.name;
  }
}

}  // namespace
}  // namespace oblar::testing
