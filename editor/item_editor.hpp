// The item editor world: edits one voxel item or wearable. Loading the module is loading the
// world script (configuration and placeholder hooks); `onStart` loads the item, builds the
// interface and installs the editing hooks. One editor a world.
//
// Split by concern: start-up, modes, hooks and draw flags (item_editor.cpp), the wearable
// preview (item_editor_preview.cpp), the block tools, mirror and stacks (item_editor_tools.cpp),
// the interface (item_editor_ui.cpp) and the palette wiring (item_editor_palette.cpp).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/localevent.hpp"
#include "editor/gizmo.hpp"
#include "editor/item_editor_camera.hpp"
#include "platform/field_access.hpp"
#include "platform/players.hpp"
#include "platform/timers.hpp"
#include "platform/values.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world_services.hpp"

namespace oblar {

class World;
class UIKitInstance;
class UINode;
class FrameNode;
class TextNode;
class ButtonNode;
class PaletteNode;
class TextInputNode;
class BoxOutlineObject;
class ColorPickerInstance;
class OrientationCube;
class PointerInput;
class Player;
struct RayImpact;

namespace item_editor {

enum Mode : int { edit = 1, points = 2 };
inline constexpr int kModeMax = 2;
enum EditSubmode : int { add = 1, remove = 2, paint = 3, pick = 4, mirror = 5, select = 6 };
inline constexpr int kEditSubmodeMax = 6;
enum PointsSubmode : int { move = 1, rotate = 2 };
inline constexpr int kPointsSubmodeMax = 2;
enum WearablePreviewMode : int { hide = 1, bodyPart = 2, fullBody = 3 };
enum MirrorAxis : int { x = 1, y = 2, z = 3 };

inline constexpr const char* kModeDidChange = "modeDidChange";
inline constexpr const char* kModeOrSubmodeDidChange = "modeOrSubmodeDidChange";
inline constexpr const char* kSelectedColorDidChange = "selectedColorDidChange";

inline constexpr const char* kHandPoint = "ModelPoint_Hand_v2";
inline constexpr const char* kHatPoint = "ModelPoint_Hat";
inline constexpr const char* kBackpackPoint = "ModelPoint_Backpack";

// The body parts of a player, in the order the editor walks them.
inline constexpr std::array<std::string_view, 10> kBodyParts = {
    "Head", "Body", "RightArm", "LeftArm", "RightHand", "LeftHand", "RightLeg", "LeftLeg", "RightFoot", "LeftFoot"};

// "" is a plain item ("generic"); a wearable slot is itself; absent for any other text.
std::optional<std::string> categoryOf(std::string_view launchCategory);
// The outward cell of a face (0, 0, 0 for none) and its four in-plane neighbours.
BlockCoords faceOffset(std::optional<BlockFace> face);
std::array<BlockCoords, 4> inPlaneNeighbours(BlockFace face);
// The mirror axis a face sets; absent for none.
std::optional<int> mirrorAxisOf(std::optional<BlockFace> face);
// c with its component on the axis replaced by 2m - c; `twiceM` holds 2m, so a centre between
// two cells stays whole.
BlockCoords mirroredCell(const BlockCoords& c, const BlockCoords& twiceM, int axis);

// The interface constants.
struct UiConfig {
  RgbaColor groupBackgroundColor{0, 0, 0, 150};
  double padding = 6;
  RgbaColor btnColor{120, 120, 120};
  RgbaColor btnColorSelected{97, 71, 206};
  RgbaColor btnColorDisabled{120, 120, 120, 51};
  RgbaColor btnTextColorDisabled{255, 255, 255, 51};
  RgbaColor btnColorMode{38, 85, 128};
  RgbaColor btnColorModeSelected{75, 128, 192};
};

// The read-only settings: a read gives a copy, a write raises "settings are read-only".
class Settings final : public FieldAccess {
 public:
  std::optional<Value> getField(std::string_view name) const override;
  bool setField(std::string_view name, const Value& value) override;
  Vec3 rotation(std::string_view name) const;
};

// The wearables a player wears, each followed by its extra parts; only the slot's when given.
std::vector<SceneObjectPtr> wornWearables(const SceneObject& player, std::optional<std::string_view> slot = {});

// What the name input keeps: at most 255 bytes (cut at a character boundary), no control
// characters.
std::string shapeName(std::string_view text);
inline constexpr std::size_t kMaxShapeNameBytes = 255;

// The corner rule of the collision box: the dragged corner stays at least 0.5 inside the other
// on every axis. Gives the corrected dragged corner.
Vec3 clampCorner(const Vec3& dragged, const Vec3& other, bool draggedIsMin);

// The extent of a node's visible children: (max(x + w) - min(x), max(y + h) - min(y)).
Vec2 computeContentSize(const UINode& node);

}  // namespace item_editor

class ItemEditor;

// The world position of a slot's body anchor on the local player: "handheld", "hat" or
// "backpack"; (0, 0, 0) for any other kind or without a player.
Vec3 getEquipmentAttachPointWorldPosition(World& world, std::string_view kind);
// The attach kind of a model point name.
std::string_view attachKindOf(std::string_view pointName);

// What the launcher does for an EditItemRequest in the editor's new world: the launch
// environment is set, the editor script loaded, the preloaded items fetched, then the local
// player arrives and `onStart` runs; `started` follows. Gives the editor at once.
ItemEditor& launchItemEditor(World& world, const EditItemRequest& request, const PlayerInfo& localPlayer,
                             std::function<void()> started = {});

class ItemEditor {
 public:
  static constexpr std::string_view kName = "item_editor";
  static constexpr int kGizmoLayer = 4;
  static constexpr int kOrientationCubeLayer = 6;
  static constexpr double kMirrorThickness = 0.25;
  static constexpr int kMirrorMargin = 1;
  static constexpr double kRefusalDisplay = 0.5;

  // Script load: the world configuration, the placeholder hooks and the start hook.
  explicit ItemEditor(World& world);
  ~ItemEditor();
  ItemEditor(const ItemEditor&) = delete;
  ItemEditor& operator=(const ItemEditor&) = delete;

  // --- start-up, modes, hooks (item_editor.cpp) ---
  void onStart();
  void setMode(std::optional<int> newMode, std::optional<int> newSubmode);
  void refreshDrawMode();
  std::size_t countTotalNbShapes() const;
  void post_item_load();
  void tick(double dt);
  void didResize();
  void down(const PointerInput& e);
  void drag(const PointerInput& e);
  void up(const PointerInput& e);
  // The focus change of the select tool: the shape gizmo on the shape.
  void selectFocusShape(const std::shared_ptr<VoxelShape>& shape);
  bool anyGizmoCaptured() const;

  // --- wearable preview (item_editor_preview.cpp) ---
  void onAvatarLoaded();
  void updateWearableSubShapesPosition();
  void setWearablePreviewMode(int mode);

  // --- block tools (item_editor_tools.cpp) ---
  void click(const PointerInput& e);
  void longPress(const PointerInput& e);
  void strokeStep(const PointerInput& e);
  void dragEnd();
  void strokeEnd();
  std::shared_ptr<VoxelBlock> addBlockWithImpact(const RayImpact& hit, std::optional<bool> facemode,
                                                 const std::shared_ptr<EditableVoxelShape>& shape);
  void removeBlockWithImpact(const RayImpact& hit, std::optional<bool> facemode,
                             const std::shared_ptr<EditableVoxelShape>& shape);
  void replaceBlockWithImpact(const RayImpact& hit, std::optional<bool> facemode,
                              const std::shared_ptr<EditableVoxelShape>& shape);
  std::optional<VoxelBlock> addSingleBlock(const VoxelBlock& block, BlockFace face, EditableVoxelShape& shape);
  std::optional<bool> removeSingleBlock(const VoxelBlock& block, EditableVoxelShape& shape);
  void replaceSingleBlock(const VoxelBlock& block, EditableVoxelShape& shape);
  void pickCubeColor(const std::optional<VoxelBlock>& block);
  void placeMirror(const std::optional<RayImpact>& hit, const std::shared_ptr<EditableVoxelShape>& shape);
  void updateMirror();
  void removeMirror();
  // After a drag of the mirror gizmo: the centre follows the plane, to the half block.
  void followMirrorGizmo();
  void setFacemode(bool on) { currentFacemode = on; }
  void undo();
  void redo();

  // --- interface (item_editor_ui.cpp) ---
  void ui_init();
  void refreshUndoRedoButtons();
  void refreshToolsDisplay();
  void editMenuToggleSelect(const std::shared_ptr<ButtonNode>& button);
  void screenshot();
  void mirrorControlsLayout();
  // Where the panels at the top of the screen begin: the top inset or the menu's top bar.
  double topInset() const;

  // --- attachment points and saving (item_editor_save.cpp) ---
  static constexpr double saveTrigger = 60;
  // Writes the active point from where the item now sits on the player.
  void savePOI();
  // "Reset": the active point at the item's centre, unturned, then worn again.
  void resetPOI();
  // Stores the item now; false when it was refused at once.
  bool save();
  // Marks the item changed (the countdown starts at the first unsaved change).
  void checkAutoSave();
  // The countdown, the first thing of every tick.
  void autoSaveStep(double dt);
  // The game menu is about to open: pending changes are stored first.
  void willOpenGameMenu();

  // --- shape tools, collision box, import (item_editor_shapes.cpp) ---
  // The most blocks an imported file may hold, all its shapes together.
  static constexpr std::size_t kImportBlockBudget = std::size_t{1} << 20;
  static constexpr double kMinFocusGizmoScale = 0.2;
  void selectControlsRefresh();
  void selectControlsLayout();
  void addShape();
  void importShape();
  void removeShape();
  void renameFocus(const std::string& text);
  void shapeGizmoButton(int gizmoMode);
  void changePivot();
  void cancelPivotChange();
  void setCollisionBox();
  void collisionBoxDone();
  void collisionBoxMenuLayout();
  void cornerStep(bool minDragged);
  // After a drag step of the shape gizmo: the pivot shown during a pivot change, else a change.
  void shapeGizmoStep();
  void updateCollider();
  void showImportConfirmation();
  void replaceShapeWithImportedShape();
  // The shape tree of a picked file, or the reason it is refused; nothing is attached.
  struct ImportResult {
    std::shared_ptr<VoxelShape> shape;
    std::size_t shapeCount = 0;
    std::string error;
  };
  static ImportResult readImport(const ByteData& bytes);

  // --- palette wiring (item_editor_palette.cpp) ---
  void updatePalettePosition();
  // The colour picker's pick: the colour replace rule.
  void replaceColor(const RgbaColor& color);

  // The state the Parts share (world-script globals).
  World& world;
  const item_editor::UiConfig ui_config;
  const item_editor::Settings settings;
  LaunchEnvironment launch;
  std::string itemCategory = "generic";
  bool isWearable = false;
  bool started = false;
  bool itemLoaded = false;
  // Set when the store could not give the item: nothing is edited or saved over.
  bool loadFailed = false;
  SceneObjectPtr item;
  std::shared_ptr<ShapePalette> itemPalette;
  // Every object of the item tree, root first, pre-order.
  std::vector<SceneObjectPtr> shapes;
  // The voxel shapes among them, for the camera's casts.
  ItemEditorCamera::Shapes editableShapes;
  int max_total_nb_shapes = 32;
  std::optional<int> currentMode;
  std::optional<int> currentEditSubmode;
  int currentPointsSubmode = item_editor::move;
  std::optional<int> prePickEditSubmode;
  std::shared_ptr<ButtonNode> prePickSelectedBtn;
  bool paletteDisplayed = true;
  bool colorPickerDisplayed = false;
  bool gridEnabled = false;
  bool currentFacemode = false;
  std::shared_ptr<VoxelShape> focusShape;
  bool changesSinceLastSave = false;
  double autoSaveDT = 0;
  // The last save failed: the label shows "❌" until the next try.
  bool saveFailed = false;
  // The root's transform as loaded: what is stored, whatever the editor shows.
  Vec3 loadedPosition;
  EulerRotation loadedRotation;
  Vec3 loadedScale = Vec3::one();
  std::string poiActiveName = item_editor::kHandPoint;
  // Shapes whose own history holds one step each; shared with the scene.
  std::vector<std::shared_ptr<EditableVoxelShape>> undoShapesStack;
  std::vector<std::shared_ptr<EditableVoxelShape>> redoShapesStack;
  std::unique_ptr<ItemEditorCamera> camera;
  bool gizmoCapturedPointer = false;
  bool mirrorGizmoCapturedPointer = false;
  bool placeGizmoCapturedPointer = false;
  bool colliderMinGizmoCapturedPointer = false;
  bool colliderMaxGizmoCapturedPointer = false;
  bool continuousEdition = false;
  std::shared_ptr<EditableVoxelShape> selectedShape;
  std::vector<BlockCoords> blocksAddedWithDrag;
  std::shared_ptr<EditableVoxelShape> blockerShape;
  std::shared_ptr<VoxelShape> mirrorShape;
  SceneObjectPtr mirrorAnchor;
  // Twice the block coordinates of the mirror's centre (the mirror gizmo moves it in half blocks).
  BlockCoords mirrorCentre2;
  std::shared_ptr<EditableVoxelShape> mirrorSelectedShape;
  std::optional<int> currentMirrorAxis;
  std::optional<AxisBox> customCollisionBox;
  bool isModeChangePivot = false;
  SceneObjectPtr pivotMarker;
  int pivotPreviousGizmoMode = gizmo::Move;
  std::shared_ptr<BoxOutlineObject> collider;
  SceneObjectPtr colliderMinMarker, colliderMaxMarker;
  std::shared_ptr<FrameNode> confirmImportFrame;
  bool importBlocker = false;
  bool waitForScreenshot = false;

  // Wearable state.
  bool enableWearablePattern = true;
  std::shared_ptr<VoxelShape> pattern;
  std::vector<std::string_view> bodyParts;
  int currentWearablePreviewMode = item_editor::hide;
  std::optional<std::vector<std::shared_ptr<VoxelShape>>> copies;
  std::shared_ptr<FrameNode> visibilityMenu;
  std::array<std::shared_ptr<ButtonNode>, 3> visibilityButtons;

  // Gizmos.
  std::shared_ptr<Gizmo> gizmo;
  std::shared_ptr<Gizmo> mirrorGizmo;
  std::shared_ptr<Gizmo> placeGizmo;
  std::shared_ptr<Gizmo> colliderMinGizmo;
  std::shared_ptr<Gizmo> colliderMaxGizmo;

  // Interface.
  UIKitInstance* ui = nullptr;
  std::shared_ptr<PaletteNode> palette;
  std::shared_ptr<ColorPickerInstance> colorPicker;
  std::optional<RgbaColor> prevColor;
  std::shared_ptr<FrameNode> modeMenu, editMenu, editSubMenu, placeMenu, placeSubMenu, mirrorControls;
  std::shared_ptr<ButtonNode> saveBtn, screenshotBtn, importBtn, pointsModeBtn, editModeBtn;
  std::shared_ptr<TextNode> saveLabel;
  std::shared_ptr<ButtonNode> recenterBtn;
  std::shared_ptr<ButtonNode> addBtn, removeBtn, paintBtn, selectBtn, mirrorBtn, pickBtn, paletteBtn;
  std::vector<std::shared_ptr<ButtonNode>> editMenuToggleGroup;
  std::shared_ptr<ButtonNode> editMenuToggleSelected;
  std::shared_ptr<ButtonNode> redoBtn, undoBtn, oneBlockBtn, faceModeBtn, gridBtn;
  std::shared_ptr<ButtonNode> handBtn, hatBtn, backpackBtn;
  std::shared_ptr<ButtonNode> placeMoveBtn, placeRotateBtn, placeResetBtn;
  std::shared_ptr<TextNode> mirrorText;
  std::shared_ptr<ButtonNode> mirrorRotateBtn, mirrorRemoveBtn;
  std::shared_ptr<FrameNode> selectControls, collisionBoxMenu;
  std::shared_ptr<TextNode> selectText, addShapeText, collisionBoxText;
  std::shared_ptr<ButtonNode> setCollisionBoxBtn, addShapeBtn, importShapeBtn, removeShapeBtn, changePivotBtn;
  std::shared_ptr<ButtonNode> gizmoMoveBtn, gizmoRotateBtn, collisionBoxDoneBtn;
  std::shared_ptr<TextInputNode> nameInput;

 private:
  void setPlaceholderHooks();
  void installHooks();
  void setAmbience();
  void itemLoaded_(std::vector<struct Asset> assets);
  void loadFailed_();
  void setUpWearable();
  void requestPattern();
  void buildShapes();
  void enterEditMode();
  void enterPointsMode();
  // Wears the item in the active slot of the local player (null takes it off).
  void equipInSlot(bool on);
  std::shared_ptr<Player> player() const;
  // The hit search over candidates, nearest first, the earlier on a tie.
  std::optional<RayImpact> hitSearch(const PointerInput& e, const std::vector<SceneObjectPtr>& candidates) const;
  std::vector<SceneObjectPtr> visibleShapes() const;
  std::vector<SceneObjectPtr> pickCandidates() const;
  // Editing one shape as one history step; pushes the shape when it made one.
  void recordClick(const std::shared_ptr<EditableVoxelShape>& shape, const std::function<void()>& edit);
  void pushUndo(const std::shared_ptr<EditableVoxelShape>& shape);
  // The guide.
  bool guideInUse() const;
  // The guide part and the guide's block for a cell of a shape; absent part outside the guide.
  struct GuideCell {
    std::shared_ptr<VoxelShape> part;
    std::optional<VoxelBlock> block;
  };
  std::optional<GuideCell> guideCell(const VoxelShape& shape, const BlockCoords& c) const;
  void showGuide();
  bool isMirrored(const EditableVoxelShape& shape) const;
  // Interface pieces.
  std::shared_ptr<ButtonNode> editorButton(const std::string& label, std::optional<RgbaColor> color = std::nullopt,
                                           std::optional<RgbaColor> selected = std::nullopt);
  void buildModeMenu();
  void buildEditMenu();
  void buildEditSubMenu();
  void buildPlaceMenu();
  void buildMirrorControls();
  void buildPlaceSubMenu();
  void onModeDidChange();
  void layoutRow(FrameNode& panel, const std::vector<std::pair<std::shared_ptr<ButtonNode>, bool>>& row);
  void placeRecenterBtn();
  void placePlaceSubMenu();
  void selectPlaceSlot(int slot);
  void placeGizmoButton(int submode);
  void layoutVisibilityMenu();
  void restoreAfterScreenshot(const std::function<void()>& restore);
  void wirePalette();
  void saveRefused(const std::string& reason);
  void setSaveLabel(const std::string& text);
  void buildSelectControls();
  void buildCollisionBoxMenu();
  void showImportError(const std::string& reason);
  // Picks a file and reads it as an import (one pick at a time); `use` gets what was read,
  // a file that cannot be read shows its error instead.
  void pickImport(std::function<void(const ImportResult&)> use);
  // Both shape limits: false (with the limit line) when `adding` more would pass 32.
  bool withinShapeLimit(std::size_t adding);
  void attachImported(const std::shared_ptr<VoxelShape>& shape);
  void forgetSubtree(const SceneObjectPtr& root);
  void switchGridOff();
  bool namingFocus_ = false;

  std::vector<LocalEventListenerPtr> listeners_;
  LocalEventListenerPtr avatarListener_;
  bool avatarPending_ = false;
  TimerHandle guideTimer_;
  std::shared_ptr<EditableVoxelShape> strokeShape_;
  std::size_t strokeSteps_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oblar
