// Controls: touch, mouse and keys turned into calls of the world's pad, action and pointer hooks.
//
// Touch screens show a direction pad and up to three action buttons for the hooks the world
// has set; every touch is offered to them first. What they do not take goes to the pointer
// hooks, with click, long press, primary and secondary drags and zoom derived here. Keys map
// to the first action, the pad and the chat. While the menu is active nothing is routed, and
// when it becomes active (or controls are turned off) whatever controls hold is let go.
//
// Every hook is read at the moment of its call, skipped when absent, and run guarded: a hook
// that throws is reported on the console ("❌ <error>") and routing goes on.
//
// Cost: a pointer or key event is O(1) apart from the bus's dispatch (the pad and the three
// buttons are tested in turn); `refresh` places four elements.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/field_access.hpp"
#include "platform/screen.hpp"
#include "platform/timers.hpp"
#include "platform/values.hpp"

namespace oblar {

class World;
class LocalEvent;
class LocalEventListener;
class UIKitInstance;
class ShapeNode;
class Ease;
class EditableVoxelShape;
class VoxelShape;
class SceneObject;
class PointerInput;
class MenuLink;
class Value;

namespace controls {

// Sizes and places count blocks of the elements' shapes (5 points each at full scale).
inline constexpr double DIR_PAD_SCREEN_PADDING = 8;
inline constexpr double ACTION_BTN_SCREEN_PADDING = 8;
inline constexpr double ACTION_1_BTN_SIZE = 18;
inline constexpr double ACTION_2_BTN_SIZE = 16;
inline constexpr double ACTION_3_BTN_SIZE = 16;
inline constexpr double SPACE_BETWEEN_BTNS = 2;
inline constexpr double TOUCH_INDICATOR_SIZE = 13;
inline constexpr double DIR_PAD_MIN_RADIUS = 0.2;
// Degrees: the sector widths, then the upper bound of each of the eight sectors.
inline constexpr double DIR_PAD_MAJOR_DIR_ANGLE = 50;
inline constexpr double DIR_PAD_MINOR_DIR_ANGLE = 40;
inline constexpr double DIR_PAD_STEP_1 = 25, DIR_PAD_STEP_2 = 65, DIR_PAD_STEP_3 = 115, DIR_PAD_STEP_4 = 155,
                        DIR_PAD_STEP_5 = 205, DIR_PAD_STEP_6 = 245, DIR_PAD_STEP_7 = 295, DIR_PAD_STEP_8 = 335;

// Pointer indexes: 1 to 5 come from the platform, 7 and 8 mark events that controls build.
inline constexpr int POINTER_INDEX_TOUCH_1 = 1, POINTER_INDEX_TOUCH_2 = 2, POINTER_INDEX_TOUCH_3 = 3,
                     POINTER_INDEX_MOUSE_LEFT = 4, POINTER_INDEX_MOUSE_RIGHT = 5, POINTER_INDEX_MOUSE_WHEEL = 6,
                     POINTER_INDEX_MOUSE = 7, POINTER_INDEX_TOUCH = 8;

// Gestures: distances in points (squared), delays in seconds.
inline constexpr double CLICK_MOVE_SQR_EPSILON = 4;
inline constexpr double LONG_PRESS_MOVE_SQR_EPSILON = 4;
inline constexpr double LONG_PRESS_DELAY_1 = 0.2;
inline constexpr double LONG_PRESS_DELAY_2 = 0.2;
inline constexpr double TOUCH_ZOOM_ANGLE = 60;  // degrees
inline constexpr double TAN_TOUCH_ZOOM_ANGLE = 1.7320508;
inline constexpr double TOUCH_INDICATOR_SCALE = 0.5;
inline constexpr double TOUCH_INDICATOR_LONG_PRESS_SCALE = 1.0;
inline constexpr double SCALE_ZERO = 0;

// One element of the layout: its side and, except for the indicator, its place.
struct LayoutEntry {
  double size = 0;
  std::optional<Vec2> pos;
};

struct Layout {
  LayoutEntry indicator{TOUCH_INDICATOR_SIZE, std::nullopt};
  LayoutEntry dirpad{23, Vec2(DIR_PAD_SCREEN_PADDING, DIR_PAD_SCREEN_PADDING)};
  LayoutEntry action1{ACTION_1_BTN_SIZE, Vec2(-ACTION_BTN_SCREEN_PADDING, ACTION_BTN_SCREEN_PADDING)};
  LayoutEntry action2{ACTION_2_BTN_SIZE,
                      Vec2(-(ACTION_BTN_SCREEN_PADDING + ACTION_1_BTN_SIZE + SPACE_BETWEEN_BTNS),
                           ACTION_BTN_SCREEN_PADDING + ACTION_1_BTN_SIZE - ACTION_2_BTN_SIZE + SPACE_BETWEEN_BTNS)};
  LayoutEntry action3{ACTION_3_BTN_SIZE,
                      Vec2(-(ACTION_BTN_SCREEN_PADDING + ACTION_1_BTN_SIZE - ACTION_3_BTN_SIZE + SPACE_BETWEEN_BTNS),
                           ACTION_BTN_SCREEN_PADDING + ACTION_1_BTN_SIZE + SPACE_BETWEEN_BTNS)};
};

// The live configuration. Positions are read at every refresh; the press scale and icon
// colours at every press and release; sizes and tile colours when an element is built.
struct Config {
  double pressScale = 0.95;
  RgbaColor iconOnColor{255, 255, 255};
  RgbaColor iconOffColor{160, 160, 160};
  RgbaColor frameColor{200, 200, 200, 180};
  RgbaColor fillColor{255, 255, 255, 180};
  Layout layout;
};

// What the pad and the buttons are offered.
enum class PadEvent { Down, Drag, Up };

// The pad's direction for the angle a in (0, 2π] (0 points left, growing through down, right
// and up): each component -1, 0 or 1, not normalised. A sector's upper bound belongs to it.
Vec2 dirPadDirection(double angle);
// The pad's tilt in radians for a direction that is not normalised.
Vec3 dirPadTilt(const Vec2& direction);

// A rounded tile of n by n blocks at depth 0: the border in `frame` (palette entry 1), the
// inside in `fill` (entry 2), corners taken off and the four blocks diagonally inside them in
// `frame`. Without `fill` only the outline is built.
std::shared_ptr<EditableVoxelShape> makeTile(int n, const RgbaColor& frame, std::optional<RgbaColor> fill);
// A pad arrow (pointing up) and the bars of button n's icon, in `color`.
std::shared_ptr<EditableVoxelShape> makeArrow(const RgbaColor& color);
std::shared_ptr<EditableVoxelShape> makeBars(int n, const RgbaColor& color);

// One group of elements placed against the left or the right safe edge and scaled down to
// fit beside the other group: sides and places in blocks in, corners in points and one scale
// out. Each element's side in points is size · 5 · scale.
struct GroupItem {
  double size = 0;
  Vec2 pos;
};
struct GroupPlacement {
  double scale = 1;
  std::vector<Vec2> positions;
};
GroupPlacement placeGroup(const std::vector<GroupItem>& items, bool rightGroup, const Vec2& screen,
                          const SafeArea& insets);

// The pad's tilt, the field `dirPadRot` that easing animates.
struct PadAnim final : FieldAccess {
  Vec3 dirPadRot;
  std::optional<Value> getField(std::string_view name) const override;
  bool setField(std::string_view name, const Value& value) override;
};

}  // namespace controls

class Controls {
 public:
  static constexpr std::string_view kName = "controls";
  enum ElementId { DirPad = 0, Action1 = 1, Action2 = 2, Action3 = 3 };

  // Loads uikit, inputcodes, ease, uitheme, then the menu and the chat through the world's
  // menu link; registers the listeners and the menu's callbacks; refreshes once.
  explicit Controls(World& world);
  ~Controls();
  Controls(const Controls&) = delete;
  Controls& operator=(const Controls&) = delete;

  // Re-applies the visibility rules and the layout (creating the elements the first time).
  void refresh();
  // Switch controls on and off, refreshing when it changed. Turning off lets go of whatever
  // is held first.
  void turnOn();
  void turnOff();
  // Replaces the icon of "action1".."action3" or "dirpad" (any case): a text becomes a label,
  // any other value leaves the element blank. A name that names no element does nothing.
  void setButtonIcon(std::string_view name, const Value& icon);
  // The live pad direction; a release puts a new vector in its place, so read it again.
  const Vec2& DirectionalPadValues() const { return state_.dirpadInput; }
  controls::Config& config() { return config_; }

  // On while turned on and the menu is not active.
  bool _isActive() const;
  // Offers an event at screen point (x, y) to the pad, then buttons 1 to 3; true when taken.
  bool _activate(double x, double y, int index, controls::PadEvent kind);
  bool _activateDirPad(double x, double y, int index, controls::PadEvent kind);
  // Button n (1 to 3); it answers presses and releases only.
  bool _activateActionBtn(int n, double x, double y, int index, controls::PadEvent kind);
  // Lets go of everything held: keys (with their releases), the pad (onDirPad(0, 0)), held
  // buttons (their release hooks), hidden-pointer mouse actions, and drags and pairs, which
  // end as at a cancel.
  void releaseAllInputs();

  struct TouchPointer {
    int index = 0;
    Vec2 pos;  // last known position, screen points
  };
  // An on-screen element: its node and shape, the pad's arrows (up, down, right, left) and a
  // button's icon (a voxel shape, a label, or null).
  struct Element {
    std::shared_ptr<ShapeNode> node;
    std::shared_ptr<EditableVoxelShape> shape;
    std::array<std::shared_ptr<VoxelShape>, 4> arrows;
    std::shared_ptr<SceneObject> icon;
  };
  struct State {
    bool on = true;
    bool virtualKeyboardShown = false;
    bool isMobile = false;
    std::array<Element, 4> elements;
    std::array<std::optional<int>, 4> inputPointers;
    Vec2 dirpadInput;
    std::optional<Vec2> dirpadPreviousInput;
    std::shared_ptr<controls::PadAnim> anim;

    std::set<int> pointersDown;
    std::optional<TouchPointer> touchDragPointer;
    std::optional<std::array<TouchPointer, 2>> touchZoomAndDrag2Pointers;
    bool dragStarted = false;
    bool drag2Started = false;
    std::optional<double> previousDistanceBetweenTouches;
    std::optional<int> clickPointerIndex;
    std::optional<Vec2> clickPointerStartPosition;
    TimerHandle longPressTimer;
    std::optional<Vec2> longPressStartPosition;
    std::optional<int> longPressPointerIndex;
    std::set<int> keysDown;
    double sensitivity = 1;
    double zoomSensitivity = 1;
    std::map<int, std::shared_ptr<ShapeNode>> indicators;
    std::shared_ptr<ShapeNode> pcLongPressIndicator;
  };
  const State& _state() const { return state_; }
  const Element& element(ElementId id) const { return state_.elements[id]; }

 private:
  // Elements.
  void createElements();
  Element createElement(double size, bool pad);
  void addArrows(Element& pad);
  void setIconColor(const Element& e, const RgbaColor& color);
  void placeElements();
  void releasePad();
  void releaseButton(int n);
  void easePadTilt(const Vec3& target);
  bool isShownElement(ElementId id) const;

  // Routing.
  void listen();
  bool onPointerDown(const PointerInput& e);
  bool onPointerDrag(const PointerInput& e);
  bool onPointerUp(const PointerInput& e);
  bool onPointerCancel(int index);
  void onPointerMove(const PointerInput& e);
  void onPointerWheel(double delta);
  void onKey(int code, bool down);
  void applyKey(int code, bool down);
  void onMenuDidBecomeActive();
  void readSensitivities();

  // Gesture bookkeeping.
  bool setPointerDown(int index);
  bool setPointerUp(int index, const PointerInput* release);
  void setTouchDragPointer(int index, const Vec2& pos);
  void setTouchZoomAndDrag2Pointer(int index, const Vec2& pos);
  void pairDrag(std::size_t member, const Vec2& current);
  void dropClick();
  void startLongPress(int index, const Vec2& pos);
  void longPressFeedback();
  void longPressFire();
  void diffuseLongPress();

  // Indicators.
  std::shared_ptr<ShapeNode> touchIndicator(int index);
  std::shared_ptr<ShapeNode> longPressIndicator();
  void showIndicator(int index, const Vec2& at);
  void hideIndicator(const std::shared_ptr<ShapeNode>& indicator);
  void hideIndicator(int index);
  static void placeIndicator(ShapeNode& indicator, const Vec2& at);

  // Events that controls build, at a screen point.
  std::shared_ptr<PointerInput> event(const Vec2& at, const Vec2& delta, int index) const;
  Vec2 points(const PointerInput& e) const;
  // Calls a hook if it is set, guarded.
  template <class Slot, class... A>
  void call(const Slot& slot, const A&... args);

  World& world_;
  LocalEvent& bus_;
  UIKitInstance& ui_;
  Ease& ease_;
  MenuLink& menu_;
  controls::Config config_;
  State state_;
  std::vector<std::shared_ptr<LocalEventListener>> listeners_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oblar
