// The block tools: clicks, strokes, face floods, the wearable guide, the pick, the mirror and
// the undo and redo stacks.
#include <fmt/format.h>

#include <cmath>

#include "editor/item_editor.hpp"
#include "editor/palette.hpp"
#include "platform/input.hpp"
#include "platform/ray.hpp"
#include "platform/world.hpp"
#include "play/avatar.hpp"
#include "play/player.hpp"
#include "ui/uikit.hpp"

namespace oblar {

namespace item_editor {

// No face gives a zero offset. The remove and paint floods then test each neighbour against
// itself, find it covered, and stop after the clicked block.
BlockCoords faceOffset(std::optional<BlockFace> face) {
  if (!face) return {};
  switch (*face) {
    case BlockFace::Top: return {0, 1, 0};
    case BlockFace::Bottom: return {0, -1, 0};
    case BlockFace::Left: return {-1, 0, 0};
    case BlockFace::Right: return {1, 0, 0};
    case BlockFace::Front: return {0, 0, 1};
    case BlockFace::Back: return {0, 0, -1};
  }
  return {};
}

// The four steps that stay inside the plane of the face, so a flood spreads over one layer and
// does not climb or dig. Opposite faces share a plane and therefore a list.
std::array<BlockCoords, 4> inPlaneNeighbours(BlockFace face) {
  switch (face) {
    case BlockFace::Top:
    case BlockFace::Bottom: return {{{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}}};
    case BlockFace::Left:
    case BlockFace::Right: return {{{0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
    default: return {{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}}};
  }
}

// Opposite faces give the same axis, since the mirror plane has no front or back side. Without a
// face there is no axis, and placeMirror throws on that.
std::optional<int> mirrorAxisOf(std::optional<BlockFace> face) {
  if (!face) return std::nullopt;
  switch (*face) {
    case BlockFace::Left:
    case BlockFace::Right: return x;
    case BlockFace::Top:
    case BlockFace::Bottom: return y;
    case BlockFace::Front:
    case BlockFace::Back: return z;
  }
  return std::nullopt;
}

// Reflects one coordinate. The centre comes doubled so that a plane between two cells stays an
// integer: with 6 the plane runs through cell 3 and sends 2 to 4, with 7 it lies between 3 and 4
// and sends 3 to 4.
BlockCoords mirroredCell(const BlockCoords& c, const BlockCoords& twiceM, int axis) {
  BlockCoords m = c;
  if (axis == x) m.x = twiceM.x - c.x;
  if (axis == y) m.y = twiceM.y - c.y;
  if (axis == z) m.z = twiceM.z - c.z;
  return m;
}

}  // namespace item_editor

using namespace item_editor;

namespace {

// Gives null when the object is not an editable shape, which callers use to tell a hit that can be
// edited from one that can only be read.
std::shared_ptr<EditableVoxelShape> editable(const SceneObjectPtr& o) {
  return std::dynamic_pointer_cast<EditableVoxelShape>(o);
}

Vec3 originOf(const VoxelShape& shape) {
  auto p = shape.point("origin");
  return p ? p->coordinates : Vec3();
}

// The cell of another shape that holds the centre of cell c of `from`.
BlockCoords cellIn(const VoxelShape& from, const VoxelShape& to, const BlockCoords& c) {
  // Goes through world space, so the two shapes may have different grid origins. The half-block
  // shift aims at the middle of the cell, where a small rounding error can't tip the result into a
  // neighbour.
  return BlockCoords::containing(to.worldToBlock(from.blockToWorld(c.toVec3() + Vec3(0.5, 0.5, 0.5))));
}

}  // namespace

// --- hit search --------------------------------------------------------------------------------

std::optional<RayImpact> ItemEditor::hitSearch(const PointerInput& e, const std::vector<SceneObjectPtr>& candidates) const {
  std::optional<RayImpact> best;
  // Also the reach of the search: a hit at this distance or farther is ignored.
  double distance = 1e9;
  for (const auto& c : candidates) {
    if (!c) continue;
    auto hit = e.ray.castAgainst(*c);
    // Strictly nearer, so of two hits at the same distance the earlier candidate wins.
    if (hit && hit->distance < distance) {
      distance = hit->distance;
      best = hit;
    }
  }
  return best;
}

std::vector<SceneObjectPtr> ItemEditor::visibleShapes() const {
  std::vector<SceneObjectPtr> out;
  for (const auto& s : shapes) {
    if (!s->isHidden()) out.push_back(s);
  }
  return out;
}

// Picking just reads a colour, so for a wearable it may also hit the avatar's body, the things it
// wears and the copies, none of which the editing tools search.
std::vector<SceneObjectPtr> ItemEditor::pickCandidates() const {
  auto out = visibleShapes();
  if (!isWearable) return out;
  auto visible = [&](const SceneObjectPtr& o) {
    if (o && !o->isHidden()) out.push_back(o);
  };
  // An avatar that is absent, out of the scene or hidden adds neither its body parts nor its
  // wearables, so the pick can't take a colour from something unseen.
  if (auto p = player(); p && p->isInScene() && !p->isHidden()) {
    for (auto name : bodyParts) visible(findBodyPart(*p, name));
    for (const auto& w : wornWearables(*p)) visible(w);
  }
  if (copies) {
    for (const auto& c : *copies) visible(c);
  }
  return out;
}

// --- stacks ------------------------------------------------------------------------------------

void ItemEditor::pushUndo(const std::shared_ptr<EditableVoxelShape>& shape) {
  // The stack holds which shape changed, and the steps themselves stay in that shape's own
  // history. Both must move together: one entry here for one step there. A new edit drops whatever
  // could be redone.
  undoShapesStack.push_back(shape);
  redoShapesStack.clear();
}

// Runs the edit as one transaction, so a face flood of many blocks is undone at once. The step
// count is compared afterwards because an edit can be refused by the guide or lack a colour;
// pushing the shape then would leave an entry with no step behind it.
void ItemEditor::recordClick(const std::shared_ptr<EditableVoxelShape>& shape, const std::function<void()>& edit) {
  auto& history = shape->history();
  const std::size_t before = history.stepCount();
  history.beginTransaction();
  edit();
  history.endTransaction();
  if (history.stepCount() > before) pushUndo(shape);
}

void ItemEditor::undo() {
  // The entry stays on the stack when its shape has nothing to undo, so the two stacks change only
  // along with a real step.
  if (undoShapesStack.empty() || !undoShapesStack.back()->history().canUndo()) return;
  auto shape = undoShapesStack.back();
  shape->history().undo();
  undoShapesStack.pop_back();
  redoShapesStack.push_back(shape);
  // The step may have changed the extent of the shape, and the mirror panel is sized from it.
  updateMirror();
  checkAutoSave();
  refreshUndoRedoButtons();
}

void ItemEditor::redo() {
  if (redoShapesStack.empty() || !redoShapesStack.back()->history().canRedo()) return;
  auto shape = redoShapesStack.back();
  shape->history().redo();
  redoShapesStack.pop_back();
  // Pushed directly, not through pushUndo, which would clear the remaining redo entries.
  undoShapesStack.push_back(shape);
  updateMirror();
  checkAutoSave();
  refreshUndoRedoButtons();
}

// --- click and stroke --------------------------------------------------------------------------

void ItemEditor::click(const PointerInput& e) {
  // A click that belongs to a gizmo must not edit the blocks behind it, and nothing is edited
  // after a failed load.
  if (anyGizmoCaptured() || currentMode != edit || loadFailed) return;
  const int tool = currentEditSubmode.value_or(add);
  auto hit = hitSearch(e, tool == pick ? pickCandidates() : visibleShapes());
  // Null both for a miss and for a hit on something not editable, such as a body part reached by
  // the pick.
  auto shape = hit ? editable(hit->object) : nullptr;
  switch (tool) {
    case add:
    case remove:
    case paint:
      if (!shape) break;
      recordClick(shape, [&] {
        if (tool == add) addBlockWithImpact(*hit, currentFacemode, shape);
        if (tool == remove) removeBlockWithImpact(*hit, currentFacemode, shape);
        if (tool == paint) replaceBlockWithImpact(*hit, currentFacemode, shape);
      });
      break;
    case pick:
      if (hit) pickCubeColor(hit->block);
      break;
    case mirror: placeMirror(hit, shape); break;
    // Reached on a miss too, with a null shape.
    case select: selectFocusShape(shape); break;
  }
  // Any hit gets here, whether or not a block changed.
  if (hit) {
    checkAutoSave();
    refreshUndoRedoButtons();
  }
}

// Starts a stroke: opens a transaction on the shape that was hit and makes the first edit.
// strokeStep adds to it while the pointer moves, and strokeEnd closes it and records one undo
// entry for the whole stroke.
void ItemEditor::longPress(const PointerInput& e) {
  if (anyGizmoCaptured() || currentMode != edit || loadFailed) return;
  selectedShape = nullptr;
  auto hit = hitSearch(e, shapes);
  if (hit) selectedShape = editable(hit->object);
  if (!hit || !hit->block || !selectedShape) return;
  strokeShape_ = selectedShape;
  // Taken before the transaction opens, so strokeEnd can tell whether the stroke changed anything.
  strokeSteps_ = selectedShape->history().stepCount();
  selectedShape->history().beginTransaction();
  // Must be set before the first edit, because addSingleBlock looks at it to decide whether to
  // note the mirrored cell as part of the drag.
  continuousEdition = true;
  const int tool = currentEditSubmode.value_or(add);
  if (tool == add) {
    if (auto b = addBlockWithImpact(*hit, currentFacemode, selectedShape)) blocksAddedWithDrag.push_back(b->coords);
  } else if (tool == remove) {
    blockerShape = EditableVoxelShape::create(ShapePalette{RgbaColor::transparent()});
    blockerShape->setPivot(selectedShape->pivot());
    blockerShape->setLocalScale(selectedShape->lossyScale());
    world.root()->addChild(blockerShape);
    blockerShape->setPosition(selectedShape->position());
    blockerShape->setRotation(selectedShape->worldQuaternion());
    blockerShape->addBlockWithPaletteIndex(1, cellIn(*selectedShape, *blockerShape, hit->block->coords));
    removeBlockWithImpact(*hit, currentFacemode, selectedShape);
  } else if (tool == paint) {
    replaceBlockWithImpact(*hit, currentFacemode, selectedShape);
  } else {
    // The other tools edit nothing on a long press. The transaction opened above stays open until
    // strokeEnd.
    return;
  }
  checkAutoSave();
  refreshUndoRedoButtons();
}

void ItemEditor::strokeStep(const PointerInput& e) {
  if (!selectedShape) return;
  // Just the shape the stroke began on is tested, so a drag can't spill over to another shape.
  auto hit = e.ray.castAgainst(*selectedShape);
  if (!hit || !hit->block) return;
  const int tool = currentEditSubmode.value_or(add);
  if (tool == add) {
    // Blocks laid in this drag can't be built upon. Otherwise the next step would hit the new
    // block and stack another on it, growing a column towards the viewer.
    for (const auto& c : blocksAddedWithDrag) {
      if (c == hit->block->coords) return;
    }
    if (auto b = addBlockWithImpact(*hit, currentFacemode, selectedShape)) blocksAddedWithDrag.push_back(b->coords);
  } else if (tool == remove && blockerShape) {
    // The ray meets an earlier hole before it meets the shape, so what it sees lies behind a block
    // already removed in this stroke.
    if (auto b = e.ray.castAgainst(*blockerShape); b && b->block && b->distance < hit->distance) return;
    blockerShape->addBlockWithPaletteIndex(1, cellIn(*selectedShape, *blockerShape, hit->block->coords));
    // Face mode is off here: a flood can happen on the first press, and after that the drag takes
    // one hit block per step.
    removeBlockWithImpact(*hit, false, selectedShape);
  } else if (tool == paint) {
    replaceBlockWithImpact(*hit, currentFacemode, selectedShape);
  }
}

// Until this runs, strokeStep keeps refusing to build on the noted cells.
void ItemEditor::dragEnd() { blocksAddedWithDrag.clear(); }

void ItemEditor::strokeEnd() {
  if (blockerShape) {
    blockerShape->removeFromParent();
    blockerShape = nullptr;
  }
  auto shape = selectedShape ? selectedShape : editable(focusShape);
  // Closed before the count below is read, in the same order as recordClick.
  if (shape) shape->history().endTransaction();
  if (continuousEdition && strokeShape_) {
    // A stroke that changed nothing leaves both stacks alone, so it doesn't cost the user the redo
    // entries.
    if (strokeShape_->history().stepCount() > strokeSteps_) pushUndo(strokeShape_);
    refreshUndoRedoButtons();
  }
  strokeShape_ = nullptr;
  continuousEdition = false;
}

// --- the wearable guide ------------------------------------------------------------------------

bool ItemEditor::guideInUse() const { return isWearable && enableWearablePattern && pattern; }

// Finds the guide part at the same depth as the shape: item with pattern, first child with first
// child, grandchild with grandchild. If the pattern has no such part the result holds no block,
// which addSingleBlock treats as outside the guide.
std::optional<ItemEditor::GuideCell> ItemEditor::guideCell(const VoxelShape& shape, const BlockCoords& c) const {
  std::shared_ptr<VoxelShape> part = pattern;
  auto first = item->child(0);
  auto second = first ? first->child(0) : nullptr;
  auto guideFirst = pattern->child(0);
  if (first.get() == &shape) part = std::dynamic_pointer_cast<VoxelShape>(guideFirst);
  if (second && second.get() == &shape && guideFirst)
    part = std::dynamic_pointer_cast<VoxelShape>(guideFirst->child(0));
  if (!part) return GuideCell{};
  // The grids are matched at their origin points. With the shape's origin at (4, 0, 4) and the
  // guide's at (10, 0, 10), cell (5, 2, 3) becomes (11, 2, 9). The sum is in floats, so it is
  // rounded, not cut.
  const Vec3 g = c.toVec3() - originOf(shape) + originOf(*part);
  const BlockCoords cell{int(std::lround(g.x)), int(std::lround(g.y)), int(std::lround(g.z))};
  return GuideCell{part, part->block(cell)};
}

void ItemEditor::showGuide() {
  world.root()->addChild(pattern);
  // Slightly larger than the item, so that faces of the two don't coincide and flicker.
  pattern->setLocalScale(item->localScale() + Vec3(0.001, 0.001, 0.001));
  SceneObjectPtr guidePart = pattern;
  SceneObjectPtr itemPart = item;
  // Walks both chains of first children in step, to the same three levels that guideCell knows,
  // and stops early when either runs out.
  for (int depth = 0; depth < 3 && guidePart && itemPart; ++depth) {
    if (auto shape = std::dynamic_pointer_cast<VoxelShape>(guidePart)) {
      shape->setDrawFlags(kDrawSeeThrough);
      shape->setPivot(originOf(*shape));
    }
    guidePart->setPosition(itemPart->position());
    guidePart = guidePart->child(0);
    itemPart = itemPart->child(0);
  }
  // The timer can outlive the editor. The weak pointer is tested first, before any member is
  // touched.
  std::weak_ptr<bool> alive = alive_;
  world.timers().after(kRefusalDisplay, [this, alive] {
    if (!alive.expired() && pattern) pattern->removeFromParent();
  });
}

// --- single blocks -----------------------------------------------------------------------------

bool ItemEditor::isMirrored(const EditableVoxelShape& shape) const {
  // The mirror works for the one shape it was placed on; edits to other shapes are not doubled.
  return mirrorShape && currentMirrorAxis && mirrorSelectedShape.get() == &shape;
}

std::optional<VoxelBlock> ItemEditor::addSingleBlock(const VoxelBlock& block, BlockFace face, EditableVoxelShape& shape) {
  // The new block goes in front of the clicked face, so this is the cell to check against the
  // guide, not the clicked one.
  const BlockCoords cell = block.coords + faceOffset(face);
  if (guideInUse()) {
    auto g = guideCell(shape, cell);
    // A cell is refused when the guide has no block there or a red one. The guide is shown so the
    // user sees why.
    if (!g || !g->block || g->block->color == RgbaColor::red()) {
      showGuide();
      return std::nullopt;
    }
  }
  auto color = palette ? palette->getCurrentColor() : std::nullopt;
  if (!color || !shape.addBlock(*color, cell)) return std::nullopt;
  if (isMirrored(shape)) {
    const BlockCoords m = mirroredCell(cell, mirrorCentre2, *currentMirrorAxis);
    // The mirrored block is noted as well, or a drag that crosses the plane would start building
    // on it.
    if (shape.addBlock(*color, m) && continuousEdition) blocksAddedWithDrag.push_back(m);
  }
  return shape.block(cell);
}

std::optional<bool> ItemEditor::removeSingleBlock(const VoxelBlock& block, EditableVoxelShape& shape) {
  if (guideInUse()) {
    // Red guide cells can't be emptied either. The empty result makes removeBlockWithImpact skip
    // its flood.
    if (auto g = guideCell(shape, block.coords); g && g->block && g->block->color == RgbaColor::red()) {
      showGuide();
      return std::nullopt;
    }
  }
  shape.removeBlock(block.coords);
  // Counted after the first removal, so the mirrored one can't empty the shape. From 4 blocks, 3
  // are left and the twin goes too; from 3, 2 are left and the twin stays.
  if (shape.blockCount() > 2 && isMirrored(shape))
    shape.removeBlock(mirroredCell(block.coords, mirrorCentre2, *currentMirrorAxis));
  return true;
}

void ItemEditor::replaceSingleBlock(const VoxelBlock& block, EditableVoxelShape& shape) {
  auto color = palette ? palette->getCurrentColor() : std::nullopt;
  if (!color) return;
  shape.replaceBlock(block.coords, *color);
  if (isMirrored(shape)) shape.replaceBlock(mirroredCell(block.coords, mirrorCentre2, *currentMirrorAxis), *color);
}

// --- at a hit, with the face floods ------------------------------------------------------------

std::shared_ptr<VoxelBlock> ItemEditor::addBlockWithImpact(const RayImpact& hit, std::optional<bool> facemode,
                                                          const std::shared_ptr<EditableVoxelShape>& shape) {
  if (!shape || !hit.block || !facemode || !hit.face) return nullptr;
  auto first = addSingleBlock(*hit.block, *hit.face, *shape);
  // Spreads over blocks of the clicked colour and covers each on the same side. It starts only if
  // the first block was placed, so a refusal by the guide ends the whole action.
  if (first && *facemode) {
    const RgbaColor c = hit.block->color;
    std::vector<BlockCoords> stack{hit.block->coords};
    while (!stack.empty()) {
      const BlockCoords b = stack.back();
      stack.pop_back();
      for (const auto& d : inPlaneNeighbours(*hit.face)) {
        auto n = shape->block(b + d);
        // A neighbour is pushed only when its block was really added. The loop relies on addBlock
        // failing on a filled cell: without that, two neighbours would push each other for ever.
        if (n && n->color == c && addSingleBlock(*n, *hit.face, *shape)) stack.push_back(n->coords);
      }
    }
  }
  updateMirror();
  return first ? std::make_shared<VoxelBlock>(*first) : nullptr;
}

void ItemEditor::removeBlockWithImpact(const RayImpact& hit, std::optional<bool> facemode,
                                       const std::shared_ptr<EditableVoxelShape>& shape) {
  // The last block is kept, so the shape stays something that can be hit and edited.
  if (!shape || shape->blockCount() == 1 || !hit.block || !facemode) return;
  const bool removed = removeSingleBlock(*hit.block, *shape).value_or(false);
  if (removed && *facemode) {
    const RgbaColor c = hit.block->color;
    const BlockCoords o = faceOffset(hit.face);
    std::vector<BlockCoords> stack{hit.block->coords};
    bool done = false;
    while (!stack.empty() && !done) {
      const BlockCoords b = stack.back();
      stack.pop_back();
      for (const auto& d : inPlaneNeighbours(hit.face.value_or(BlockFace::Top))) {
        // Checked before each neighbour, as the flood itself shrinks the shape. The flag is needed
        // because break leaves just the inner loop.
        if (shape->blockCount() == 1) {
          done = true;
          break;
        }
        auto n = shape->block(b + d);
        // A neighbour goes only if it has the clicked colour and nothing covers it on the clicked
        // side, so the flood stops at a step up in the surface. Removed cells are no longer found,
        // which ends the loop.
        if (n && n->color == c && !shape->block(n->coords + o) && removeSingleBlock(*n, *shape))
          stack.push_back(n->coords);
      }
    }
  }
  updateMirror();
}

void ItemEditor::replaceBlockWithImpact(const RayImpact& hit, std::optional<bool> facemode,
                                        const std::shared_ptr<EditableVoxelShape>& shape) {
  if (!shape || !hit.block || !facemode) return;
  auto current = palette ? palette->getCurrentColor() : std::nullopt;
  const RgbaColor c = hit.block->color;
  // More than a shortcut: the flood ends because repainted blocks stop matching the old colour.
  // With equal colours they would go on matching and the loop would not end.
  if (!current || c == *current) return;
  replaceSingleBlock(*hit.block, *shape);
  if (!*facemode) return;
  const BlockCoords o = faceOffset(hit.face);
  std::vector<BlockCoords> stack{hit.block->coords};
  while (!stack.empty()) {
    const BlockCoords b = stack.back();
    stack.pop_back();
    for (const auto& d : inPlaneNeighbours(hit.face.value_or(BlockFace::Top))) {
      auto n = shape->block(b + d);
      if (n && n->color == c && !shape->block(n->coords + o)) {
        replaceSingleBlock(*n, *shape);
        stack.push_back(n->coords);
      }
    }
  }
}

// --- pick --------------------------------------------------------------------------------------

void ItemEditor::pickCubeColor(const std::optional<VoxelBlock>& block) {
  if (block && palette) palette->selectOrAddColorIfMissing(block->color);
  // The pick is a brief detour: the tool and the button that were active before it come back, even
  // if the hit had no block to take a colour from.
  if (prePickEditSubmode) setMode(std::nullopt, *prePickEditSubmode);
  if (prePickSelectedBtn) editMenuToggleSelect(prePickSelectedBtn);
  world.require<LocalEvent>().Send(kSelectedColorDidChange);
}

// --- mirror ------------------------------------------------------------------------------------

void ItemEditor::placeMirror(const std::optional<RayImpact>& hit, const std::shared_ptr<EditableVoxelShape>& shape) {
  // A click that misses the editable shapes leaves a placed mirror where it is.
  if (!shape || !hit) return;
  if (hit->object == shape && hit->block) {
    // The first click builds the plane and takes its axis from the clicked face. Later clicks move
    // the existing plane and keep the axis, whichever face they hit.
    if (!mirrorShape) {
      auto axis = mirrorAxisOf(hit->face);
      if (!axis) throw ScriptError("can't set mirror axis");
      auto plane = world.require<WorldServices>().preloadedShape("cube_white");
      if (!plane) return;  // reported at start
      mirrorShape = plane;
      mirrorShape->setPivot(Vec3(0.5, 0.5, 0.5));
      mirrorShape->setDrawFlags(kDrawSeeThrough);
      mirrorShape->setPhysicsKind(PhysicsKind::Disabled);
      currentMirrorAxis = *axis;
      mirrorAnchor = SceneObject::create("mirrorAnchor");
      world.root()->addChild(mirrorAnchor);
      mirrorAnchor->addChild(mirrorShape);
    }
    const BlockCoords c = hit->block->coords;
    // The plane runs through the middle of the clicked block. Clicking cell 3 stores 6, so 3 maps
    // to itself and 2 to 4.
    mirrorCentre2 = {2 * c.x, 2 * c.y, 2 * c.z};
    mirrorSelectedShape = shape;
    if (mirrorGizmo) mirrorGizmo->setObject(mirrorAnchor);
    if (mirrorText) {
      mirrorText->hide();
      mirrorRotateBtn->show();
      mirrorRemoveBtn->show();
      mirrorControlsLayout();
    }
  } else if (mirrorShape) {
    removeMirror();
    if (mirrorText) {
      mirrorText->show();
      mirrorRotateBtn->hide();
      mirrorRemoveBtn->hide();
      mirrorControlsLayout();
    }
  }
  updateMirror();
}

// Places the panel from the stored centre and the shape's present extent, so it is called after
// edits that can change that extent. Does nothing while no mirror is placed.
void ItemEditor::updateMirror() {
  if (!mirrorShape || !mirrorSelectedShape || !currentMirrorAxis) return;
  const auto& shape = *mirrorSelectedShape;
  const Vec3 m2 = mirrorCentre2.toVec3();
  // Half the doubled centre plus half a block: 6 gives 3.5, the middle of cell 3. The anchor must
  // be placed first, since the panel's local position is measured from it.
  mirrorAnchor->setPosition(shape.blockToWorld(m2 * 0.5 + Vec3(0.5, 0.5, 0.5)));
  mirrorAnchor->setRotation(shape.worldQuaternion());
  const AxisBox box = shape.blockBox();
  const Vec3 size = box.size();
  // Centres the panel on the shape. The local position is read back after this, and its part along
  // the axis is zeroed, which draws the panel into the mirror plane while it still covers the
  // shape sideways.
  mirrorShape->setPosition(shape.blockToWorld(box.center()));
  Vec3 scale(size.x + kMirrorMargin, size.y + kMirrorMargin, size.z + kMirrorMargin);
  Vec3 local = mirrorShape->localPosition();
  const int axis = *currentMirrorAxis;
  gizmo::setComponent(scale, axis, kMirrorThickness);
  gizmo::setComponent(local, axis, 0);
  mirrorShape->setLocalScale(scale);
  mirrorShape->setLocalPosition(local);
  if (mirrorGizmo) {
    // The plane may slide along its own axis alone, so the other two handles are hidden.
    mirrorGizmo->setAxisVisibility(axis == x, axis == y, axis == z);
    // Its handle shows with the mirror tool only.
    const bool mirroring = currentMode == edit && currentEditSubmode == mirror;
    mirrorGizmo->setObject(mirroring ? mirrorShape : nullptr);
  }
}

void ItemEditor::followMirrorGizmo() {
  if (!mirrorShape || !mirrorSelectedShape || !currentMirrorAxis) return;
  const Vec3 p = mirrorSelectedShape->worldToBlock(mirrorShape->position());
  const int axis = *currentMirrorAxis;
  // The reverse of the placing in updateMirror, snapped to half blocks. A panel dragged to 4.1
  // gives 7.2, rounded to 7: the plane then lies at 4.0, between cells 3 and 4.
  const int twice = int(std::lround(2 * gizmo::component(p, axis) - 1));
  if (axis == x) mirrorCentre2.x = twice;
  if (axis == y) mirrorCentre2.y = twice;
  if (axis == z) mirrorCentre2.z = twice;
  // Moves the panel from where it was dragged to the snapped place.
  updateMirror();
}

void ItemEditor::removeMirror() {
  if (!mirrorShape) return;
  // The gizmo lets go before the panel it holds leaves the scene.
  if (mirrorGizmo) mirrorGizmo->setObject(nullptr);
  mirrorShape->removeFromParent();
  mirrorAnchor->removeFromParent();
  mirrorShape = nullptr;
  mirrorAnchor = nullptr;
  mirrorSelectedShape = nullptr;
  // With the panel and the axis gone isMirrored is false for every shape, and the next placeMirror
  // chooses a new axis.
  currentMirrorAxis.reset();
}

}  // namespace oblar
