/*
 * Runs an editor for one item, from loading it to shaping it and previewing it on an avatar. The
 * constructor sets placeholder hooks, onStart() builds the tools and starts the load, and
 * itemLoaded_() puts the item in the scene before it installs the real hooks. From then on a press
 * goes to the first gizmo that takes it, and other drags feed a stroke or turn the camera.
 * setMode() switches between editing at the origin and the points mode, where the avatar wears the
 * item, and tells listeners through LocalEvent.
 */
#include "editor/item_editor.hpp"

#include <fmt/format.h>

#include <cmath>

#include "core/hierarchyactions.hpp"
#include "editor/orientationcube.hpp"
#include "editor/palette.hpp"
#include "platform/asset_loader.hpp"
#include "platform/camera.hpp"
#include "platform/input.hpp"
#include "platform/item_store.hpp"
#include "platform/screen.hpp"
#include "platform/sky.hpp"
#include "platform/world.hpp"
#include "play/avatar.hpp"
#include "play/controls.hpp"
#include "play/camera_modes.hpp"
#include "play/equipments.hpp"
#include "play/player.hpp"
#include "ui/box_outline.hpp"
#include "ui/colorpicker.hpp"
#include "ui/crosshair.hpp"
#include "ui/uikit.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace item_editor {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double deg(double d) { return d * kPi / 180; }
}  // namespace

// An empty category means a plain item; an unknown one gives nullopt, which onStart() reports and
// then treats as "generic".
std::optional<std::string> categoryOf(std::string_view launchCategory) {
  if (launchCategory.empty()) return "generic";
  for (std::string_view slot : {"hair", "jacket", "pants", "boots"}) {
    if (launchCategory == slot) return std::string(slot);
  }
  return std::nullopt;
}

// Angles are in radians; a name without a case here, the backpack's among them, gives no rotation.
Vec3 Settings::rotation(std::string_view name) const {
  if (name == "cameraStartRotation") return {0.32, -0.81, 0};
  if (name == "cameraStartPreviewRotationHand") return {0, deg(-130), 0};
  if (name == "cameraStartPreviewRotationHat") return {deg(20), deg(180), 0};
  return {};
}

std::optional<Value> Settings::getField(std::string_view name) const {
  if (name == "zoomMin") return Value(5.0);
  for (std::string_view key : {"cameraStartRotation", "cameraStartPreviewRotationHand", "cameraStartPreviewRotationHat",
                               "cameraStartPreviewRotationBackpack"}) {
    if (name == key) return Value(rotation(name));
  }
  return std::nullopt;
}

bool Settings::setField(std::string_view, const Value&) { throw ScriptError("settings are read-only"); }

}  // namespace item_editor

using namespace item_editor;

// --- the local player's slots ------------------------------------------------------------------

namespace {

struct SlotAnchor {
  std::string_view part;
  std::string_view point;
  Vec3 fallback;
  // True when fallback is in the part's block coordinates and goes through blockToWorld; false
  // when it is a local position.
  bool blockFallback;
};

std::optional<SlotAnchor> anchorOf(std::string_view kind) {
  if (kind == "handheld") return SlotAnchor{"RightHand", "palm", {3.5, 1.5, 2.5}, true};
  if (kind == "hat") return SlotAnchor{"Head", "ModelPoint_Hat", {-0.5, 8.5, -0.5}, false};
  if (kind == "backpack") return SlotAnchor{"Body", "ModelPoint_Backpack", {0.5, 2.5, -1.5}, false};
  return std::nullopt;
}

}  // namespace

std::string_view attachKindOf(std::string_view pointName) {
  if (pointName == kHatPoint) return "hat";
  if (pointName == kBackpackPoint) return "backpack";
  return "handheld";
}

// Tries the named point first, then the fallback. A right hand without "palm" uses block (3.5,
// 1.5, 2.5) through blockToWorld, while a head without its hat point uses (-0.5, 8.5, -0.5)
// through localToWorld. An unknown kind, no local player or a missing body part gives the zero
// vector, which callers cannot tell from a real position at the origin.
Vec3 getEquipmentAttachPointWorldPosition(World& world, std::string_view kind) {
  auto anchor = anchorOf(kind);
  auto* players = world.loaded<Players>();
  auto p = players ? players->localPlayer() : nullptr;
  if (!anchor || !p) return {};
  auto part = findBodyPart(*p, anchor->part);
  if (!part) return {};
  auto shape = std::dynamic_pointer_cast<VoxelShape>(part);
  if (shape) {
    if (auto point = shape->point(anchor->point)) return shape->blockToWorld(point->coordinates);
    if (anchor->blockFallback) return shape->blockToWorld(anchor->fallback);
  }
  return part->localToWorld(anchor->fallback);
}

// --- script load and start ---------------------------------------------------------------------

ItemEditor::ItemEditor(World& w) : world(w) {
  auto& services = world.require<WorldServices>();
  WorldConfig config;
  config.preloadedItems.names = {std::string(PreloadedItems::kEditedItem), "cube_white", "cube_selector"};
  config.chatAvailable = false;
  // Has to be set before launchItemEditor() calls preloadItems(), so it is done in the
  // constructor.
  services.setWorldConfig(config);
  setPlaceholderHooks();
  world.hooks().onStart = [this] { onStart(); };
}

ItemEditor::~ItemEditor() {
  *alive_ = false;
  for (auto& l : listeners_) l->Remove();
  // Its callback captures this, so it must not fire after the editor is gone.
  if (avatarListener_) avatarListener_->Remove();
}

// In force from construction until the item is in the scene, because the real handlers dereference
// camera, which onStart() makes later, and work on the loaded item.
void ItemEditor::setPlaceholderHooks() {
  auto& h = world.hooks();
  h.onAction1 = nullptr;
  h.onAction2 = nullptr;
  h.onAction1Release = nullptr;
  h.onAction2Release = nullptr;
  h.onAction3Release = nullptr;
  // installHooks() does not replace this one, so it also serves a player who joins after the item
  // is loaded.
  h.onPlayerJoin = [this](const SceneObjectPtr&) {
    if (auto p = player()) p->setPhysicsKind(PhysicsKind::Disabled);
  };
  h.onGameMenuOpen = [] {};
  h.onTick = [](double) {};
  h.onPointerZoom = [](double) {};
  h.onPointerDown = [](const PointerInput&) {};
  h.onPointerUp = [](const PointerInput&) {};
  h.onPointerClick = [](const PointerInput&) {};
  h.onPointerLongPress = [](const PointerInput&) {};
  h.onPointerDragBegin = [](const PointerInput&) {};
  h.onPointerDrag = [](const PointerInput&) {};
  h.onPointerDragEnd = nullptr;
  h.onPointerAltDragBegin = [](const PointerInput&) {};
  h.onPointerAltDrag = [](const PointerInput&) {};
  h.onPointerAltDragEnd = [](int) {};
  h.onScreenResize = [](double, double) {};
}

// Called once itemLoaded_() has set up the scene; a failed load returns before this and leaves the
// placeholders in force.
void ItemEditor::installHooks() {
  auto& h = world.hooks();
  h.onGameMenuOpen = [this] { willOpenGameMenu(); };
  h.onTick = [this](double dt) { tick(dt); };
  h.onPointerZoom = [this](double v) { camera->zoom(v); };
  h.onPointerDown = [this](const PointerInput& e) { down(e); };
  h.onPointerUp = [this](const PointerInput& e) { up(e); };
  h.onPointerClick = [this](const PointerInput& e) { click(e); };
  h.onPointerLongPress = [this](const PointerInput& e) { longPress(e); };
  h.onPointerDragBegin = [](const PointerInput&) {};
  h.onPointerDrag = [this](const PointerInput& e) { drag(e); };
  h.onPointerDragEnd = [this](const PointerInput*) { dragEnd(); };
  h.onPointerAltDragBegin = [this](const PointerInput&) { camera->drag2Begin(); };
  h.onPointerAltDrag = [this](const PointerInput& e) { camera->drag2(e); };
  h.onPointerAltDragEnd = [this](int) { camera->drag2End(); };
  h.onScreenResize = [this](double, double) { didResize(); };
}

std::shared_ptr<Player> ItemEditor::player() const {
  auto* players = world.loaded<Players>();
  return players ? std::dynamic_pointer_cast<Player>(players->localPlayer()) : nullptr;
}

void ItemEditor::setAmbience() {
  auto& sky = world.require<Sky>();
  sky.sky.abyssColor = RgbaColor(120, 120, 120);
  sky.sky.horizonColor = RgbaColor(160, 160, 160);
  sky.sky.skyColor = RgbaColor(200, 200, 200);
  sky.clouds.on = false;
  sky.fog.on = false;
}

// setLayer() comes first and builds the gizmo as a side effect. No target is given here, so the
// handles stay out of the scene until setObject() gets one; the snap of 0.5 applies to moving
// only.
std::shared_ptr<Gizmo> makeCornerGizmo(World& world) {
  auto g = world.require<GizmoModule>().create();
  g->setLayer(ItemEditor::kGizmoLayer);
  g->setGizmoScale(0.3);
  g->setOrientation(gizmo::Orientation::World);
  g->setMode(gizmo::Move);
  g->setSnap(gizmo::Move, 0.5);
  return g;
}

void ItemEditor::onStart() {
  if (started) return;
  started = true;
  world.require<Controls>();
  world.require<BoxOutline>();
  ui = &world.require<UIKit>().sharedUI();
  world.require<UITheme>();
  max_total_nb_shapes = 32;
  colliderMinGizmo = makeCornerGizmo(world);
  colliderMaxGizmo = makeCornerGizmo(world);
  world.require<ColorPicker>();
  world.require<HierarchyActions>();
  undoShapesStack.clear();
  redoShapesStack.clear();
  auto& services = world.require<WorldServices>();
  services.setCollidersShown(false);
  setAmbience();
  world.pointer().show();
  world.require<Crosshair>().hide();
  // The editor's camera drives the main camera, not the player's third person.
  if (auto* modes = world.loaded<CameraModes>()) modes->setFree();

  launch = services.launchEnvironment();
  if (auto category = categoryOf(launch.itemCategory)) {
    itemCategory = *category;
  } else {
    world.console().print("⚠️ unknown item category: " + launch.itemCategory);
    itemCategory = "generic";
  }
  isWearable = itemCategory != "generic";
  enableWearablePattern = true;

  // The avatar and the item load independently. If the avatar is first, the flag leaves its setup
  // to post_item_load(); after that the setup runs here at once.
  avatarListener_ = world.require<LocalEvent>().Listen(LocalEvent::Name::AvatarLoaded, [this](const Args&) {
    if (!itemLoaded) {
      avatarPending_ = true;
      return;
    }
    onAvatarLoaded();
  });

  // Lets a load that ends after the editor is gone return before it touches this.
  std::weak_ptr<bool> alive = alive_;
  world.require<AssetLoader>().load(launch.itemFullName, AssetKind::Any, true, [this, alive](std::vector<Asset> assets) {
    if (alive.expired()) return;
    itemLoaded_(std::move(assets));
  });

  continuousEdition = false;
  blocksAddedWithDrag.clear();
  // itemLoaded_() and the installed hooks dereference camera. refreshDrawMode(), given here as a
  // callback, does nothing until both a mode and an item are set.
  camera = std::make_unique<ItemEditorCamera>(world, editableShapes, [this] { refreshDrawMode(); });
  for (const char* name : {"cube_white", "cube_selector"}) {
    if (!services.preloadedItem(name))
      world.console().print(fmt::format("⚠️ item {} is missing: no {}", name,
                                        std::string_view(name) == "cube_white" ? "mirror" : "block highlight"));
  }
}

void ItemEditor::loadFailed_() {
  loadFailed = true;
  const std::string line = "❌ can't load item " + launch.itemFullName;
  world.console().print(line);
  auto text = ui->createText(line, RgbaColor::white());
  text->setPos(world.screen().width() / 2 - text->Width() / 2, world.screen().height() / 2 - text->Height() / 2);
}

void ItemEditor::itemLoaded_(std::vector<Asset> assets) {
  std::vector<std::shared_ptr<VoxelShape>> tops;
  for (auto& a : assets) {
    if (a.kind == AssetKind::Palette && a.palette) {
      itemPalette = a.palette;
    } else if (a.shape && !a.shape->parent()) {
      // A shape with a parent comes along inside that parent and must not be added on its own.
      tops.push_back(a.shape);
    }
  }
  if (tops.empty()) return loadFailed_();
  if (tops.size() == 1) {
    item = tops.front();
  } else {
    // Several top shapes get a plain parent so that the rest of the editor can work on one root;
    // the parent has no edit history itself, and buildShapes() switches history on for each
    // editable shape below it.
    item = SceneObject::create();
    for (auto& s : tops) item->addChild(s);
  }
  // Taken before they are overwritten: setUpWearable() may change the scale, and entering edit
  // mode zeroes position and rotation.
  loadedPosition = item->localPosition();
  loadedRotation = item->localRotation();
  loadedScale = item->localScale();
  world.root()->addChild(item);
  if (auto e = std::dynamic_pointer_cast<EditableVoxelShape>(item)) e->setHistoryEnabled(true);
  item->setPhysicsKind(PhysicsKind::Trigger);
  if (isWearable) setUpWearable();

  if (auto shape = std::dynamic_pointer_cast<VoxelShape>(item); shape && shape->assignedCollisionBox()) {
    const AxisBox box = *shape->assignedCollisionBox();
    if (auto bounds = shape->localBoundingBox(); bounds && box.min != bounds->min && box.max != bounds->max)
      customCollisionBox = box;
  }
  ui_init();
  post_item_load();
  // Input is let in only after the mode, the camera state and the shape lists are set.
  installHooks();
  didResize();
}

void ItemEditor::setUpWearable() {
  bodyParts.assign(kBodyParts.begin(), kBodyParts.end());
  world.require<Equipments>();
  if (itemCategory == "pants") item->setLocalScale(Vec3(1.05, 1.05, 1.05));
  HierarchyActions::applyToDescendants(item, WalkOptions{.includeRoot = true}, [](const SceneObjectPtr& o) {
    o->setPhysicsKind(PhysicsKind::Trigger);
    auto shape = std::dynamic_pointer_cast<VoxelShape>(o);
    if (!shape) return;
    // A shape turns and is placed about its pivot, so one that names an "origin" point is worn by
    // that point.
    if (auto origin = shape->point("origin")) shape->setPivot(origin->coordinates);
  });
  if (enableWearablePattern) requestPattern();
}

void ItemEditor::requestPattern() {
  std::weak_ptr<bool> alive = alive_;
  // The name is the prefix followed by the category, so "boots" asks for one ending in
  // "patternboots". If it cannot be loaded, the editor goes on and only the pattern is switched
  // off.
  world.require<ItemStore>().loadShape("tarmel.pattern" + itemCategory, false,
                                       [this, alive](std::shared_ptr<VoxelShape> guide) {
                                         if (alive.expired()) return;
                                         if (!guide) {
                                           world.console().print("Error: can't load pattern");
                                           enableWearablePattern = false;
                                           return;
                                         }
                                         guide->setPhysicsKind(PhysicsKind::Disabled);
                                         pattern = guide;
                                       });
}

void ItemEditor::buildShapes() {
  shapes.clear();
  editableShapes.clear();
  HierarchyActions::applyToDescendants(item, WalkOptions{.includeRoot = true}, [this](const SceneObjectPtr& o) {
    shapes.push_back(o);
    if (auto e = std::dynamic_pointer_cast<EditableVoxelShape>(o)) {
      e->setHistoryEnabled(true);
      editableShapes.push_back(e);
    }
  });
}

// Counts group nodes as well: three childless shapes under the parent made in itemLoaded_() give
// 4. Without an item the result is 0.
std::size_t ItemEditor::countTotalNbShapes() const {
  std::size_t n = 0;
  if (item) HierarchyActions::applyToDescendants(item, WalkOptions{.includeRoot = true}, [&](const SceneObjectPtr&) { ++n; });
  return n;
}

void ItemEditor::post_item_load() {
  auto& cube = world.require<OrientationCube>();
  cube.init();
  cube.setLayer(kOrientationCubeLayer);
  camera->cameraCurrentState = &camera->cameraStates.item;
  buildShapes();
  wirePalette();
  // No mode has been set on the way here, so this counts as a change: it runs enterEditMode() and
  // sends both events.
  setMode(edit, add);
  // Set before the avatar check below, so from here on the AvatarLoaded listener acts itself
  // instead of leaving a flag.
  itemLoaded = true;
  camera->cameraStates.item.cameraRotation = settings.rotation("cameraStartRotation");
  camera->fitObjectToScreen(*item);
  camera->refreshBlockHighlight();
  // An avatar that loaded before now (or before the editor started) is set up here.
  auto p = player();
  if (avatarPending_ || (p && findBodyPart(*p, "Head"))) onAvatarLoaded();
}

// --- modes -------------------------------------------------------------------------------------

void ItemEditor::equipInSlot(bool on) {
  auto p = player();
  if (!p) return;
  auto shape = on ? std::dynamic_pointer_cast<VoxelShape>(item) : nullptr;
  if (on && !shape) return world.console().print("⚠️ a group of shapes can't be worn");
  if (poiActiveName == kHatPoint) return p->EquipHat(shape);
  if (poiActiveName == kBackpackPoint) return p->EquipBackpack(shape);
  p->EquipRightHand(shape);
}

void ItemEditor::enterEditMode() {
  camera->cameraCurrentState = &camera->cameraStates.item;
  if (auto p = player()) {
    // The slot is emptied first, so the avatar no longer wears the item when the world root takes
    // it back below.
    equipInSlot(false);
    p->removeFromParent();
  }
  world.root()->addChild(item);
  item->setLocalPosition(Vec3());
  item->setLocalRotation(EulerRotation());
  if (mirrorAnchor) mirrorAnchor->setHidden(false);
  camera->blockHighlightDirty = true;
  world.hooks().onDirPad = nullptr;
}

void ItemEditor::enterPointsMode() {
  collisionBoxDone();
  cancelPivotChange();
  // What belongs to the edit origin stays out of the preview.
  if (mirrorAnchor) mirrorAnchor->setHidden(true);
  if (camera->blockHighlight) camera->blockHighlight->setHidden(true);
  camera->cameraCurrentState = &camera->cameraStates.preview;
  auto p = player();
  if (p) {
    for (auto name : kBodyParts) {
      // Holds the body still, so the worn item and the point the camera aims at do not sway.
      if (auto part = findBodyPart(*p, name)) part->setIgnoreAnimations(true);
    }
    world.root()->addChild(p);
    p->setPhysicsKind(PhysicsKind::Disabled);
    equipInSlot(true);
  }
  auto& preview = camera->cameraStates.preview;
  // Worked out after the avatar is in the scene, since the point's world position depends on where
  // the avatar stands; without an avatar the item itself is the target.
  preview.target = p ? getEquipmentAttachPointWorldPosition(world, attachKindOf(poiActiveName)) : item->position();
  const std::string_view key = poiActiveName == kHatPoint        ? "cameraStartPreviewRotationHat"
                               : poiActiveName == kBackpackPoint ? "cameraStartPreviewRotationBackpack"
                                                                 : "cameraStartPreviewRotationHand";
  preview.cameraRotation = settings.rotation(key);
  preview.cameraDistance = 20;
  world.hooks().onDirPad = nullptr;
}

// Each mode keeps its own submode, so setMode(edit) without a second argument returns to the tool
// last used there. Repeating the current mode and submode sends no event but still clears the
// focus shape.
void ItemEditor::setMode(std::optional<int> newMode, std::optional<int> newSubmode) {
  auto invalid = [&] {
    return ScriptError(fmt::format("setMode - invalid change:{} {}", newMode ? std::to_string(*newMode) : "none",
                                   newSubmode ? std::to_string(*newSubmode) : "none"));
  };
  // Every argument is checked before anything changes.
  const int modeAfter = newMode.value_or(currentMode.value_or(0));
  if (newMode && (*newMode < 1 || *newMode > kModeMax)) throw invalid();
  if (newSubmode) {
    // The limit belongs to the mode after the change: setMode(points, n) is measured against
    // kPointsSubmodeMax even while editing. With no mode set and none given, modeAfter is 0 and
    // any submode is refused.
    const int max = modeAfter == points ? kPointsSubmodeMax : kEditSubmodeMax;
    if (*newSubmode < 1 || *newSubmode > max || modeAfter == 0) throw invalid();
  }
  bool modeChanged = false;
  bool toolChanged = false;
  if (newMode && newMode != currentMode) {
    currentMode = *newMode;
    modeChanged = true;
    if (*newMode == edit) {
      enterEditMode();
    } else {
      enterPointsMode();
    }
    refreshUndoRedoButtons();
    camera->cameraRefresh();
  }
  if (newSubmode) {
    if (currentMode == edit) collisionBoxDone();
    selectFocusShape(nullptr);
    if (currentMode == edit) {
      if (newSubmode != currentEditSubmode) {
        currentEditSubmode = *newSubmode;
        toolChanged = true;
      }
    } else if (*newSubmode != currentPointsSubmode) {
      currentPointsSubmode = *newSubmode;
      toolChanged = true;
    }
  }
  auto& bus = world.require<LocalEvent>();
  // Sent last, when the new state is complete. A new mode sends both events, a new submode alone
  // only the second.
  if (modeChanged) bus.Send(kModeDidChange);
  if (modeChanged || toolChanged) bus.Send(kModeOrSubmodeDidChange);
}

void ItemEditor::refreshDrawMode() {
  if (!currentMode || !item) return;
  HierarchyActions::applyToDescendants(item, WalkOptions{.includeRoot = true}, [this](const SceneObjectPtr& o) {
    auto shape = std::dynamic_pointer_cast<VoxelShape>(o);
    if (!shape) return;
    if (currentMode == points) return shape->setDrawFlags(0);
    // Built from zero for each shape, so a flag whose reason has gone is cleared.
    unsigned flags = 0;
    if (shape == focusShape) flags |= kDrawHighlighted;
    if (gridEnabled) flags |= kDrawBlockGrid;
    if (camera && camera->dragging2) flags |= kDrawSeeThrough;
    shape->setDrawFlags(flags);
  });
}

// --- hooks -------------------------------------------------------------------------------------

bool ItemEditor::anyGizmoCaptured() const {
  return gizmoCapturedPointer || mirrorGizmoCapturedPointer || placeGizmoCapturedPointer ||
         colliderMinGizmoCapturedPointer || colliderMaxGizmoCapturedPointer;
}

// Offers the press to the gizmos in a fixed order. The first to take it sets its flag, which
// drag() and up() follow until the release; a gizmo that has not been made is null and skipped.
void ItemEditor::down(const PointerInput& e) {
  const std::array<std::pair<Gizmo*, bool*>, 5> order = {{{gizmo.get(), &gizmoCapturedPointer},
                                                          {mirrorGizmo.get(), &mirrorGizmoCapturedPointer},
                                                          {placeGizmo.get(), &placeGizmoCapturedPointer},
                                                          {colliderMinGizmo.get(), &colliderMinGizmoCapturedPointer},
                                                          {colliderMaxGizmo.get(), &colliderMaxGizmoCapturedPointer}}};
  for (auto [g, flag] : order) {
    if (g && g->down(e)) {
      *flag = true;
      return;
    }
  }
}

void ItemEditor::drag(const PointerInput& e) {
  const std::array<std::pair<Gizmo*, bool>, 5> held = {{{gizmo.get(), gizmoCapturedPointer},
                                                         {mirrorGizmo.get(), mirrorGizmoCapturedPointer},
                                                         {placeGizmo.get(), placeGizmoCapturedPointer},
                                                         {colliderMinGizmo.get(), colliderMinGizmoCapturedPointer},
                                                         {colliderMaxGizmo.get(), colliderMaxGizmoCapturedPointer}}};
  for (auto [g, flag] : held) {
    if (!flag) continue;
    if (g) g->drag(e);
    if (g == mirrorGizmo.get()) followMirrorGizmo();
    if (g == placeGizmo.get()) savePOI();
    if (g == colliderMinGizmo.get() || g == colliderMaxGizmo.get()) cornerStep(g == colliderMinGizmo.get());
    if (g == gizmo.get()) shapeGizmoStep();
    return;
  }
  // With no gizmo held, a drag turns the camera unless continuousEdition is on; then it feeds the
  // stroke in edit mode and does nothing in points mode.
  if (!continuousEdition) return camera->orbit(e.dx, e.dy);
  if (currentMode == edit) strokeStep(e);
}

void ItemEditor::up(const PointerInput& e) {
  if (gizmoCapturedPointer) {
    gizmoCapturedPointer = false;
    gizmo->up(e);
  } else {
    const std::array<std::pair<Gizmo*, bool*>, 4> others = {
        {{mirrorGizmo.get(), &mirrorGizmoCapturedPointer},
         {placeGizmo.get(), &placeGizmoCapturedPointer},
         {colliderMinGizmo.get(), &colliderMinGizmoCapturedPointer},
         {colliderMaxGizmo.get(), &colliderMaxGizmoCapturedPointer}}};
    for (auto [g, flag] : others) {
      if (*flag) {
        *flag = false;
        if (g) g->up(e);
        return;
      }
    }
  }
  strokeEnd();
}

void ItemEditor::tick(double dt) {
  autoSaveStep(dt);
  // However often the highlight was marked dirty since the last tick, this makes one refresh of
  // it, and none in points mode.
  if (currentMode == edit && camera->blockHighlightDirty) camera->refreshBlockHighlight();
}

void ItemEditor::didResize() {
  if (!paletteBtn || !editSubMenu) return;
  auto& cube = world.require<OrientationCube>();
  // With a button 40 wide, s is 86; a menu at x 100 and 200 wide then puts the cube at 100 + 200 -
  // 86 = 214, so their right edges meet.
  const double s = 2 * paletteBtn->Width() + 6;
  cube.setSize(s);
  cube.setScreenPosition(editSubMenu->pos().x + editSubMenu->Width() - s, editSubMenu->pos().y - s - 6);
  if (colorPicker) {
    // Half the width and two fifths of the height, less a margin and capped: a 1000 by 600 screen
    // gives min(482, 400) = 400 and min(222, 300) = 222.
    const double w = std::min(world.screen().width() * 0.5 - 18, 400.0);
    const double h = std::min(world.screen().height() * 0.4 - 18, 300.0);
    colorPicker->setMaxSize(w, h);
  }
  updatePalettePosition();
}

}  // namespace oblar

namespace oblar {

ItemEditor& launchItemEditor(World& world, const EditItemRequest& request, const PlayerInfo& localPlayer,
                             std::function<void()> started) {
  auto& services = world.require<WorldServices>();
  // onStart() reads this to learn which item to load, so it is set before the editor can start.
  services.setLaunchEnvironment({request.itemFullName, request.category});
  // The real player object, so the preview wears items as players in worlds do.
  world.require<PlayerModule>();
  // Building the editor sets the world config that lists the items to preload, so it must come
  // before preloadItems().
  auto& editor = world.require<ItemEditor>();
  // localPlayer and started are held by value, so the callback does not depend on this call's
  // arguments still being alive.
  services.preloadItems([&world, localPlayer, started = std::move(started)] {
    // An avatar that can't be loaded is printed; the editor starts all the same.
    world.runGuarded([&] { world.require<Players>().arrive(localPlayer); });
    // The avatar was asked for before onStart() registers its listener; post_item_load() makes up
    // for a missed event by looking for the avatar's head.
    if (auto start = world.hooks().onStart) world.runGuarded(start);
    if (started) started();
  });
  return editor;
}

}  // namespace oblar
