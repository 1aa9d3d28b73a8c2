// Attachment points and saving: the hand, hat and backpack points written from where the item
// sits on the player, the store on demand, before the game menu and 60 s after a change, with
// the countdown on the save button.
#include <fmt/format.h>

#include <cmath>

#include "core/hierarchyactions.hpp"
#include "editor/item_editor.hpp"
#include "editor/palette.hpp"
#include "platform/item_store.hpp"
#include "platform/shape_item.hpp"
#include "platform/world.hpp"
#include "ui/uikit.hpp"

namespace oblar {

using namespace item_editor;

// --- points ------------------------------------------------------------------------------------

void ItemEditor::savePOI() {
  if (poiActiveName.empty()) return;
  auto shape = std::dynamic_pointer_cast<VoxelShape>(item);
  if (!shape) return;
  // The attach point is known in world space and stored in the item's block coordinates, so it
  // stays with the blocks. The item's current local rotation is stored with it.
  const Vec3 anchor = getEquipmentAttachPointWorldPosition(world, attachKindOf(poiActiveName));
  shape->addPoint(poiActiveName, shape->worldToBlock(anchor), shape->localRotation());
  // The countdown runs from this drag step.
  changesSinceLastSave = false;
  // Has an effect only because the flag was just cleared; with it set, checkAutoSave returns early
  // and the old countdown goes on.
  checkAutoSave();
}

void ItemEditor::resetPOI() {
  auto shape = std::dynamic_pointer_cast<VoxelShape>(item);
  if (poiActiveName.empty() || !shape) return;
  // Back to the middle of the shape: a size of (10, 4, 6) gives the point (5, 2, 3). The item is
  // then equipped again to show it there.
  shape->addPoint(poiActiveName, shape->size() * 0.5);
  equipInSlot(true);
  checkAutoSave();
}

// --- storing -----------------------------------------------------------------------------------

void ItemEditor::setSaveLabel(const std::string& text) {
  if (!saveLabel) return;
  saveLabel->setText(text);
  if (saveBtn) saveLabel->setPos(saveBtn->Width() - saveLabel->Width() - 1, 1);
}

void ItemEditor::saveRefused(const std::string& reason) {
  world.console().print("❌ can't save item: " + reason);
  saveFailed = true;
  // A failed save leaves the item marked as changed, so autoSaveStep will try again, even when the
  // save was asked for with no change pending.
  if (!changesSinceLastSave) {
    changesSinceLastSave = true;
    autoSaveDT = 0;
  }
  setSaveLabel("❌");
}

bool ItemEditor::save() {
  // Reset before anything can fail, so a refused save is retried after a full interval and not on
  // the next step.
  autoSaveDT = 0;
  saveFailed = false;
  if (loadFailed || !item) {
    saveRefused("the item did not load");
    return false;
  }
  auto root = std::dynamic_pointer_cast<VoxelShape>(item);
  if (customCollisionBox && root) root->setCollisionBox(*customCollisionBox);
  auto showBlocks = [this](bool all) {
    HierarchyActions::applyToDescendants(item, WalkOptions{.includeRoot = true}, [&](const SceneObjectPtr& o) {
      o->setHiddenSelf(!all && o != focusShape);
    });
  };
  // Changing a pivot hides all shapes but the focused one. They are shown while the data is
  // gathered and hidden again before any return.
  if (isModeChangePivot) showBlocks(true);
  const ShapePalette* colors = palette ? &palette->colorsShape->palette() : itemPalette.get();
  auto data = shapeItemData(*item, colors);
  if (isModeChangePivot) showBlocks(false);
  if (!data.item) {
    saveRefused(data.error);
    return false;
  }
  if (root && !data.item->shapes.empty()) {
    // Stored as loaded, not as the editor shows it (scaled, at the edit origin, worn).
    auto& top = data.item->shapes.front();
    top.position = loadedPosition;
    top.rotation = loadedRotation;
    top.scale = loadedScale;
  }
  std::weak_ptr<bool> alive = alive_;
  const std::string error =
      world.require<ItemStore>().save(launch.itemFullName, *data.item, [this, alive](const std::string& late) {
        // The store may report a failure after save has returned. It is dropped if the editor is
        // gone or a failure is already on record.
        if (!alive.expired() && !late.empty() && !saveFailed) saveRefused(late);
      });
  if (!error.empty()) {
    saveRefused(error);
    return false;
  }
  changesSinceLastSave = false;
  setSaveLabel("✅");
  return true;
}

void ItemEditor::checkAutoSave() {
  // The first change starts the countdown; later ones do not push it back.
  if (loadFailed || changesSinceLastSave) return;
  changesSinceLastSave = true;
  autoSaveDT = 0;
}

void ItemEditor::autoSaveStep(double dt) {
  if (!changesSinceLastSave) return;
  autoSaveDT += dt;
  if (autoSaveDT > saveTrigger) {
    save();
    return;
  }
  // Keeps the failure mark on the button instead of writing the countdown over it.
  if (saveFailed) return;
  const int left = static_cast<int>(std::floor(saveTrigger - autoSaveDT));
  setSaveLabel(fmt::format("{:>2}", left));
}

void ItemEditor::willOpenGameMenu() {
  if (changesSinceLastSave) save();
}

}  // namespace oblar
