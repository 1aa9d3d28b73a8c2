// The editor interface: the mode, edit, edit sub, place and place sub menus, the mirror panel,
// the tools display, the undo and redo buttons and the screenshot.
#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "editor/item_editor.hpp"
#include "editor/orientationcube.hpp"
#include "editor/palette.hpp"
#include "platform/audio.hpp"
#include "platform/item_store.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "shell/menu.hpp"
#include "play/player.hpp"
#include "ui/colorpicker.hpp"
#include "ui/uikit.hpp"

namespace oblar {

namespace item_editor {

// Measures the bounding box of the visible children, so only their spread counts and not where the
// box starts. Two 20-wide buttons at x 4 and 24 give 44 - 4 = 40. With no visible child it returns
// a default Vec2 rather than the huge start values.
Vec2 computeContentSize(const UINode& node) {
  double minX = std::numeric_limits<double>::max(), minY = minX;
  // lowest() is needed here, because min() on a double is the smallest positive value and would
  // beat a child that lies wholly at negative coordinates.
  double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
  bool any = false;
  for (const auto& c : node.children()) {
    // Hidden children keep the position of an earlier layout, so counting them would stretch the
    // panel round an empty space.
    if (!c->isVisible()) continue;
    any = true;
    const Vec3 p = c->pos();
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x + c->Width());
    maxY = std::max(maxY, p.y + c->Height());
  }
  return any ? Vec2(maxX - minX, maxY - minY) : Vec2();
}

}  // namespace item_editor

using namespace item_editor;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Lays buttons out in a row (or a column from the bottom up) from (p, p); `gap` puts p before
// a button, otherwise it touches the one before. Hidden buttons take no room.
void stack(const std::vector<std::pair<std::shared_ptr<ButtonNode>, bool>>& entries, double p, bool column) {
  // The start at p already is the margin, so the gap of the first visible button is ignored. With
  // p = 4 and two 20-wide buttons, the second lands at 24 when it touches and at 28 with a gap.
  double at = p;
  bool first = true;
  for (const auto& [button, gap] : entries) {
    if (!button->isVisible()) continue;
    if (!first && gap) at += p;
    button->setPos(column ? Vec2(p, at) : Vec2(at, p));
    at += column ? button->Height() : button->Width();
    first = false;
  }
}

// Needs the children placed first, since it measures their positions. The children are expected to
// start at (p, p), so adding 2 * p leaves the same margin on both sides: content 40 wide with p =
// 4 makes a panel 48 wide.
void fitPanel(UINode& panel, double p) {
  const Vec2 content = computeContentSize(panel);
  panel.setWidth(content.x + 2 * p);
  panel.setHeight(content.y + 2 * p);
}

void setSelected(const std::shared_ptr<ButtonNode>& b, bool on) {
  if (on) {
    b->select();
  } else {
    b->unselect();
  }
}

void setEnabled(const std::shared_ptr<ButtonNode>& b, bool on) {
  if (on) {
    b->enable();
  } else {
    b->disable();
  }
}

void setShown(UINode& n, bool on) {
  if (on) {
    n.show();
  } else {
    n.hide();
  }
}

}  // namespace

// The two colours fall back to the theme separately, so a caller that passes just the first still
// gets the shared selected colour. The button comes back without a parent or a handler; the
// builders below add both.
std::shared_ptr<ButtonNode> ItemEditor::editorButton(const std::string& label, std::optional<RgbaColor> color,
                                                     std::optional<RgbaColor> selected) {
  auto b = ui->createButton(label);
  b->setColor(color.value_or(ui_config.btnColor), RgbaColor::white());
  b->setColorSelected(selected.value_or(ui_config.btnColorSelected), RgbaColor::white());
  b->setColorDisabled(ui_config.btnColorDisabled, ui_config.btnTextColorDisabled);
  return b;
}

// The order of the builders matters. The edit sub menu places the recenter button, the mirror
// panel measures the edit menu, and the place sub menu sits on the place menu, so each needs the
// other built first. onModeDidChange uses these panels and gizmos without null checks, so a mode
// event must not arrive before they are all built.
void ItemEditor::ui_init() {
  auto& bus = world.require<LocalEvent>();
  listeners_.push_back(bus.Listen(kModeDidChange, [this](const Args&) { onModeDidChange(); }));
  listeners_.push_back(bus.Listen(kModeOrSubmodeDidChange, [this](const Args&) {
    refreshToolsDisplay();
    didResize();
    refreshDrawMode();
  }));
  buildModeMenu();
  recenterBtn = editorButton("🎯");
  recenterBtn->setOnRelease([this] {
    if (currentMode != edit) return;
    camera->fitObjectToScreen(*item);
    camera->blockHighlightDirty = true;
  });
  buildEditMenu();
  listeners_.push_back(bus.Listen(kSelectedColorDidChange, [this](const Args&) {
    // Without a palette or a current colour the button keeps the colour it last had.
    if (auto c = palette ? palette->getCurrentColor() : std::nullopt) paletteBtn->setColor(*c);
  }));
  buildEditSubMenu();
  buildPlaceMenu();
  buildMirrorControls();
  gizmo = world.require<GizmoModule>().create();
  gizmo->setLayer(kGizmoLayer);
  gizmo->setGizmoScale(0.2);
  gizmo->setOrientation(gizmo::Orientation::Local);
  gizmo->setMode(gizmo::Move);
  gizmo->setSnap(gizmo::Move, 0.5);
  buildPlaceSubMenu();
  buildSelectControls();
  buildCollisionBoxMenu();
}

double ItemEditor::topInset() const {
  double top = world.screen().safeArea().top;
  // The system menu's top bar (its inset included) stays clear, so its button can be reached.
  if (auto* menu = world.loaded<MenuModule>()) top = std::max(top, menu->menu().Height());
  // The larger value is taken, not the sum, because the menu's height already holds the inset: an
  // inset of 20 and a menu of 56 give 56, not 76.
  return top;
}

// --- mode menu ---------------------------------------------------------------------------------

void ItemEditor::buildModeMenu() {
  modeMenu = ui->createFrame(ui_config.groupBackgroundColor);
  saveBtn = editorButton("💾");
  screenshotBtn = editorButton("📷");
  importBtn = editorButton("📥");
  pointsModeBtn = editorButton("👤", ui_config.btnColorMode, ui_config.btnColorModeSelected);
  editModeBtn = editorButton("✏️", ui_config.btnColorMode, ui_config.btnColorModeSelected);
  for (auto& b : {saveBtn, screenshotBtn, importBtn, pointsModeBtn, editModeBtn}) b->setParent(modeMenu);
  saveLabel = ui->createText("✅", RgbaColor::black(), "small");
  // As a child of the save button, the label is placed relative to that button and is not counted
  // when the panel is fitted round its own children.
  saveLabel->setParent(saveBtn);
  screenshotBtn->setOnRelease([this] { screenshot(); });
  saveBtn->setOnRelease([this] { save(); });
  importBtn->setOnRelease([this] { showImportConfirmation(); });
  pointsModeBtn->setOnRelease([this] { setMode(points, std::nullopt); });
  editModeBtn->setOnRelease([this] { setMode(edit, std::nullopt); });
  editModeBtn->select();
  if (isWearable) {
    importBtn->disable();
    pointsModeBtn->disable();
  }
  modeMenu->parentDidResize = [this](UINode& self) {
    const double p = ui_config.padding;
    // The column grows upwards, so the first entry is the lowest: save at the bottom, edit at the
    // top. The two mode buttons touch, which makes them read as one switch.
    stack({{saveBtn, false}, {screenshotBtn, true}, {importBtn, true}, {pointsModeBtn, true}, {editModeBtn, false}}, p,
          true);
    saveLabel->setPos(saveBtn->Width() - saveLabel->Width() - 1, 1);
    fitPanel(self, p);
    const auto& s = world.screen();
    // Positions count from the bottom left, so the panel's own height is subtracted and fitPanel
    // must have run. On a screen 800 high, with a panel of 200, p = 4 and a top inset of 20, y is
    // 576 and the top edge lies at 776.
    self.setPos(p + s.safeArea().left, s.height() - self.Height() - p - topInset());
    if (visibilityMenu) layoutVisibilityMenu();
  };
  // Runs the layout once by hand, so that the panel has a size and a place before the first
  // resize.
  modeMenu->parentDidResize(*modeMenu);
}

// --- edit menu ---------------------------------------------------------------------------------

void ItemEditor::editMenuToggleSelect(const std::shared_ptr<ButtonNode>& button) {
  // Makes the group act as radio buttons. A null button, or one outside the group, leaves the
  // whole group unselected. This changes the highlight alone; the callers set the submode
  // themselves.
  for (auto& b : editMenuToggleGroup) setSelected(b, b == button);
  editMenuToggleSelected = button;
}

void ItemEditor::buildEditMenu() {
  editMenu = ui->createFrame(ui_config.groupBackgroundColor);
  addBtn = editorButton("➕");
  removeBtn = editorButton("➖");
  paintBtn = editorButton("🖌️");
  selectBtn = editorButton("►");
  mirrorBtn = editorButton("🪞");
  pickBtn = editorButton("🧪");
  paletteBtn = editorButton("🎨");
  // The palette button stays out of the group, because it opens and closes the palette while one
  // of the tools remains selected.
  editMenuToggleGroup = {addBtn, removeBtn, paintBtn, selectBtn, mirrorBtn, pickBtn};
  const std::array<std::pair<std::shared_ptr<ButtonNode>, int>, 5> tools = {
      {{addBtn, add}, {removeBtn, remove}, {paintBtn, paint}, {selectBtn, select}, {mirrorBtn, mirror}}};
  for (auto [button, tool] : tools) {
    // The button owns this handler, so a shared pointer to itself in the capture would form a
    // cycle and it would never be freed. The weak pointer avoids that.
    button->setOnRelease([this, b = std::weak_ptr<ButtonNode>(button), tool = tool] {
      editMenuToggleSelect(b.lock());
      setMode(std::nullopt, tool);
    });
  }
  pickBtn->setOnRelease([this] {
    // A second press while picking would store the pick tool as the one to go back to, and the
    // real previous tool would be lost.
    if (currentEditSubmode == pick) return;
    prePickSelectedBtn = editMenuToggleSelected;
    prePickEditSubmode = currentEditSubmode;
    editMenuToggleSelect(pickBtn);
    setMode(std::nullopt, pick);
  });
  paletteBtn->setOnRelease([this] {
    // The flag holds the user's wish, not what is on screen. refreshToolsDisplay combines it with
    // the current tool, so an open palette comes back after a visit to a tool that has no use for
    // it.
    paletteDisplayed = !paletteDisplayed;
    refreshToolsDisplay();
  });
  for (auto& b : editMenuToggleGroup) b->setParent(editMenu);
  paletteBtn->setParent(editMenu);
  editMenuToggleSelect(addBtn);
  if (isWearable) {
    selectBtn->disable();
    mirrorBtn->disable();
  }
  editMenu->parentDidResize = [this](UINode& self) {
    const double p = ui_config.padding;
    stack({{addBtn, false},
           {removeBtn, false},
           {paintBtn, false},
           {selectBtn, false},
           {mirrorBtn, true},
           {pickBtn, true},
           {paletteBtn, true}},
          p, false);
    fitPanel(self, p);
    const auto& s = world.screen();
    self.setPos(s.width() - self.Width() - p - s.safeArea().right, p + s.safeArea().bottom);
  };
  editMenu->parentDidResize(*editMenu);
}

// --- edit sub menu -----------------------------------------------------------------------------

void ItemEditor::buildEditSubMenu() {
  editSubMenu = ui->createFrame(ui_config.groupBackgroundColor);
  redoBtn = editorButton("↩️");
  undoBtn = editorButton("↪️");
  oneBlockBtn = editorButton("⚀");
  faceModeBtn = editorButton("⚅");
  gridBtn = editorButton("𐄳");
  for (auto& b : {redoBtn, undoBtn, oneBlockBtn, faceModeBtn, gridBtn}) b->setParent(editSubMenu);
  redoBtn->setOnRelease([this] { redo(); });
  undoBtn->setOnRelease([this] { undo(); });
  // These two buttons exclude each other but are not in the edit menu's group, so each handler
  // sets both states itself. Pressing the active one again leaves the pair as it was.
  oneBlockBtn->setOnRelease([this] {
    oneBlockBtn->select();
    faceModeBtn->unselect();
    setFacemode(false);
  });
  faceModeBtn->setOnRelease([this] {
    oneBlockBtn->unselect();
    faceModeBtn->select();
    setFacemode(true);
  });
  gridBtn->setOnRelease([this] {
    gridEnabled = !gridEnabled;
    setSelected(gridBtn, gridEnabled);
    refreshDrawMode();
  });
  oneBlockBtn->select();
  // Nothing can be undone at the start; refreshUndoRedoButtons enables these two once a history
  // allows it.
  redoBtn->disable();
  undoBtn->disable();
  editSubMenu->parentDidResize = [this](UINode& self) {
    const double p = ui_config.padding;
    stack({{redoBtn, false}, {undoBtn, false}, {oneBlockBtn, true}, {faceModeBtn, false}, {gridBtn, true}}, p, false);
    fitPanel(self, p);
    const auto& s = world.screen();
    self.setPos(s.width() - self.Width() - p - s.safeArea().right, s.height() - self.Height() - p - topInset());
    // The recenter button is placed from this panel's position and width, so it has to follow
    // after both are settled.
    placeRecenterBtn();
  };
  editSubMenu->parentDidResize(*editSubMenu);
}

// Sits just below the edit sub menu, leaving room on its right for two more buttons of its width.
// With the panel at x 600 and 180 wide, a button of 40 and p = 4, x is 600 + 180 - 120 - 8 = 652.
void ItemEditor::placeRecenterBtn() {
  const double p = ui_config.padding;
  recenterBtn->setPos(editSubMenu->pos().x + editSubMenu->Width() - 3 * recenterBtn->Width() - 2 * p,
                      editSubMenu->pos().y - recenterBtn->Height() - p);
}

// Undo and redo each look at the last shape on their own stack, and that shape's history decides.
// The empty() test must come first, since back() on an empty container is undefined. Outside edit
// mode the buttons keep their state.
void ItemEditor::refreshUndoRedoButtons() {
  if (currentMode != edit || !undoBtn) return;
  setEnabled(undoBtn, !undoShapesStack.empty() && undoShapesStack.back()->history().canUndo());
  setEnabled(redoBtn, !redoShapesStack.empty() && redoShapesStack.back()->history().canRedo());
}

// --- place menus (points mode) -----------------------------------------------------------------

void ItemEditor::buildPlaceMenu() {
  placeMenu = ui->createFrame(ui_config.groupBackgroundColor);
  handBtn = editorButton("✋");
  hatBtn = editorButton("🤠");
  backpackBtn = editorButton("🎒");
  // The slot numbers follow the order of this list and index the tables in selectPlaceSlot, so a
  // new or moved button must be changed in both places. The handler copies the number, so each
  // button keeps its own.
  int slot = 0;
  for (auto& b : {handBtn, hatBtn, backpackBtn}) {
    b->setParent(placeMenu);
    b->setOnRelease([this, slot] { selectPlaceSlot(slot); });
    ++slot;
  }
  handBtn->select();
  placeMenu->parentDidResize = [this](UINode& self) {
    const double p = ui_config.padding;
    stack({{handBtn, false}, {hatBtn, false}, {backpackBtn, false}}, p, false);
    fitPanel(self, p);
    const auto& s = world.screen();
    self.setPos(s.width() - self.Width() - p - s.safeArea().right, p + s.safeArea().bottom);
    // The sub menu rests on top of this panel and must move with it. It is built later, so it is
    // still null in the first layout below.
    if (placeSubMenu) placePlaceSubMenu();
  };
  placeMenu->parentDidResize(*placeMenu);
  placeMenu->hide();
}

// Shows the item at one attach point and turns the preview camera to it. The slot must be 0 to 2,
// as it indexes the tables unchecked. Without a player nothing is equipped and the camera target
// stays, but the point's name and the camera angle still change.
void ItemEditor::selectPlaceSlot(int slot) {
  static constexpr std::array<const char*, 3> points = {kHandPoint, kHatPoint, kBackpackPoint};
  static constexpr std::array<const char*, 3> rotations = {
      "cameraStartPreviewRotationHand", "cameraStartPreviewRotationHat", "cameraStartPreviewRotationBackpack"};
  const std::array<std::shared_ptr<ButtonNode>, 3> buttons = {handBtn, hatBtn, backpackBtn};
  for (int i = 0; i < 3; ++i) setSelected(buttons[i], i == slot);
  if (auto p = player()) {
    // All three slots are emptied before the item is equipped, so it does not stay behind at the
    // point chosen before.
    p->EquipRightHand(nullptr);
    p->EquipHat(nullptr);
    p->EquipBackpack(nullptr);
    poiActiveName = points[slot];
    equipInSlot(true);
    // Reads poiActiveName, so the name must already be the new one or the camera would aim at the
    // previous point.
    camera->cameraStates.preview.target = getEquipmentAttachPointWorldPosition(world, attachKindOf(poiActiveName));
  } else {
    poiActiveName = points[slot];
  }
  camera->cameraStates.preview.cameraRotation = settings.rotation(rotations[slot]);
  camera->cameraStates.preview.cameraDistance = 20;
  camera->cameraRefresh();
}

void ItemEditor::buildPlaceSubMenu() {
  placeSubMenu = ui->createFrame(ui_config.groupBackgroundColor);
  placeMoveBtn = editorButton("⇢");
  placeRotateBtn = editorButton("↻");
  placeResetBtn = editorButton("Reset");
  for (auto& b : {placeMoveBtn, placeRotateBtn, placeResetBtn}) b->setParent(placeSubMenu);
  placeGizmo = world.require<GizmoModule>().create();
  placeGizmo->setLayer(kGizmoLayer);
  placeGizmo->setGizmoScale(0.3);
  placeGizmo->setOrientation(gizmo::Orientation::Local);
  placeGizmo->setMode(gizmo::Move);
  placeGizmo->setSnap(gizmo::Move, 0.5);
  placeMoveBtn->setOnRelease([this] { placeGizmoButton(item_editor::move); });
  placeResetBtn->setOnRelease([this] { resetPOI(); });
  placeRotateBtn->setOnRelease([this] { placeGizmoButton(item_editor::rotate); });
  placeMoveBtn->select();
  placeSubMenu->parentDidResize = [this](UINode& self) {
    const double p = ui_config.padding;
    stack({{placeMoveBtn, false}, {placeRotateBtn, false}, {placeResetBtn, true}}, p, false);
    fitPanel(self, p);
    placePlaceSubMenu();
  };
  placeSubMenu->parentDidResize(*placeSubMenu);
  placeSubMenu->hide();
}

// Stacks this panel above the place menu, so that one must be laid out first. Both panels' layouts
// call this, since a change in either can move it. A place menu at y 4 and 48 high, with p = 4,
// puts it at 56.
void ItemEditor::placePlaceSubMenu() {
  const double p = ui_config.padding;
  const auto& s = world.screen();
  placeSubMenu->setPos(s.width() - placeSubMenu->Width() - p - s.safeArea().right,
                       placeMenu->pos().y + placeMenu->Height() + p);
}

// Each button is a switch for its own gizmo mode, and any submode other than move counts as
// rotate. With move active, pressing rotate changes the mode and keeps the gizmo on the item;
// pressing rotate again detaches it and leaves neither button selected.
void ItemEditor::placeGizmoButton(int submode) {
  setMode(std::nullopt, submode);
  const int gizmoMode = submode == item_editor::move ? gizmo::Move : gizmo::Rotate;
  auto& mine = submode == item_editor::move ? placeMoveBtn : placeRotateBtn;
  auto& other = submode == item_editor::move ? placeRotateBtn : placeMoveBtn;
  // The mode alone is not enough for this test: after a detach the gizmo still remembers it, and
  // the next press has to attach it again.
  if (placeGizmo->getObject() && placeGizmo->mode == gizmoMode) {
    mine->unselect();
    other->unselect();
    placeGizmo->setObject(nullptr);
    return;
  }
  mine->select();
  other->unselect();
  placeGizmo->setMode(gizmoMode);
  // The step's unit depends on the mode: half a unit for a move, an angle in radians for a
  // rotation. Pi / 16 is 11.25 degrees, so 32 steps make a full turn.
  placeGizmo->setSnap(gizmoMode, submode == item_editor::move ? 0.5 : kPi / 16);
  placeGizmo->setObject(item);
}

// --- mirror panel ------------------------------------------------------------------------------

void ItemEditor::buildMirrorControls() {
  // The panel has two faces: a prompt until a mirror is placed, then the rotate and remove
  // buttons. It starts with the prompt.
  mirrorControls = ui->createFrame(ui_config.groupBackgroundColor);
  mirrorText = ui->createText("Click on shape to place mirror.", RgbaColor::white());
  mirrorRotateBtn = editorButton("↻");
  mirrorRemoveBtn = editorButton("❌");
  mirrorText->setParent(mirrorControls);
  mirrorRotateBtn->setParent(mirrorControls);
  mirrorRemoveBtn->setParent(mirrorControls);
  mirrorRotateBtn->setOnRelease([this] {
    if (!currentMirrorAxis) return;
    // Axes count from 1, so the remainder is taken before the 1 is added: 1 goes to 2, 2 to 3, and
    // 3 % 3 + 1 is back at 1.
    currentMirrorAxis = *currentMirrorAxis % 3 + 1;
    updateMirror();
  });
  mirrorRemoveBtn->setOnRelease([this] {
    removeMirror();
    mirrorText->show();
    mirrorRotateBtn->hide();
    mirrorRemoveBtn->hide();
    // The width depends on which face is visible, so the layout must come after the show and hide
    // calls.
    mirrorControlsLayout();
  });
  mirrorRotateBtn->hide();
  mirrorRemoveBtn->hide();
  mirrorGizmo = world.require<GizmoModule>().create();
  mirrorGizmo->setLayer(kGizmoLayer);
  mirrorGizmo->setGizmoScale(0.2);
  mirrorGizmo->setMode(gizmo::Move);
  mirrorGizmo->setSnap(gizmo::Move, 0.5);
  mirrorControls->parentDidResize = [this](UINode&) { mirrorControlsLayout(); };
  mirrorControlsLayout();
  mirrorControls->hide();
}

// Reads the edit menu's place and size, so that menu must be laid out before this.
void ItemEditor::mirrorControlsLayout() {
  const double p = ui_config.padding;
  // Centres the text on half the edit menu's height, which is also the middle of this panel as
  // long as both hold one row of equally high buttons.
  mirrorText->setPos(p, editMenu->Height() / 2 - mirrorText->Height() / 2);
  mirrorRotateBtn->setPos(p, p);
  mirrorRemoveBtn->setPos(p + mirrorRotateBtn->Width() + p, p);
  const bool text = mirrorText->isVisible();
  // The button face takes three margins and two buttons of the rotate button's width: with p = 4
  // and 40-wide buttons that is 4 + 2 * 44 = 92. A text 200 wide would give 208.
  mirrorControls->setWidth(text ? mirrorText->Width() + 2 * p : p + 2 * (mirrorRotateBtn->Width() + p));
  mirrorControls->setHeight(2 * p + mirrorRotateBtn->Height());
  const auto& s = world.screen();
  mirrorControls->setPos(s.width() - mirrorControls->Width() - p - s.safeArea().right,
                         editMenu->pos().y + editMenu->Height() + p);
}

// --- mode changes and the tools display --------------------------------------------------------

void ItemEditor::onModeDidChange() {
  // A shape without an "origin" point gets its pivot in the middle, so one of 10 by 6 by 4 turns
  // about (5, 3, 2). A shape that has the point keeps its pivot, and an item that is not a voxel
  // shape is passed over.
  if (auto shape = std::dynamic_pointer_cast<VoxelShape>(item); shape && !shape->point("origin"))
    shape->setPivot(shape->size() * 0.5);
  auto& cube = world.require<OrientationCube>();
  const bool editing = currentMode == edit;
  setSelected(editModeBtn, editing);
  setSelected(pointsModeBtn, !editing);
  if (cube.camera) {
    if (editing) {
      cube.show();
    } else {
      cube.hide();
    }
  }
  for (auto& n : std::vector<UINodePtr>{editMenu, editSubMenu, recenterBtn}) setShown(*n, editing);
  for (auto& n : std::vector<UINodePtr>{placeMenu, placeSubMenu}) setShown(*n, !editing);
  if (editing) {
    placeGizmo->setObject(nullptr);
    if (palette) palette->node()->show();
    // An empty submode also differs from mirror, so the mirror is removed then too. It survives a
    // visit to points mode if the mirror tool is still the held one on return.
    if (currentEditSubmode != mirror) {
      removeMirror();
      mirrorControls->hide();
    }
  } else {
    if (palette) palette->node()->hide();
    if (colorPicker && colorPicker->node()) colorPicker->node()->hide();
    mirrorControls->hide();
    // Detaches the handles but does not remove the mirror, so refreshToolsDisplay can attach them
    // again when the mirror tool is back.
    mirrorGizmo->setObject(nullptr);
    gizmo->setObject(nullptr);
    placeGizmo->setObject(item);
  }
}

// Works out from the mode, the tool and the display flags what should be visible, so it can be
// called again after any change to them. It returns at once if the palette button is not built
// yet.
void ItemEditor::refreshToolsDisplay() {
  if (!paletteBtn) return;
  const bool editing = currentMode == edit;
  const int tool = currentEditSubmode.value_or(0);
  const bool colourTool = editing && (tool == add || tool == remove || tool == paint);
  setEnabled(paletteBtn, colourTool);
  const bool showPalette = colourTool && paletteDisplayed;
  if (palette && palette->node()) {
    if (showPalette) updatePalettePosition();
    setShown(*palette->node(), showPalette);
  }
  // The picker needs its own flag as well as a visible palette, so it closes with the palette and
  // reopens if it was left open.
  if (colorPicker && colorPicker->node()) setShown(*colorPicker->node(), showPalette && colorPickerDisplayed);
  const bool mirrorPanel = editing && tool == mirror;
  setShown(*mirrorControls, mirrorPanel);
  if (!mirrorPanel) mirrorGizmo->setObject(nullptr);
  if (mirrorPanel) {
    const bool placed = static_cast<bool>(mirrorShape);
    setShown(*mirrorText, !placed);
    setShown(*mirrorRotateBtn, placed);
    setShown(*mirrorRemoveBtn, placed);
    mirrorGizmo->setObject(placed ? mirrorAnchor : nullptr);
    mirrorControlsLayout();
  }
  // Runs on each refresh, so a pivot change in progress does not outlast a change of tool.
  cancelPivotChange();
  const bool selecting = editing && tool == select;
  if (selecting && !collider) {
    selectControls->show();
    selectControlsRefresh();
  } else {
    selectControls->hide();
  }
  // With the select tool held this menu is left as it is, because it may be in use while a
  // collider is being edited.
  if (!selecting) collisionBoxMenu->hide();
}

// --- screenshot --------------------------------------------------------------------------------

void ItemEditor::screenshot() {
  // The flag stays up until the last timer below has restored the scene. A second shot in between
  // would record the hidden state as the one to bring back.
  if (waitForScreenshot || !item) return;
  waitForScreenshot = true;
  auto sound = AudioEmitter::create("gun_reload_1");
  world.root()->addChild(sound);
  sound->setVolume(0.5);
  sound->setPitch(1);
  sound->setSpatialized(false);
  sound->play();
  // The timer holds the sound itself and not the editor, so this clean-up needs no check that the
  // editor still exists.
  world.timers().after(1, [sound] { sound->removeFromParent(); });

  auto flash = ui->createFrame(RgbaColor::white());
  flash->setWidth(world.screen().width());
  flash->setHeight(world.screen().height());
  // The timers can fire after the editor is gone. This pointer expires with alive_, and each
  // callback tests it before touching a member through this.
  std::weak_ptr<bool> alive = alive_;
  world.timers().after(0.05, [this, alive, flash] {
    if (alive.expired()) return;
    flash->remove();
    // Everything but the item goes; each part keeps what brings it back.
    const bool mirrorShown = mirrorShape && mirrorShape->isInScene();
    if (mirrorShown) mirrorAnchor->setHidden(true);
    // Remembers the exact object, which is null when the user had switched the gizmo off; in that
    // case it is not attached again.
    auto placed = placeGizmo->getObject();
    placeGizmo->setObject(nullptr);
    // The highlight may already be hidden, so its state is saved instead of simply being shown
    // afterwards.
    const bool highlightHidden = camera->blockHighlight ? camera->blockHighlight->isHidden() : true;
    if (camera->blockHighlight) camera->blockHighlight->setHidden(true);
    const bool paletteShown = palette && palette->node() && palette->node()->isVisible();
    if (paletteShown) palette->node()->hide();
    ui->hide();
    // The player is hidden for wearables alone. For other items p stays null, which also skips the
    // restore.
    auto p = isWearable ? player() : nullptr;
    if (p) p->setHidden(true);
    if (copies) {
      for (auto& c : *copies) c->setHidden(true);
    }
    auto& cube = world.require<OrientationCube>();
    const bool cubeShown = cube.camera && cube.isVisible();
    if (cubeShown) cube.hide();
    // The second wait leaves time for frames to be drawn without the interface before the picture
    // is taken. The saved states are copied into the callback, as the outer one has ended by then.
    world.timers().after(0.2, [this, alive, mirrorShown, placed, highlightHidden, paletteShown, p, cubeShown] {
      if (alive.expired()) return;
      auto report = [this](const std::string& error) {
        if (!error.empty()) world.console().print("❌ can't save thumbnail: " + error);
      };
      // A failed load is reported and nothing is saved, but the restore below still runs.
      if (loadFailed) {
        report("the item did not load");
      } else {
        // The same function takes the returned text and goes to the store as its callback; an
        // empty text means no error and prints nothing.
        report(world.require<ItemStore>().saveThumbnail(launch.itemFullName, *item, report));
      }
      // The anchor is tested again because the mirror may have been removed during the wait.
      if (mirrorShown && mirrorAnchor) mirrorAnchor->setHidden(false);
      if (placed) placeGizmo->setObject(placed);
      if (paletteShown) palette->node()->show();
      ui->show();
      if (cubeShown) world.require<OrientationCube>().show();
      // The player and the copies follow the preview mode as it is now, not a saved state, so a
      // change made during the wait holds.
      if (p) p->setHidden(currentWearablePreviewMode != fullBody);
      if (copies) {
        for (auto& c : *copies) c->setHidden(currentWearablePreviewMode == hide);
      }
      if (camera->blockHighlight) camera->blockHighlight->setHidden(highlightHidden);
      waitForScreenshot = false;
    });
  });
}

}  // namespace oblar
