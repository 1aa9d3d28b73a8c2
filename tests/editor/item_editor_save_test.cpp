// Attachment points and saving: the countdown on the world clock, the save triggers, failed
// saves, and the stored item read back.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/voxel_file.hpp"
#include "platform/world.hpp"
#include "play/player.hpp"
#include "tests/editor/item_editor_fixture.hpp"
#include "tests/support/near.hpp"

namespace oblar::testing {
namespace {

using namespace item_editor;

// Adds short cuts for the two ends of a save: making a pending change, and reading back what
// reached the item source.
struct SaveFixture : EditorFixture {
  ItemEditor* e = nullptr;
  void openItem(const std::shared_ptr<EditableVoxelShape>& shape, const std::string& name = "me.item",
                const std::string& category = "", bool body = false) {
    store(name, *shape);
    // Putting the item in the source went through the same counting store, so the count restarts
    // here and covers the editor's saves only.
    items->stores = 0;
    e = &open(name, category, body);
    e->palette->selectOrAddColorIfMissing(RgbaColor(255, 200, 0));
  }
  void addOnTop() {
    // An empty mode leaves the mode alone and changes only the tool.
    e->setMode(std::nullopt, add);
    // The ray hits the top face of block (0, 0, 0), so the new block lands at (0, 1, 0) and a 2 x
    // 2 patch grows from 4 blocks to 5.
    e->click(rayAt(root(), {0, 0, 0}));
  }
  std::string label() const { return e->saveLabel->Text(); }
  // Empty when nothing is stored under the name, and also when the bytes do not read back as a
  // voxel file.
  std::optional<VoxelItemData> stored(const std::string& name = "me.item") const {
    auto it = items->files().find(name);
    if (it == items->files().end()) return std::nullopt;
    return readVoxelFile(it->second).item;
  }
};

TEST(ItemEditorSave, TheCountdownRunsOnTheWorldClockAndStoresOnceJustAfterSixtySeconds) {
  SaveFixture f;
  f.openItem(patch(2, 2));
  EXPECT_EQ(f.label(), "✅");
  f.addOnTop();
  EXPECT_TRUE(f.e->changesSinceLastSave);
  f.frames(1);
  // After one frame 59.98 seconds remain, and the label shows whole seconds rounded down.
  EXPECT_EQ(f.label(), "59");
  std::vector<std::string> seen;
  // Starts at one frame, because the frame above has already counted down. The limit of 70 below
  // ends the loop if no save comes.
  double t = 1.0 / 60;
  bool secondEdit = false;
  while (f.items->stores == 0 && t < 70) {
    if (!secondEdit && t >= 30) {
      // A later edit does not postpone the autosave.
      f.e->click(f.rayAt(f.root(), {1, 0, 1}));
      secondEdit = true;
    }
    f.frames(1);
    t += 1.0 / 60;
    // Keeps a label only when it differs from the last one, so about 60 frames of the same second
    // leave one entry.
    if (seen.empty() || seen.back() != f.label()) seen.push_back(f.label());
  }
  EXPECT_EQ(f.items->stores, 1);
  EXPECT_GT(t, 60.0);
  // Two frames of slack, since adding 1/60 thousands of times does not land exactly on 60.
  EXPECT_LT(t, 60.0 + 2.0 / 60);
  ASSERT_GE(seen.size(), 12u);
  // Eleven numbers from 10 down to 0, then the check mark. Single digits are padded with a space,
  // and " 0" covers the last part of a second before the save.
  EXPECT_EQ(std::vector<std::string>(seen.end() - 12, seen.end()),
            (std::vector<std::string>{"10", " 9", " 8", " 7", " 6", " 5", " 4", " 3", " 2", " 1", " 0", "✅"}));
  EXPECT_FALSE(f.e->changesSinceLastSave);
  EXPECT_EQ(f.e->autoSaveDT, 0);
  // The 4 blocks of the patch and the two clicked on, the later one included.
  EXPECT_EQ(f.stored()->shapes.front().blockCount(), 6u);
  f.frames(120);
  EXPECT_EQ(f.items->stores, 1);
}

TEST(ItemEditorSave, TheTriggers) {
  struct Case {
    const char* name;
    bool pending;
    std::function<void(SaveFixture&)> trigger;
    int stores;
  };
  // The button saves in both cases, whereas opening the menu saves only when a change is pending.
  const Case cases[] = {
      {"save button without changes", false, [](SaveFixture& f) { f.e->saveBtn->release(); }, 1},
      {"save button with changes", true, [](SaveFixture& f) { f.e->saveBtn->release(); }, 1},
      {"menu with changes", true, [](SaveFixture& f) { f.world.hooks().onGameMenuOpen(); }, 1},
      {"menu without changes", false, [](SaveFixture& f) { f.world.hooks().onGameMenuOpen(); }, 0},
  };
  for (const auto& c : cases) {
    SaveFixture f;
    f.openItem(patch(2, 2));
    if (c.pending) f.addOnTop();
    c.trigger(f);
    EXPECT_EQ(f.items->stores, c.stores) << c.name;
    EXPECT_FALSE(f.e->changesSinceLastSave) << c.name;
    EXPECT_EQ(f.label(), "✅") << c.name;
  }
}

TEST(ItemEditorSave, PlaceDragsRestartTheCountdownUntilTheyStop) {
  SaveFixture f;
  f.openItem(patch(2, 2), "me.item", "", true);
  f.e->setMode(points, std::nullopt);
  // Two minutes of drag steps, one a frame.
  for (int i = 0; i < 120 * 60; ++i) {
    // Unlike a block edit, which leaves a running countdown alone, a point save starts it again,
    // so 7200 frames of dragging never reach the end.
    f.e->savePOI();
    f.frames(1);
  }
  EXPECT_EQ(f.items->stores, 0);
  EXPECT_TRUE(f.e->changesSinceLastSave);
  // 61 quiet seconds are enough for the full minute to run out once.
  f.frames(61 * 60);
  EXPECT_EQ(f.items->stores, 1);
  EXPECT_TRUE(f.stored()->shapes.front().points.size() >= 1);
}

TEST(ItemEditorSave, AFailedSaveIsKeptPendingAndRetriedAMinuteLater) {
  struct Case {
    const char* item;
    std::string storeError;
    std::string line;
  };
  // The first case fails in the source, the second is refused because the item's owner "other" is
  // not the signed-in "me".
  const Case cases[] = {
      {"me.item", "disk full", "❌ can't save item: disk full"},
      {"other.item", "", "❌ can't save item: other.item is not in your repository (me)"},
  };
  for (const auto& c : cases) {
    SaveFixture f;
    f.openItem(patch(2, 2), c.item);
    // Set only after opening, because openItem itself has to store the item without an error.
    f.items->storeError = c.storeError;
    f.addOnTop();
    f.world.hooks().onGameMenuOpen();
    EXPECT_EQ(f.lines().back(), c.line) << c.item;
    EXPECT_TRUE(f.e->changesSinceLastSave) << c.item;
    EXPECT_EQ(f.label(), "❌") << c.item;
    f.frames(30 * 60);
    EXPECT_EQ(f.label(), "❌") << c.item;
    const int tries = f.items->stores;
    f.items->storeError.clear();
    // With the 30 seconds above this makes 61 since the failed save, just past the minute, so
    // exactly one retry falls in this stretch.
    f.frames(31 * 60);
    if (c.storeError.empty()) {
      EXPECT_EQ(f.label(), "❌") << c.item;  // refused again: never someone else's item
      // The stored copy still has its 4 blocks; the fifth exists only in the editor.
      EXPECT_FALSE(f.stored(c.item)->shapes.front().blockCount() == 5u);
    } else {
      EXPECT_EQ(f.items->stores, tries + 1) << c.item;
      EXPECT_EQ(f.label(), "✅") << c.item;
      EXPECT_EQ(f.stored()->shapes.front().blockCount(), 5u);
    }
  }
}

TEST(ItemEditorSave, TheStoredItemHoldsPalettePointsBoxAndItsLoadedTransform) {
  SaveFixture f;
  auto shape = patch(4, 2);
  shape->setLocalPosition({1, 2, 3});
  f.openItem(shape, "me.item", "", true);
  const RgbaColor added(1, 2, 3);
  // No block uses this colour, so finding it in the stored file shows that the whole palette is
  // saved.
  f.e->palette->selectOrAddColorIfMissing(added);
  f.e->customCollisionBox = AxisBox({0, 0, 0}, {4, 3, 2});
  f.e->setMode(points, std::nullopt);
  // The body parts have no anchors: the fallbacks of the table.
  auto player = f.world.require<Players>().localPlayer();
  auto hand = std::dynamic_pointer_cast<VoxelShape>(player->findDescendant("RightHand"));
  auto head = player->findDescendant("Head");
  auto body = player->findDescendant("Body");
  // Each call stores the point of the place selected at that moment, so the buttons and calls have
  // to alternate.
  f.e->savePOI();
  f.e->hatBtn->release();
  f.e->savePOI();
  f.e->backpackBtn->release();
  f.e->savePOI();
  const Vec3 handAnchor = hand->blockToWorld({3.5, 1.5, 2.5});
  EXPECT_TRUE(near(getEquipmentAttachPointWorldPosition(f.world, "handheld"), handAnchor, 1e-6));
  EXPECT_TRUE(near(getEquipmentAttachPointWorldPosition(f.world, "hat"), head->localToWorld({-0.5, 8.5, -0.5}), 1e-6));
  EXPECT_TRUE(near(getEquipmentAttachPointWorldPosition(f.world, "backpack"), body->localToWorld({0.5, 2.5, -1.5}), 1e-6));
  // A name outside the table gives the zero vector.
  EXPECT_EQ(getEquipmentAttachPointWorldPosition(f.world, "tail"), Vec3());
  // Worn by the real player object.
  auto typed = std::dynamic_pointer_cast<Player>(player);
  ASSERT_TRUE(typed);
  // The backpack button was the last one pressed, so that is where the item is worn now.
  EXPECT_EQ(typed->heldItem(HeldPlace::Backpack), f.e->item);
  f.e->saveBtn->release();

  auto saved = f.stored();
  ASSERT_TRUE(saved);
  EXPECT_NE(std::find(saved->palette.begin(), saved->palette.end(), added), saved->palette.end());
  const auto& top = saved->shapes.front();
  EXPECT_EQ(top.collisionBox, AxisBox({0, 0, 0}, {4, 3, 2}));
  // The item hangs on the player at this moment, so its live transform is not what belongs in the
  // file; the one it was loaded with is.
  EXPECT_EQ(top.position, Vec3(1, 2, 3));
  EXPECT_EQ(top.rotation, EulerRotation());
  EXPECT_EQ(top.scale, Vec3::one());
  std::vector<std::string> names;
  for (const auto& p : top.points) names.push_back(p.name);
  // The points come out in the order in which they were saved above.
  EXPECT_EQ(names, (std::vector<std::string>{kHandPoint, kHatPoint, kBackpackPoint}));
}

TEST(ItemEditorSave, ResetPutsThePointAtTheCentreUnturnedAndMarksTheItem) {
  SaveFixture f;
  auto shape = patch(4, 2);
  shape->addPoint(kHandPoint, {9, 9, 9}, EulerRotation(1, 0, 0));
  // A point with a similar name, there to show that the reset touches only the hand point.
  shape->addPoint("Hand", {7, 7, 7});
  f.openItem(shape, "me.item", "", true);
  f.e->setMode(points, std::nullopt);
  f.e->placeResetBtn->release();
  auto root = std::dynamic_pointer_cast<VoxelShape>(f.e->item);
  auto p = root->point(kHandPoint);
  ASSERT_TRUE(p);
  // The patch measures 4 x 1 x 2 blocks, and half of that is (2, 0.5, 1).
  EXPECT_EQ(p->coordinates, Vec3(2, 0.5, 1));
  EXPECT_EQ(p->rotation, EulerRotation());
  EXPECT_TRUE(root->point("Hand"));
  EXPECT_TRUE(f.e->changesSinceLastSave);
}

TEST(ItemEditorSave, PantsAreStoredAtTheirOwnScale) {
  SaveFixture f;
  auto right = piece("right", {1, 2, 1});
  right->addChild(piece("left", {1, 2, 1}));
  f.openItem(right, "me.pants", "pants");
  EXPECT_EQ(f.e->item->localScale(), Vec3(1.05, 1.05, 1.05));
  f.e->save();
  // The 1.05 belongs to the way pants are shown. Stored as well, it would be applied again on the
  // next load.
  EXPECT_EQ(f.stored("me.pants")->shapes.front().scale, Vec3::one());
}

}  // namespace
}  // namespace oblar::testing
