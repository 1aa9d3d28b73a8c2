// The select tool's shape tools (focus, add, import, remove, name, the shape gizmo, the pivot
// change), the collision box with its two corner gizmos, and the import that replaces the item.
#include <fmt/format.h>

#include <algorithm>

#include "core/hierarchyactions.hpp"
#include "editor/item_editor.hpp"
#include "editor/palette.hpp"
#include "platform/files.hpp"
#include "platform/screen.hpp"
#include "platform/shape_item.hpp"
#include "platform/voxel_file.hpp"
#include "platform/world.hpp"
#include "ui/box_outline.hpp"
#include "ui/uikit.hpp"
#include "ui/uikit_text_input.hpp"

namespace oblar {

namespace item_editor {

// Cleans a typed name: control characters are dropped and the result is cut to kMaxShapeNameBytes
// without splitting a character. A tab between "a" and "b" gives "ab".
std::string shapeName(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes the character takes. The tests run from high to low
    // because 0xF0 also passes the two lower bounds: 0xE2 gives 3, 0xC3 gives 2. A stray
    // continuation byte counts as one.
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string_view ch = text.substr(i, len);
    i += len;
    // The text ends in the middle of a character, so the incomplete tail is left out.
    if (ch.size() < len) break;
    if (len == 1 && (lead < 0x20 || lead == 0x7F)) continue;
    // C1 controls, U+0080 to U+009F.
    if (len == 2 && lead == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0) continue;
    // Stops at the first character that does not fit, rather than skipping it and letting a
    // shorter one from further on slip in.
    if (out.size() + ch.size() > kMaxShapeNameBytes) break;
    out += ch;
  }
  return out;
}

// Keeps the dragged corner on its own side of the other one, axis by axis, so the box cannot turn
// inside out or become flat. With the maximum at x = 4, a minimum dragged to x = 7 comes back to
// 3.5. An axis that is still in order is not touched.
Vec3 clampCorner(const Vec3& dragged, const Vec3& other, bool draggedIsMin) {
  Vec3 c = dragged;
  for (double Vec3::*axis : {&Vec3::x, &Vec3::y, &Vec3::z}) {
    if (draggedIsMin && c.*axis >= other.*axis) c.*axis = other.*axis - 0.5;
    if (!draggedIsMin && c.*axis <= other.*axis) c.*axis = other.*axis + 0.5;
  }
  return c;
}

}  // namespace item_editor

using namespace item_editor;

namespace {

void setShown(UINode& n, bool on) {
  if (on) {
    n.show();
  } else {
    n.hide();
  }
}

// The root counts as part of its own tree; a null root or object belongs to none.
bool inTree(const SceneObjectPtr& root, const SceneObject* o) {
  return o && root && (o == root.get() || root->isAncestorOf(*o));
}

}  // namespace

// --- the select panel --------------------------------------------------------------------------

void ItemEditor::buildSelectControls() {
  selectControls = ui->createFrame(ui_config.groupBackgroundColor);
  selectText = ui->createText("or Select a shape.", RgbaColor::white());
  setCollisionBoxBtn = editorButton("Set Collision Box");
  addShapeText = ui->createText("Add shape", RgbaColor::white());
  addShapeBtn = editorButton("⚀");
  importShapeBtn = editorButton("📥 Import");
  removeShapeBtn = editorButton("➖ Remove Shape");
  nameInput = ui->createTextInput("", "Object Name");
  changePivotBtn = editorButton("Change Pivot");
  gizmoMoveBtn = editorButton("⇢");
  gizmoRotateBtn = editorButton("↻");
  for (const UINodePtr& n : std::vector<UINodePtr>{selectText, setCollisionBoxBtn, addShapeText, addShapeBtn,
                                                   importShapeBtn, removeShapeBtn, nameInput, changePivotBtn,
                                                   gizmoMoveBtn, gizmoRotateBtn})
    n->setParent(selectControls);
  setCollisionBoxBtn->setOnRelease([this] { setCollisionBox(); });
  addShapeBtn->setOnRelease([this] { addShape(); });
  importShapeBtn->setOnRelease([this] { importShape(); });
  removeShapeBtn->setOnRelease([this] { removeShape(); });
  changePivotBtn->setOnRelease([this] { changePivot(); });
  gizmoMoveBtn->setOnRelease([this] { shapeGizmoButton(gizmo::Move); });
  gizmoRotateBtn->setOnRelease([this] { shapeGizmoButton(gizmo::Rotate); });
  // Fires for text set by code as well as typed text; renameFocus tells them apart by
  // namingFocus_.
  nameInput->onTextChange = [this](UINode& n) { renameFocus(n.Text()); };
  selectControls->parentDidResize = [this](UINode&) { selectControlsLayout(); };
  selectControls->hide();
}

void ItemEditor::selectControlsRefresh() {
  // Other modes and tools leave the panel alone. It is brought up to date when the select tool
  // calls this again.
  if (currentMode != edit || currentEditSubmode != select || !selectControls) return;
  const bool focused = static_cast<bool>(focusShape);
  // The panel has three forms: with no focus it offers the collision box, with the root in focus
  // adding and importing, and with a child in focus also removing, naming, the gizmo and the
  // pivot. The root gets none of the last group because it can be neither removed nor moved here.
  const bool child = focused && focusShape != item;
  setShown(*selectText, !focused);
  setShown(*setCollisionBoxBtn, !focused);
  for (const UINodePtr& n : std::vector<UINodePtr>{addShapeText, addShapeBtn, importShapeBtn}) setShown(*n, focused);
  for (const UINodePtr& n : std::vector<UINodePtr>{removeShapeBtn, gizmoMoveBtn, gizmoRotateBtn, nameInput, changePivotBtn})
    setShown(*n, child);
  if (child) {
    // The flag keeps renameFocus from taking this text for the user's own and acting on it.
    namingFocus_ = true;
    nameInput->setText(focusShape->name());
    namingFocus_ = false;
    const bool moving = gizmo->mode == gizmo::Move;
    if (moving) {
      gizmoMoveBtn->select();
      gizmoRotateBtn->unselect();
    } else {
      gizmoRotateBtn->select();
      gizmoMoveBtn->unselect();
    }
  }
  selectControlsLayout();
}

// Positions every control whether shown or not, then sizes the panel from the visible ones. It
// therefore has to run after selectControlsRefresh has set what is shown.
void ItemEditor::selectControlsLayout() {
  const double p = ui_config.padding;
  const double menuH = editMenu->Height();
  selectText->setPos(1.5 * p, menuH / 2 - selectText->Height() / 2);
  setCollisionBoxBtn->setPos(p, addShapeBtn->Height() + 2 * p);
  addShapeText->setPos(p, menuH / 2 - selectText->Height() / 2);
  addShapeBtn->setPos(p + addShapeText->Width() + p, p);
  importShapeBtn->setPos(addShapeBtn->pos().x + addShapeBtn->Width() + p, p);
  const double row2 = addShapeBtn->pos().y + addShapeBtn->Height() + p;
  gizmoMoveBtn->setPos(p, row2);
  gizmoRotateBtn->setPos(p + gizmoMoveBtn->Width(), row2);
  removeShapeBtn->setPos(gizmoRotateBtn->pos().x + gizmoRotateBtn->Width() + p, row2);
  nameInput->setPos(p, gizmoMoveBtn->pos().y + gizmoMoveBtn->Height() + p);
  changePivotBtn->setPos(p, nameInput->pos().y + nameInput->Height() + p);

  // With a padding of 8 and every control 40 high, the panel is 104 high with no focus, 56 with
  // the root in focus and 200 with a child, whose three rows add to the add row.
  double w = 0, h = p;
  if (selectText->isVisible()) {
    w = std::max(w, setCollisionBoxBtn->Width());
    h += 2 * (addShapeBtn->Height() + p);
  }
  if (addShapeBtn->isVisible()) {
    w = std::max(w, addShapeText->Width() + p + importShapeBtn->Width() + p + addShapeBtn->Width());
    h += addShapeBtn->Height() + p;
  }
  if (gizmoMoveBtn->isVisible()) {
    w = std::max(w, removeShapeBtn->Width() + gizmoMoveBtn->Width() + gizmoRotateBtn->Width() + p);
    h += gizmoMoveBtn->Height() + nameInput->Height() + changePivotBtn->Height() + 3 * p;
  }
  nameInput->setWidth(w);
  changePivotBtn->setWidth(w);
  selectControls->setWidth(w + 2 * p);
  selectControls->setHeight(h);
  const auto& s = world.screen();
  selectControls->setPos(s.width() - selectControls->Width() - p - s.safeArea().right,
                         editMenu->pos().y + editMenu->Height() + p);
}

// --- focus -------------------------------------------------------------------------------------

void ItemEditor::selectFocusShape(const std::shared_ptr<VoxelShape>& shape) {
  // A pivot change belongs to one shape, so it is dropped before the focus moves on. Selecting the
  // same shape again leaves it running.
  if (focusShape != shape) cancelPivotChange();
  focusShape = shape;
  if (gizmo) {
    // The root shape gets no gizmo, so the item as a whole stays where it is.
    gizmo->setObject(shape && shape != item ? shape : nullptr);
    if (shape) {
      const Vec3 size = shape->size();
      const double largest = std::max({size.x, size.y, size.z, 1.0});
      // The scale grows with the shape towards 0.7: a largest side of 10 gives 1 - 0.1 - 0.3 =
      // 0.6. A single block would give -0.3 and gets the minimum instead. The 1.0 in the list
      // above rules out a division by zero.
      gizmo->setGizmoScale(std::max(kMinFocusGizmoScale, 1 - 1 / largest - 0.3));
    }
  }
  refreshDrawMode();
  selectControlsRefresh();
}

// --- adding, importing, removing, naming -------------------------------------------------------

bool ItemEditor::withinShapeLimit(std::size_t adding) {
  // Reaching the limit exactly is allowed; only going over it is refused, with a message on the
  // console.
  if (countTotalNbShapes() + adding <= static_cast<std::size_t>(max_total_nb_shapes)) return true;
  world.console().print(fmt::format("Error: item can't have more than {} shapes.", max_total_nb_shapes));
  return false;
}

// Adds a shape of one block under the focused shape and moves the focus to it. The block has the
// palette's current colour, or white when there is none.
void ItemEditor::addShape() {
  if (!focusShape || !withinShapeLimit(1)) return;
  auto shape = EditableVoxelShape::create();
  shape->setHistoryEnabled(true);
  auto color = palette ? palette->getCurrentColor() : std::nullopt;
  shape->addBlock(color.value_or(RgbaColor::white()), {0, 0, 0});
  // The centre of the single block, so the new shape turns about its middle.
  shape->setPivot({0.5, 0.5, 0.5});
  focusShape->addChild(shape);
  // Placed beside the parent on the negative x side: for a parent 10 wide it lands 10 / 2 + 2 = 7
  // units from the parent's position.
  shape->setPosition(focusShape->position() - Vec3(focusShape->size().x / 2 + 2, 0, 0));
  shapes.push_back(shape);
  editableShapes.push_back(shape);
  checkAutoSave();
  selectFocusShape(shape);
}

// Parses a file into a shape tree. A failure comes back as a null shape with a reason, so callers
// test the shape and need not look at the error first.
ItemEditor::ImportResult ItemEditor::readImport(const ByteData& bytes) {
  auto read = readVoxelFile(bytes);
  if (!read.item) return {nullptr, 0, read.error};
  std::size_t blocks = 0;
  for (const auto& s : read.item->shapes) blocks += s.blockCount();
  // The budget covers all shapes of the file together and is checked before any of them is built.
  if (blocks > kImportBlockBudget)
    return {nullptr, 0, fmt::format("too many blocks ({}, at most {})", blocks, kImportBlockBudget)};
  auto shape = buildRootShape(*read.item, true);
  if (!shape) return {nullptr, 0, "no shapes"};
  return {shape, read.item->shapes.size(), {}};
}

void ItemEditor::showImportError(const std::string& reason) {
  const std::string line = "❌ can't import: " + reason;
  world.console().print(line);
  auto text = ui->createText(line, RgbaColor::white());
  text->setPos(world.screen().width() / 2 - text->Width() / 2, world.screen().height() / 2 - text->Height() / 2);
  // The lambda holds the text node itself and nothing of the editor, so it needs no alive_ check.
  world.timers().after(3, [text] { text->remove(); });
}

void ItemEditor::switchGridOff() {
  gridEnabled = false;
  if (gridBtn) gridBtn->unselect();
  refreshDrawMode();
}

// Shared by both imports: lets the user pick a file, reads it and hands a good result to the
// callback. Only one pick can be open at a time; importBlocker turns further calls away until the
// answer arrives.
void ItemEditor::pickImport(std::function<void(const ImportResult&)> use) {
  if (importBlocker) return;
  importBlocker = true;
  std::weak_ptr<bool> alive = alive_;
  world.require<FileAccess>().pickAndRead([this, alive, use = std::move(use)](std::optional<ByteData> file) {
    // Tested before any member is touched, because the editor can be closed while the picker is
    // open.
    if (alive.expired()) return;
    importBlocker = false;
    // No file or an empty one ends the import without a message.
    if (!file || file->empty()) return;
    auto read = readImport(*file);
    if (!read.shape) return showImportError(read.error);
    use(read);
  });
}

void ItemEditor::importShape() {
  if (!focusShape || !withinShapeLimit(1)) return;
  pickImport([this](const ImportResult& read) {
    // How many shapes the file holds is known only now. The check before the pick merely spared
    // the user a choice that could not succeed.
    if (!withinShapeLimit(read.shapeCount)) return;
    attachImported(read.shape);
  });
}

void ItemEditor::attachImported(const std::shared_ptr<VoxelShape>& shape) {
  // A focus cleared while the user picked the file leaves the item's root.
  SceneObjectPtr parent = focusShape ? SceneObjectPtr(focusShape) : item;
  auto parentShape = std::dynamic_pointer_cast<VoxelShape>(parent);
  const double parentWidth = parentShape ? parentShape->size().x : 0;
  parent->addChild(shape);
  // Moved to the negative x side by half the parent's width plus twice its own: a parent 10 wide
  // and an import 4 wide give 5 + 8 = 13 units.
  shape->setPosition(shape->position() - Vec3(parentWidth / 2 + 2 * shape->size().x, 0, 0));
  // A file can hold a whole tree, so each shape in it has to join the editor's lists, not just the
  // root. Only editable ones get a history.
  HierarchyActions::applyToDescendants(SceneObjectPtr(shape), WalkOptions{.includeRoot = true}, [this](const SceneObjectPtr& o) {
    shapes.push_back(o);
    if (auto e = std::dynamic_pointer_cast<EditableVoxelShape>(o)) {
      e->setHistoryEnabled(true);
      editableShapes.push_back(e);
    }
  });
  selectFocusShape(shape);
  switchGridOff();
  refreshUndoRedoButtons();
  checkAutoSave();
}

// Takes a shape and everything below it out of the editor's lists. The undo and redo stacks are
// purged too, or an undo would act on a shape that is no longer in the item. A mirror set on one
// of these shapes goes as well.
void ItemEditor::forgetSubtree(const SceneObjectPtr& root) {
  auto gone = [&](const auto& o) { return inTree(root, o.get()); };
  std::erase_if(shapes, gone);
  std::erase_if(editableShapes, gone);
  std::erase_if(undoShapesStack, gone);
  std::erase_if(redoShapesStack, gone);
  if (mirrorSelectedShape && gone(mirrorSelectedShape)) removeMirror();
}

void ItemEditor::removeShape() {
  if (!focusShape || focusShape == item) return;
  // Holds the shape for the steps below, which clear focusShape.
  auto shape = focusShape;
  forgetSubtree(shape);
  shape->removeFromParent();
  removeShapeBtn->hide();
  selectFocusShape(nullptr);
  refreshUndoRedoButtons();
  checkAutoSave();
}

void ItemEditor::renameFocus(const std::string& text) {
  if (namingFocus_ || !focusShape) return;
  const std::string name = shapeName(text);
  // Characters that shapeName took out also disappear from the field, so it shows the name
  // actually stored. The flag stops this setText from calling back into the method.
  if (name != text) {
    namingFocus_ = true;
    nameInput->setText(name);
    namingFocus_ = false;
  }
  // Text that cleans up to the present name is no change and starts no save countdown.
  if (focusShape->name() == name) return;
  focusShape->setName(name);
  checkAutoSave();
}

// --- the shape gizmo and the pivot change ------------------------------------------------------

void ItemEditor::shapeGizmoButton(int gizmoMode) {
  if (!focusShape) return;
  // Runs before the gizmo is looked at, since it puts back the gizmo's earlier mode and object,
  // which the test below depends on.
  cancelPivotChange();
  auto& mine = gizmoMode == gizmo::Move ? gizmoMoveBtn : gizmoRotateBtn;
  auto& other = gizmoMode == gizmo::Move ? gizmoRotateBtn : gizmoMoveBtn;
  // Pressing the button of the mode already in use switches the gizmo off; the other button
  // changes the mode.
  if (gizmo->getObject() && gizmo->mode == gizmoMode) {
    mine->unselect();
    other->unselect();
    gizmo->setObject(nullptr);
    return;
  }
  mine->select();
  other->unselect();
  gizmo->setMode(gizmoMode);
  gizmo->setObject(focusShape);
}

namespace {
std::string pivotLabel(const Vec3& p) { return fmt::format("({:.1f}, {:.1f}, {:.1f}) ✅", p.x, p.y, p.z); }
}  // namespace

void ItemEditor::shapeGizmoStep() {
  // During a pivot change the gizmo moves the marker and not the shape. The item is unchanged, so
  // only the label follows and no save is due.
  if (isModeChangePivot && focusShape && pivotMarker) {
    changePivotBtn->setText(pivotLabel(focusShape->worldToBlock(pivotMarker->position())));
    return;
  }
  checkAutoSave();
}

// One button does two jobs: the first press puts a marker on the shape and hands it to the gizmo,
// the second applies the marker's place as the new pivot. Leaving in any other way goes through
// cancelPivotChange.
void ItemEditor::changePivot() {
  if (!focusShape || focusShape == item) return;
  if (!isModeChangePivot) {
    if (!pivotMarker) pivotMarker = SceneObject::create();
    focusShape->addChild(pivotMarker);
    // Hides the other shapes so that the marker can be seen against the focused one. save() lifts
    // this for as long as it gathers the data.
    HierarchyActions::applyToDescendants(item, WalkOptions{.includeRoot = true}, [this](const SceneObjectPtr& o) {
      if (o != focusShape) o->setHiddenSelf(true);
    });
    // Remembered so that both ways out can give the gizmo back the mode the user had chosen.
    pivotPreviousGizmoMode = gizmo->mode;
    gizmo->setMode(gizmo::Move);
    gizmo->setOrientation(gizmo::Orientation::Local);
    changePivotBtn->setText(pivotLabel(focusShape->pivot()));
    pivotMarker->setPosition(focusShape->position());
    gizmo->setObject(pivotMarker);
    isModeChangePivot = true;
    return;
  }
  // The block under the marker becomes the pivot; the shape moves there, its blocks stay.
  const Vec3 pivot = focusShape->worldToBlock(pivotMarker->position());
  const Vec3 at = pivotMarker->position();
  pivotMarker->removeFromParent();
  focusShape->setPivot(pivot);
  focusShape->setPosition(at);
  isModeChangePivot = false;
  HierarchyActions::applyToDescendants(item, WalkOptions{.includeRoot = true},
                                       [](const SceneObjectPtr& o) { o->setHiddenSelf(false); });
  gizmo->setMode(pivotPreviousGizmoMode);
  gizmo->setOrientation(gizmo::Orientation::World);
  gizmo->setObject(focusShape);
  changePivotBtn->setText("Change Pivot");
  checkAutoSave();
}

void ItemEditor::cancelPivotChange() {
  // Callers need not know whether a pivot change is running; without one this does nothing.
  if (!isModeChangePivot) return;
  isModeChangePivot = false;
  // The marker is taken away without being read, so the shape keeps its old pivot and position.
  if (pivotMarker) pivotMarker->removeFromParent();
  if (item)
    HierarchyActions::applyToDescendants(item, WalkOptions{.includeRoot = true},
                                         [](const SceneObjectPtr& o) { o->setHiddenSelf(false); });
  gizmo->setMode(pivotPreviousGizmoMode);
  gizmo->setObject(focusShape && focusShape != item ? focusShape : nullptr);
  changePivotBtn->setText("Change Pivot");
}

// --- the collision box -------------------------------------------------------------------------

void ItemEditor::buildCollisionBoxMenu() {
  collisionBoxMenu = ui->createFrame(ui_config.groupBackgroundColor);
  collisionBoxText = ui->createText("Editing Collision Box...", RgbaColor::white());
  collisionBoxDoneBtn = editorButton("✅");
  collisionBoxText->setParent(collisionBoxMenu);
  collisionBoxDoneBtn->setParent(collisionBoxMenu);
  collisionBoxDoneBtn->setOnRelease([this] { collisionBoxDone(); });
  collisionBoxMenu->parentDidResize = [this](UINode&) { collisionBoxMenuLayout(); };
  collisionBoxMenuLayout();
  collisionBoxMenu->hide();
}

void ItemEditor::collisionBoxMenuLayout() {
  const double p = ui_config.padding;
  const double h = editMenu->Height();
  collisionBoxMenu->setWidth(collisionBoxText->Width() + collisionBoxDoneBtn->Width() + 3 * p);
  collisionBoxMenu->setHeight(h);
  collisionBoxText->setPos(p, h / 2 - collisionBoxText->Height() / 2);
  collisionBoxDoneBtn->setPos(collisionBoxText->Width() + 2 * p, p);
  const auto& s = world.screen();
  collisionBoxMenu->setPos(s.width() - collisionBoxMenu->Width() - p - s.safeArea().right,
                           editMenu->pos().y + editMenu->Height() + p);
}

void ItemEditor::setCollisionBox() {
  auto root = std::dynamic_pointer_cast<VoxelShape>(item);
  // The box is kept in the root shape's block coordinates, so an item whose root is not a voxel
  // shape cannot have one.
  if (!root) return;
  selectControls->hide();
  collisionBoxMenuLayout();
  collisionBoxMenu->show();
  // Without a box of its own the item's box is its blocks' box, as they stand now.
  if (!customCollisionBox) customCollisionBox = root->blockBox();
  const AxisBox box = *customCollisionBox;
  // An outline left from an earlier call is removed first, so there is one at most.
  if (collider) collider->removeFromParent();
  collider = BoxOutlineObject::create(box.max - box.min, 0.25, RgbaColor::white());
  world.root()->addChild(collider);
  // The offset is half of the 0.25 given to the outline above; updateCollider applies the same
  // one.
  collider->setPosition(root->blockToWorld(box.min) - Vec3(0.125, 0.125, 0.125));
  if (!colliderMinMarker) colliderMinMarker = SceneObject::create();
  if (!colliderMaxMarker) colliderMaxMarker = SceneObject::create();
  // The markers are ordinary objects for the gizmos to move. They are created once and reused for
  // later edits of the box.
  world.root()->addChild(colliderMinMarker);
  world.root()->addChild(colliderMaxMarker);
  colliderMinMarker->setPosition(root->blockToWorld(box.min));
  colliderMaxMarker->setPosition(root->blockToWorld(box.max));
  colliderMinGizmo->setObject(colliderMinMarker);
  colliderMaxGizmo->setObject(colliderMaxMarker);
}

void ItemEditor::cornerStep(bool minDragged) {
  if (!colliderMinMarker || !colliderMaxMarker) return;
  auto& dragged = minDragged ? colliderMinMarker : colliderMaxMarker;
  auto& other = minDragged ? colliderMaxMarker : colliderMinMarker;
  // The gizmo has already moved the marker. It is pulled back here if it passed the opposite
  // corner, and the gizmo is then given the marker again to follow the corrected place.
  dragged->setPosition(clampCorner(dragged->position(), other->position(), minDragged));
  (minDragged ? colliderMinGizmo : colliderMaxGizmo)->setObject(dragged);
  updateCollider();
}

void ItemEditor::updateCollider() {
  auto root = std::dynamic_pointer_cast<VoxelShape>(item);
  if (!root || !colliderMinMarker || !colliderMaxMarker) return;
  // The markers live in world space and the box in block coordinates, so both corners are
  // converted. save() puts this box on the root shape.
  const Vec3 min = root->worldToBlock(colliderMinMarker->position());
  const Vec3 max = root->worldToBlock(colliderMaxMarker->position());
  customCollisionBox = AxisBox{min, max};
  if (collider) {
    collider->resize(max - min);
    collider->setPosition(root->blockToWorld(min) - Vec3(0.125, 0.125, 0.125));
  }
  checkAutoSave();
}

void ItemEditor::collisionBoxDone() {
  // Without an outline no box is being edited, which lets the replacing import call this at any
  // time. The box itself was already stored by updateCollider, so closing only clears the display.
  if (!collider) return;
  collisionBoxMenu->hide();
  collider->removeFromParent();
  collider = nullptr;
  colliderMinGizmo->setObject(nullptr);
  colliderMaxGizmo->setObject(nullptr);
  // The select panel returns only if its tool is still the current one.
  if (currentMode == edit && currentEditSubmode == select) {
    selectControls->show();
    selectControlsRefresh();
  }
}

// --- the replacing import ----------------------------------------------------------------------

void ItemEditor::showImportConfirmation() {
  // The frame is also the sign that the question is open, so a second request does not stack
  // another one on top.
  if (confirmImportFrame || !ui) return;
  auto frame = ui->createFrame(RgbaColor::black());
  auto text = ui->createText(
      "Importing a shape will replace the current item. If you want to keep this item, create a new one.",
      RgbaColor::white());
  text->label()->setMaxWidth(290);
  // Set again now that the width limit is in place, as the height read below has to be that of the
  // wrapped text. The limit of 290 leaves 5 on each side of the 300 wide frame.
  text->setText(text->Text());
  auto cancel = ui->createButton("Cancel");
  cancel->setColor(RgbaColor(200, 50, 50), RgbaColor::white());
  auto confirm = ui->createButton("Import");
  confirm->setColor(RgbaColor(50, 160, 70), RgbaColor::white());
  for (const UINodePtr& n : std::vector<UINodePtr>{text, cancel, confirm}) n->setParent(frame);
  // The 15 is three gaps of 5: under the button, between button and text, and above the text.
  const double h = text->Height() + 15 + confirm->Height();
  frame->setWidth(300);
  frame->setHeight(h);
  text->setPos(5, h - 5 - text->Height());
  cancel->setPos(5, 5);
  confirm->setPos(300 - confirm->Width() - 5, 5);
  frame->setPos(world.screen().width() / 2 - 150, world.screen().height() / 2 - h / 2);
  confirmImportFrame = frame;
  auto close = [this] {
    if (confirmImportFrame) confirmImportFrame->remove();
    confirmImportFrame = nullptr;
  };
  cancel->setOnRelease(close);
  confirm->setOnRelease([this, close] {
    // The question is closed first, so it is gone while the user picks a file.
    close();
    replaceShapeWithImportedShape();
  });
}

void ItemEditor::replaceShapeWithImportedShape() {
  pickImport([this](const ImportResult& read) {
    // The old item is going away, so its shapes do not count. This check comes before any
    // clearing: a refused file leaves the present item untouched.
    if (read.shapeCount > static_cast<std::size_t>(max_total_nb_shapes)) {
      world.console().print(fmt::format("Error: item can't have more than {} shapes.", max_total_nb_shapes));
      return;
    }
    // All that hangs on the old item is ended while it is still there: the pivot change has its
    // shapes to show again, and the focus, the mirror and the undo stacks must not point into a
    // tree that has left the world.
    cancelPivotChange();
    collisionBoxDone();
    removeMirror();
    selectFocusShape(nullptr);
    undoShapesStack.clear();
    redoShapesStack.clear();
    if (item) item->removeFromParent();
    item = read.shape;
    // Recorded before the item is attached and shown. save() writes these three back, so the
    // editor's own placing of the item does not reach the stored file.
    loadedPosition = item->localPosition();
    loadedRotation = item->localRotation();
    loadedScale = item->localScale();
    world.root()->addChild(item);
    if (auto e = std::dynamic_pointer_cast<EditableVoxelShape>(item)) e->setHistoryEnabled(true);
    // The old item's box does not fit the new blocks and must not be saved with them.
    customCollisionBox.reset();
    if (auto box = read.shape->assignedCollisionBox()) {
      if (auto bounds = read.shape->localBoundingBox(); bounds && box->min != bounds->min && box->max != bounds->max)
        customCollisionBox = *box;
    }
    if (currentMode == edit && currentEditSubmode == select) selectFocusShape(read.shape);
    buildShapes();
    camera->fitObjectToScreen(*item);
    switchGridOff();
    refreshUndoRedoButtons();
    checkAutoSave();
  });
}

}  // namespace oblar
