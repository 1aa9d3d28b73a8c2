// The editor interface: the tools display, the layout, the screenshot, the colour replace rule
// and the wearable preview.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/item_store.hpp"
#include "platform/world.hpp"
#include "play/avatar.hpp"
#include "tests/editor/item_editor_fixture.hpp"
#include "ui/colorpicker.hpp"
#include "ui/uikit.hpp"

namespace oblar::testing {
namespace {

using namespace item_editor;

// Opens the editor on small items and checks what the user sees: which panels show, where they
// stand, how a screenshot hides and restores them, and how the colour picker and the avatar
// preview behave. Tests change state through the editor's methods and buttons, then read
// positions, visibility and printed lines. Work that takes time advances only with frames(), so
// the screenshot test counts frames at 60 a second. The preview tests open the editor with the
// avatar and compare world positions of its parts with those of the item.
TEST(ItemEditorInterface, ToolsDisplay) {
  EditorFixture f;
  f.store("me.item", *patch(2, 2));
  auto& e = f.open("me.item");
  struct Case {
    int mode, tool;
    // What the user has switched on; the second group of flags is what must really show for the
    // current tool.
    bool paletteWanted, pickerWanted, mirrorPlaced;
    bool paletteBtn, palette, picker, mirrorPanel, mirrorText;
  };
  // A wanted panel shows only where the tool allows it: palette and picker go with add, remove and
  // paint, and the picker also needs the palette, so the paint row, with the palette off, shows
  // neither. The mirror panel holds the hint text until a mirror is placed, then the rotate
  // button.
  const std::vector<Case> cases = {
      {edit, add, true, false, false, true, true, false, false, false},
      {edit, remove, true, true, false, true, true, true, false, false},
      {edit, paint, false, true, false, true, false, false, false, false},
      {edit, pick, true, true, false, false, false, false, false, false},
      {edit, select, true, true, false, false, false, false, false, false},
      {edit, mirror, true, true, false, false, false, false, true, true},
      {edit, mirror, true, true, true, false, false, false, true, false},
      {points, item_editor::move, true, true, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    // Back to a known tool without a mirror, so that no row depends on the one before it.
    e.setMode(edit, add);
    e.removeMirror();
    e.setMode(c.mode, c.tool);
    // With the mirror tool current, this click places the mirror.
    if (c.mirrorPlaced) e.click(f.rayAt(f.root(), {0, 0, 0}));
    e.paletteDisplayed = c.paletteWanted;
    e.colorPickerDisplayed = c.pickerWanted;
    // The two flags were written directly, so the display has to be refreshed by hand.
    e.refreshToolsDisplay();
    const std::string name = fmt::format("mode {} tool {}", c.mode, c.tool);
    EXPECT_EQ(!e.paletteBtn->disabled(), c.paletteBtn) << name;
    EXPECT_EQ(e.palette->node()->isVisible(), c.palette) << name;
    EXPECT_EQ(e.colorPicker->node()->isVisible(), c.picker) << name;
    EXPECT_EQ(e.mirrorControls->isVisible(), c.mirrorPanel) << name;
    // The text and the rotate button are checked only while their panel shows; exactly one of them
    // is visible, and the gizmo holds an object just when a mirror is placed.
    if (c.mirrorPanel) {
      EXPECT_EQ(e.mirrorText->isVisible(), c.mirrorText) << name;
      EXPECT_EQ(e.mirrorRotateBtn->isVisible(), !c.mirrorText) << name;
      EXPECT_EQ(e.mirrorGizmo->getObject() != nullptr, !c.mirrorText) << name;
    }
  }
}

TEST(ItemEditorInterface, LayoutWithInsets) {
  EditorFixture f;
  f.world.screen().setSafeArea({20, 10, 30, 40});  // top, bottom, left, right
  f.store("me.item", *patch(2, 2));
  auto& e = f.open("me.item");
  e.setMode(std::nullopt, mirror);
  // The gap around panels, and the screen's width and height.
  const double p = 6, W = 1000, H = 800;
  auto at = [](const UINode& n) { return Vec2(n.pos().x, n.pos().y); };
  // y grows upwards, so the top inset is taken from the height: the menu's top edge is at 800 - 6
  // - 20 = 774 and its left edge at 6 + 30 = 36.
  EXPECT_EQ(at(*e.modeMenu), Vec2(p + 30, H - e.modeMenu->Height() - p - 20));
  // The right edge is at 1000 - 6 - 40 = 954 and the bottom edge at 6 + 10 = 16.
  EXPECT_EQ(at(*e.editMenu), Vec2(W - e.editMenu->Width() - p - 40, p + 10));
  EXPECT_EQ(at(*e.editSubMenu), Vec2(W - e.editSubMenu->Width() - p - 40, H - e.editSubMenu->Height() - p - 20));
  EXPECT_EQ(at(*e.mirrorControls),
            Vec2(W - e.mirrorControls->Width() - p - 40, e.editMenu->pos().y + e.editMenu->Height() + p));
  // Leaves room for three buttons of this width with two gaps between them, ending at the right
  // edge of the sub-menu; this one is the leftmost.
  EXPECT_EQ(at(*e.recenterBtn), Vec2(e.editSubMenu->pos().x + e.editSubMenu->Width() - 3 * e.recenterBtn->Width() - 2 * p,
                                     e.editSubMenu->pos().y - e.recenterBtn->Height() - p));
  // Rows of buttons with the gaps of their tables.
  EXPECT_EQ(e.removeBtn->pos().x, e.addBtn->pos().x + e.addBtn->Width());
  EXPECT_EQ(e.mirrorBtn->pos().x, e.selectBtn->pos().x + e.selectBtn->Width() + p);
  EXPECT_EQ(e.editModeBtn->pos().y, e.pointsModeBtn->pos().y + e.pointsModeBtn->Height());
  EXPECT_EQ(e.editMenu->Width(), e.paletteBtn->pos().x + e.paletteBtn->Width() + p);
  // The palette one gap above the edit menu, the picker to its left.
  auto node = e.palette->node();
  EXPECT_EQ(at(*node), Vec2(W - node->Width() - p - 40, e.editMenu->pos().y + e.editSubMenu->Height() + p));
  EXPECT_EQ(e.colorPicker->node()->pos().x, node->pos().x - e.colorPicker->node()->Width() - p);
  // The undo and redo buttons are disabled from the start.
  EXPECT_TRUE(e.undoBtn->disabled());
  EXPECT_TRUE(e.redoBtn->disabled());
}

TEST(ItemEditorInterface, ScreenshotRunsOnTheWorldClock) {
  EditorFixture f;
  f.store("me.item", *patch(2, 2));
  auto& e = f.open("me.item");
  // Stands in for the real capture: three bytes are enough to see that a thumbnail was stored.
  f.world.require<ItemStore>().setThumbnailCapture([](const SceneObject&) { return ByteData{1, 2, 3}; });
  auto ui = e.ui;
  e.screenshotBtn->release();
  e.screenshotBtn->release();  // a second one while the first runs does nothing
  f.frames(2);                  // 0.033 s: the flash, the interface still there
  EXPECT_TRUE(ui->isShown());
  f.frames(2);  // 0.066 s: everything but the item hidden
  EXPECT_FALSE(ui->isShown());
  EXPECT_TRUE(e.waitForScreenshot);
  // 2 + 2 + 12 = 16 frames, or 0.266 s since the button was pressed.
  f.frames(12);  // 0.266 s: captured and restored
  EXPECT_TRUE(ui->isShown());
  EXPECT_FALSE(e.waitForScreenshot);
  EXPECT_TRUE(e.palette->node()->isVisible());
  EXPECT_EQ(f.items->thumbnails().count("me.item"), 1u);
  // Without a capture the reason is printed.
  f.world.require<ItemStore>().setThumbnailCapture({});
  e.screenshotBtn->release();
  // 20 frames are 0.33 s, longer than the 16 frames the successful run was given.
  f.frames(20);
  // rfind with position 0 tests how the line begins; the reason after the colon is left open.
  EXPECT_EQ(f.lines().back().rfind("❌ can't save thumbnail: ", 0), 0u) << f.lines().back();
}

TEST(ItemEditorInterface, ColourReplaceRule) {
  const RgbaColor a{200, 0, 0}, b{0, 200, 0}, c{0, 0, 200};
  EditorFixture f;
  auto shape = patch(2, 1, a);
  shape->addBlock(b, {0, 1, 0});
  f.store("me.item", *shape);
  auto& e = f.open("me.item");
  // Selecting a colour also makes it prevColor, the one replaceColor() will look for, so it must
  // come first.
  e.palette->selectOrAddColorIfMissing(a);
  ASSERT_EQ(e.prevColor, a);
  e.replaceColor(b);  // a colour the shape uses: refused, the picker goes back
  EXPECT_EQ(f.lines().back(), "⚠️ You can't replace a color with a color already in the shape.");
  EXPECT_EQ(f.root().block({0, 0, 0})->color, a);
  // A refused replacement must not mark the item as changed.
  EXPECT_FALSE(e.changesSinceLastSave);
  e.replaceColor(c);  // free: every block of a takes c, the square too
  EXPECT_EQ(f.root().block({1, 0, 0})->color, c);
  EXPECT_EQ(e.palette->getCurrentColor(), c);
  EXPECT_TRUE(e.changesSinceLastSave);
  e.replaceColor(RgbaColor(9, 9, 9));  // the next pick goes on recolouring the same blocks
  EXPECT_EQ(f.root().block({0, 0, 0})->color, RgbaColor(9, 9, 9));
  EXPECT_EQ(f.root().block({0, 1, 0})->color, b);
  // Recolouring stays out of the shape's own history, so there is nothing to undo.
  EXPECT_FALSE(f.root().history().canUndo());
}

TEST(ItemEditorPreview, JacketOffsetsAndCopies) {
  EditorFixture f;
  auto torso = piece("Torso", {1, 1, 1});
  auto right = piece("RightSleeve", {1, 1, 1});
  // The left sleeve hangs under the right one and that under the torso, so moving the right sleeve
  // also moves the left, which then needs its own place.
  right->addChild(piece("LeftSleeve", {1, 1, 1}));
  torso->addChild(right);
  f.store("me.jacket", *torso);
  auto& e = f.open("me.jacket", "jacket", true);
  ASSERT_TRUE(e.visibilityMenu);
  EXPECT_EQ(e.currentWearablePreviewMode, fullBody);
  auto player = f.world.require<Players>().localPlayer();
  EXPECT_FALSE(player->isHidden());
  // Gives the world position of a body part's origin point, worked out anew on each call, so it
  // follows the avatar if it moves.
  auto origin = [&](const char* part) {
    auto s = std::dynamic_pointer_cast<VoxelShape>(findBodyPart(*player, part));
    return s->blockToWorld(s->point("origin")->coordinates);
  };
  // The player stands with its Body's origin on the item's.
  EXPECT_LT((origin("Body") - Vec3()).length(), 1e-9);
  auto sleeveR = e.item->child(0);
  auto sleeveL = sleeveR->child(0);
  struct Case {
    int button;
    int mode;
    // How far the right sleeve stands from its arm along x; the left sleeve goes the same distance
    // the other way.
    double dx;
  };
  // Hide comes back at the end to show that the offset is measured from the arm each time: it is 5
  // again, not 10.
  for (const Case& c : std::vector<Case>{{0, hide, 5}, {1, bodyPart, 0}, {2, fullBody, 0}, {0, hide, 5}}) {
    e.visibilityButtons[c.button]->release();
    EXPECT_EQ(e.currentWearablePreviewMode, c.mode);
    EXPECT_LT((sleeveR->position() - (origin("RightArm") + Vec3(c.dx, 0, 0))).length(), 1e-9) << c.mode;
    EXPECT_LT((sleeveL->position() - (origin("LeftArm") - Vec3(c.dx, 0, 0))).length(), 1e-9) << c.mode;
  }
  // "✋", "⚅", "✋" shows the same copies; "👤" drops them.
  e.visibilityButtons[1]->release();
  // One copy for each of the three pieces of the jacket.
  ASSERT_EQ(e.copies->size(), 3u);
  auto first = e.copies->front();
  // The player is hidden while the copies stand in for it.
  EXPECT_TRUE(player->isHidden());
  e.visibilityButtons[0]->release();
  EXPECT_TRUE(first->isHidden());
  e.visibilityButtons[1]->release();
  // Compares identity: the copies are hidden and shown again, not made anew.
  EXPECT_EQ(e.copies->front(), first);
  EXPECT_FALSE(first->isHidden());
  e.visibilityButtons[2]->release();
  EXPECT_TRUE(e.copies->empty());
  // first still refers to the copy after the list is emptied, so its removal from the scene can be
  // checked.
  EXPECT_FALSE(first->isInScene());
  // A second AvatarLoaded makes no second panel.
  auto panel = e.visibilityMenu;
  // Sent by hand, as opening the editor with the avatar has already built the panel.
  f.bus.Send(LocalEvent::Name::AvatarLoaded, {Value(player)});
  EXPECT_EQ(e.visibilityMenu, panel);
}

TEST(ItemEditorPreview, HairCopiesTheHeadAloneAndAPlainItemIgnoresTheAvatar) {
  {
    EditorFixture f;
    f.store("me.hair", *piece("Hair", {1, 0, 1}));
    auto& e = f.open("me.hair", "hair", true);
    e.visibilityButtons[1]->release();
    // Hair is worn on the head, so one part is copied instead of three.
    ASSERT_EQ(e.copies->size(), 1u);
    EXPECT_EQ(e.copies->front()->name(), "Head");
    EXPECT_TRUE(e.pointsModeBtn->disabled());
    EXPECT_TRUE(e.mirrorBtn->disabled());
  }
  {
    EditorFixture f;
    f.store("me.item", *patch(2, 2));
    auto& e = f.open("me.item", "", true);
    EXPECT_FALSE(e.visibilityMenu);
    // Here copies is not set at all, unlike the jacket's list, which exists and is empty after the
    // full body button.
    EXPECT_FALSE(e.copies);
  }
}

}  // namespace
}  // namespace oblar::testing
