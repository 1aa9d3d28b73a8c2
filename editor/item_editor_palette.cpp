// The palette and colour picker wired to the item: selection, edits, additions, placing, and the
// colour replace rule.
#include "core/hierarchyactions.hpp"
#include "editor/item_editor.hpp"
#include "editor/palette.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "ui/colorpicker.hpp"
#include "ui/uikit.hpp"

namespace oblar {

using namespace item_editor;

void ItemEditor::wirePalette() {
  ColorPickerConfig config;
  config.closeBtnColor = ui_config.btnColor;
  config.extraPadding = true;
  colorPicker = world.require<ColorPicker>().create(config);
  if (auto n = colorPicker->node()) n->hide();
  palette = world.require<Palette>().create(*ui, ui_config.btnColor);

  // prevColor is the colour that replaceColor will look for in the item, so each change of
  // selection has to bring it up to date.
  palette->didChangeSelection = [this](PaletteNode& p, std::optional<RgbaColor> color) {
    world.require<LocalEvent>().Send(kSelectedColorDidChange);
    colorPicker->setColor(color);
    prevColor = p.getCurrentColor();
  };
  // Asking to edit toggles the picker. Only opening it loads the colour and remembers it as the
  // one to replace.
  palette->requiresEdit = [this](PaletteNode&, int, std::optional<RgbaColor> color) {
    colorPickerDisplayed = !colorPickerDisplayed;
    if (colorPickerDisplayed) {
      colorPicker->setColor(color);
      prevColor = color;
    }
    refreshToolsDisplay();
  };
  palette->didAdd = [this](PaletteNode& p, const RgbaColor& color) {
    colorPicker->setColor(color);
    if (!colorPickerDisplayed) {
      colorPickerDisplayed = true;
      refreshToolsDisplay();
    }
    prevColor = p.getCurrentColor();
    checkAutoSave();
    updatePalettePosition();
  };
  palette->didRefresh = [this](PaletteNode&) { updatePalettePosition(); };
  colorPicker->didClose = [this](ColorPickerInstance&) { colorPickerDisplayed = false; };
  colorPicker->didPickColor = [this](ColorPickerInstance&, const RgbaColor& color) { replaceColor(color); };

  if (itemPalette) palette->setColors(*itemPalette);
  world.require<LocalEvent>().Send(kSelectedColorDidChange);
  updatePalettePosition();
}

// Works in two passes over the item's tree: the first only checks, the second writes. A refusal
// therefore leaves every shape as it was. With no previous colour there is nothing to replace, and
// only the palette's selection changes.
void ItemEditor::replaceColor(const RgbaColor& color) {
  if (prevColor) {
    if (*prevColor == color) return;
    std::vector<std::shared_ptr<VoxelShape>> tree;
    HierarchyActions::applyToDescendants(item, WalkOptions{.includeRoot = true}, [&](const SceneObjectPtr& o) {
      if (auto s = std::dynamic_pointer_cast<VoxelShape>(o)) tree.push_back(s);
    });
    for (const auto& s : tree) {
      for (const auto& e : s->palette().entries()) {
        // An entry that no block uses does not stand in the way. A used one does, because two
        // colours would merge and could not be told apart by a later replacement. The picker goes
        // back to the old colour.
        if (e.color == color && e.blockCount > 0) {
          colorPicker->setColor(*prevColor);
          world.console().print("⚠️ You can't replace a color with a color already in the shape.");
          return;
        }
      }
    }
    // Left out of the histories: an undo still takes back the last block edit.
    for (const auto& s : tree) {
      auto e = std::dynamic_pointer_cast<EditableVoxelShape>(s);
      if (e) e->history().pauseRecording();
      // Palette indices start at 1, so the last one equals the size.
      for (int i = 1; i <= static_cast<int>(s->palette().size()); ++i) {
        if (s->palette().color(i) == prevColor) s->palette().setColor(i, color);
      }
      if (e) e->history().resumeRecording();
    }
    checkAutoSave();
  }
  palette->setSelectedColor(color);
  prevColor = color;
}

void ItemEditor::updatePalettePosition() {
  // Callbacks can ask for a new position before the menus exist; the call then does nothing.
  if (!palette || !palette->node() || !editMenu || !editSubMenu) return;
  const double p = ui_config.padding;
  const auto& s = world.screen();
  auto node = palette->node();
  // On a screen 1000 wide with no inset, a palette of 100 and a padding of 8 give x = 892. The
  // picker goes to the left of that, one padding away.
  const double x = s.width() - node->Width() - p - s.safeArea().right;
  const double y = editMenu->pos().y + editSubMenu->Height() + p;
  node->setPos(x, y);
  if (colorPicker && colorPicker->node()) colorPicker->node()->setPos(x - colorPicker->node()->Width() - p, y);
}

}  // namespace oblar
