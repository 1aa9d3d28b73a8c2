// The on-screen elements: their tiles, arrows and icons, the pad and the action buttons.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

#include "core/ease.hpp"
#include "platform/device_bridge.hpp"
#include "platform/text_label.hpp"
#include "platform/voxel_shape.hpp"
#include "play/controls.hpp"
#include "play/controls_call.hpp"
#include "ui/uikit.hpp"

namespace oblar {

namespace controls {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;
// In radians, like the arrow rolls in addArrows; 0.4 is about 23 degrees.
constexpr double kTiltAngle = 0.4;
constexpr double kTiltTime = 0.22;
// Labels on a button: scale 5 in the shape's blocks, with a font size that fills about half
// of button 1.
constexpr double kIconLabelScale = 5;
constexpr double kIconFontSize = 1.6;
constexpr double kIconLabelDepth = -50;
}  // namespace

// Takes the angle as _activateDirPad builds it, atan2 plus pi, so a runs from 0 to two pi with
// zero at the left and grows through down, right and up. The first sector whose bound is not below
// a wins, so the bounds must stay in ascending order. Diagonals come back as whole steps such as
// {1, 1}, not unit length; the caller divides by the length.
Vec2 dirPadDirection(double a) {
  struct Sector {
    double bound;
    Vec2 direction;
  };
  static constexpr Sector sectors[] = {
      {DIR_PAD_STEP_1 * kDegree, {-1, 0}}, {DIR_PAD_STEP_2 * kDegree, {-1, -1}}, {DIR_PAD_STEP_3 * kDegree, {0, -1}},
      {DIR_PAD_STEP_4 * kDegree, {1, -1}}, {DIR_PAD_STEP_5 * kDegree, {1, 0}},   {DIR_PAD_STEP_6 * kDegree, {1, 1}},
      {DIR_PAD_STEP_7 * kDegree, {0, 1}},  {DIR_PAD_STEP_8 * kDegree, {-1, 1}},
  };
  for (const auto& s : sectors) {
    if (a <= s.bound) return s.direction;
  }
  // Angles past the last bound close the circle: they belong to the left sector again, the same
  // one that starts at zero.
  return {-1, 0};
}

// The rotation axis lies in the pad's plane at right angles to d. Normalizing first gives
// diagonals the same total tilt as straight directions: up {0, 1} gives (0.4, 0, 0), and {1, 1}
// gives about (0.28, -0.28, 0). A zero d has no direction to normalize, so callers pass a sector
// direction; releasing the pad eases to a plain zero vector instead.
Vec3 dirPadTilt(const Vec2& d) { return Vec3(d.y, -d.x, 0).normalized() * kTiltAngle; }

// Builds an n by n tile one block thick with rounded corners. With n = 5 the 4 corner blocks are
// left out, the frame colour takes the other 12 border blocks plus the 4 inner corners, and the
// fill takes the 5 that remain. Without a fill the middle stays open and just the frame is built.
std::shared_ptr<EditableVoxelShape> makeTile(int n, const RgbaColor& frame, std::optional<RgbaColor> fill) {
  auto shape = EditableVoxelShape::create();
  const int frameEntry = shape->palette().add(frame);
  const int fillEntry = fill ? shape->palette().add(*fill) : 0;
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      const bool border = x == 0 || y == 0 || x == n - 1 || y == n - 1;
      const bool corner = (x == 0 || x == n - 1) && (y == 0 || y == n - 1);
      const bool innerCorner = (x == 1 || x == n - 2) && (y == 1 || y == n - 2);
      if (corner) continue;
      if (border || innerCorner) {
        shape->addBlockWithPaletteIndex(frameEntry, {x, y, 0});
      } else if (fill) {
        shape->addBlockWithPaletteIndex(fillEntry, {x, y, 0});
      }
    }
  }
  return shape;
}

// A base three blocks wide with one block on top, so it points up at roll 0. The pivot is the
// middle of the base's lower edge, the point that addArrows places and rolls about. One colour is
// used throughout, because lighting an arrow changes a single palette entry.
std::shared_ptr<EditableVoxelShape> makeArrow(const RgbaColor& color) {
  auto shape = EditableVoxelShape::create();
  for (BlockCoords c : {BlockCoords{0, 0, 0}, BlockCoords{1, 0, 0}, BlockCoords{2, 0, 0}, BlockCoords{1, 1, 0}}) {
    shape->addBlock(color, c);
  }
  shape->setPivot({1.5, 0, 0});
  return shape;
}

// Makes n upright bars, 4 blocks high with a gap of one block between them: n = 3 puts them at x =
// 0, 2 and 4, 5 blocks wide in total. The pivot is the centre of the size, so placing the icon at
// the middle of a button centres it for each n.
std::shared_ptr<EditableVoxelShape> makeBars(int n, const RgbaColor& color) {
  auto shape = EditableVoxelShape::create();
  for (int bar = 0; bar < n; ++bar) {
    for (int y = 0; y < 4; ++y) shape->addBlock(color, {bar * 2, y, 0});
  }
  const Vec3 size = shape->size();
  shape->setPivot(size * 0.5);
  return shape;
}

// The ease reaches the tilt by field name, so this string must match the one easePadTilt passes to
// set.
std::optional<Value> PadAnim::getField(std::string_view name) const {
  if (name == "dirPadRot") return Value(dirPadRot);
  return std::nullopt;
}

// A wrong name or a value that is not a Vec3 is refused and leaves the tilt as it was.
bool PadAnim::setField(std::string_view name, const Value& value) {
  auto v = value.asVec3();
  if (name != "dirPadRot" || !v) return false;
  dirPadRot = *v;
  return true;
}

}  // namespace controls

namespace {

// Children added after the shape node was made join the shape's layers, unlit.
void adopt(VoxelShape& shape, SceneObject& child, const Vec3& at, const EulerRotation& rotation = {}) {
  // The child must already be owned by a shared_ptr, since shared_from_this is what hands it to
  // the parent.
  child.setLayers(shape.layers());
  child.setUnlit(true);
  child.setLocalPosition(at);
  child.setLocalRotation(rotation);
  shape.addChild(child.shared_from_this());
}

}  // namespace

// The size is cut to a whole number and used as the count of blocks per side, so a layout size of
// 20.7 gives a 20 block tile.
Controls::Element Controls::createElement(double size, bool pad) {
  Element e;
  e.shape = controls::makeTile(static_cast<int>(size), config_.frameColor, config_.fillColor);
  if (pad) e.shape->setDrawFlags(kDrawSkipInnerSeeThroughFaces);
  e.node = ui_.createShape(e.shape, true);
  return e;
}

// Puts the arrows 4 blocks in from the edges, turned from the upward arrow by their roll. The
// order up, down, right, left is a contract with _activateDirPad, which lights arrows[0] to
// arrows[3] by the sign of the direction in that same order.
void Controls::addArrows(Element& pad) {
  const Vec3 size = pad.shape->size();
  const double w = size.x, h = size.y;
  auto arrow = controls::makeArrow(config_.iconOffColor);
  struct Place {
    Vec3 at;
    double roll;
  } places[] = {
      {{w / 2, h - 4, -1}, 0},               // up
      {{w / 2, 4, -1}, std::numbers::pi},    // down
      {{w - 4, h / 2, -1}, 1.5 * std::numbers::pi},  // right
      {{4, h / 2, -1}, 0.5 * std::numbers::pi},      // left
  };
  for (std::size_t i = 0; i < 4; ++i) {
    pad.arrows[i] = arrow->readOnlyCopy();
    adopt(*pad.shape, *pad.arrows[i], places[i].at, EulerRotation(0, 0, places[i].roll));
  }
}

void Controls::createElements() {
  // The pad's node stands for the whole set: once it exists nothing is built again, so callers
  // such as setButtonIcon can call this freely.
  if (state_.elements[DirPad].node) return;
  const auto& layout = config_.layout;
  state_.elements[DirPad] = createElement(layout.dirpad.size, true);
  addArrows(state_.elements[DirPad]);
  const controls::LayoutEntry* buttons[] = {&layout.action1, &layout.action2, &layout.action3};
  // The loop number is also the index in state_.elements and the number of bars on the button, so
  // button 2 shows two bars.
  for (int n = 1; n <= 3; ++n) {
    Element& e = state_.elements[n];
    e = createElement(buttons[n - 1]->size, false);
    auto bars = controls::makeBars(n, config_.iconOffColor);
    const Vec3 size = e.shape->size();
    adopt(*e.shape, *bars, {size.x / 2, size.y / 2, 0});
    e.icon = bars;
  }
}

bool Controls::isShownElement(ElementId id) const {
  const auto& node = state_.elements[id].node;
  return node && !node->isRemoved() && node->isVisible();
}

// The icon may be a text label or a bar shape, and each takes its colour differently. An element
// whose icon was cleared has a null pointer; both casts then give null and nothing happens.
void Controls::setIconColor(const Element& e, const RgbaColor& color) {
  if (auto* label = dynamic_cast<TextLabel*>(e.icon.get())) {
    label->setColor(color);
  } else if (auto* shape = dynamic_cast<VoxelShape*>(e.icon.get())) {
    shape->palette().setColor(1, color);
  }
}

// Replaces whatever sits on an element with a text label. The name is matched without regard to
// case, and an unknown one is ignored. A value that is not text still clears the element and
// leaves it blank.
void Controls::setButtonIcon(std::string_view name, const Value& icon) {
  std::string lower(name);
  // tolower takes an int that must fit an unsigned char, so the lambda's parameter type keeps
  // negative chars out.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  static constexpr std::pair<std::string_view, ElementId> names[] = {
      {"dirpad", DirPad}, {"action1", Action1}, {"action2", Action2}, {"action3", Action3}};
  auto found = std::find_if(std::begin(names), std::end(names), [&](const auto& n) { return n.first == lower; });
  if (found == std::end(names)) return;
  createElements();
  Element& e = state_.elements[found->second];
  // The list is copied because removing children changes the shape's own list during the loop.
  const auto children = e.shape->children();
  for (const auto& child : children) e.shape->removeChild(child);
  // Emptied arrow slots are what releasePad and _activateDirPad test before recolouring, so a pad
  // with a text icon skips its arrows.
  e.arrows = {};
  e.icon.reset();
  const std::string* text = icon.asText();
  if (!text) return;
  auto label = TextLabel::create(world_.text(), *text);
  label->setColor(config_.iconOffColor);
  label->setBackgroundColor(RgbaColor::transparent());
  label->setFontSize(controls::kIconFontSize);
  label->setPadding(0);
  label->setMaxDistance(uikit::UI_FAR * 2);  // drawn wherever the UI camera sees it
  label->setLocalScale({controls::kIconLabelScale, controls::kIconLabelScale, controls::kIconLabelScale});
  const Vec3 size = e.shape->size();
  adopt(*e.shape, *label, {size.x / 2, size.y / 2, controls::kIconLabelDepth});
  e.icon = label;
}

// Eases the stored tilt rather than the node: the ease writes dirPadRot and onUpdate copies it to
// the pad's pivot. The earlier ease is cancelled first, or two would write the same field. The
// weak pointers keep the callback from holding the pivot or the animation state alive.
void Controls::easePadTilt(const Vec3& target) {
  const Element& pad = state_.elements[DirPad];
  ease_.cancel(*state_.anim);
  std::weak_ptr<SceneObject> pivot = pad.node->pivot();
  std::weak_ptr<controls::PadAnim> anim = state_.anim;
  EaseConfig config;
  config.onUpdate = [pivot, anim](FieldAccess&) {
    auto p = pivot.lock();
    auto a = anim.lock();
    if (p && a) p->setLocalRotation(EulerRotation(a->dirPadRot.x, a->dirPadRot.y, a->dirPadRot.z));
  };
  ease_.outBack(state_.anim, controls::kTiltTime, config)->set("dirPadRot", Value(target));
}

// Does nothing unless a pointer holds the pad. The holder is cleared before the hook runs, so code
// called from the hook sees a free pad. The game gets a zero direction, then the tilt eases back
// and the arrows go dark.
void Controls::releasePad() {
  auto& holder = state_.inputPointers[DirPad];
  if (!holder) return;
  holder.reset();
  call(world_.hooks().onDirPad, 0.0, 0.0);
  const Element& pad = state_.elements[DirPad];
  if (pad.node && !pad.node->isRemoved()) easePadTilt({});
  for (const auto& arrow : pad.arrows) {
    if (arrow) arrow->palette().setColor(1, config_.iconOffColor);
  }
  state_.dirpadInput = Vec2();
  state_.dirpadPreviousInput.reset();
}

// Returns true when the pad took the event. A press needs a free pad; a drag or release must come
// from the pointer that holds it. Just the press is tested against the reach, so a finger may
// slide off the pad and keep steering until it lifts.
bool Controls::_activateDirPad(double x, double y, int index, controls::PadEvent kind) {
  using controls::PadEvent;
  if (!_isActive() || !isShownElement(DirPad)) return false;
  auto& holder = state_.inputPointers[DirPad];
  if (kind == PadEvent::Down ? holder.has_value() : holder != index) return false;
  if (kind == PadEvent::Up) {
    releasePad();
    return true;
  }
  const Element& pad = state_.elements[DirPad];
  const Vec3 pos = pad.node->pos();
  const double h = pad.node->Width() / 2;
  const Vec2 c(pos.x + h, pos.y + pad.node->Height() / 2);
  // For a square pad 100 wide, h is 50 and the reach about 70.7.
  const double reach = Vec2(h, h).length();  // the circle through the corners
  const double deadZone = controls::DIR_PAD_MIN_RADIUS * reach;
  const double d = (Vec2(x, y) - c).length();
  if (kind == PadEvent::Down) {
    if (!(d < reach)) return false;
    holder = index;
  }
  // Near the centre the angle is too unsteady to use. A press there still holds the pad, and a
  // drag back into this zone leaves the last direction in force.
  if (d <= deadZone) return true;
  const Vec2 raw = controls::dirPadDirection(std::atan2(y - c.y, x - c.x) + std::numbers::pi);
  // Scaled to length one, so {-1, -1} is reported as about (-0.71, -0.71) and diagonals are no
  // stronger than straight directions.
  const Vec2 dir = raw / raw.length();
  state_.dirpadInput = dir;
  call(world_.hooks().onDirPad, dir.x, dir.y);
  easePadTilt(controls::dirPadTilt(raw));
  // The hook and the tilt run for each drag outside the dead zone, but the haptic tick and the
  // arrow colours wait for a new direction. After a press in the dead zone the previous input is
  // empty, so the first direction counts as new.
  const bool changed = kind == PadEvent::Down || state_.dirpadPreviousInput != dir;
  if (!changed) return true;
  world_.platform().deviceBridge().hapticFeedback();
  auto light = [this](const std::shared_ptr<VoxelShape>& arrow, bool on) {
    if (arrow) arrow->palette().setColor(1, on ? config_.iconOnColor : config_.iconOffColor);
  };
  // A diagonal lights two arrows, one for each axis.
  light(pad.arrows[0], dir.y > 0);
  light(pad.arrows[1], dir.y < 0);
  light(pad.arrows[2], dir.x > 0);
  light(pad.arrows[3], dir.x < 0);
  state_.dirpadPreviousInput = dir;
  return true;
}

// Frees the button before its release hook runs and does nothing if it was not held, so one press
// gives one release hook.
void Controls::releaseButton(int n) {
  auto& holder = state_.inputPointers[n];
  if (!holder) return;
  holder.reset();
  const Element& e = state_.elements[n];
  if (e.node && !e.node->isRemoved()) e.node->pivot()->setLocalScale(Vec3::one());
  setIconColor(e, config_.iconOffColor);
  auto& hooks = world_.hooks();
  if (n == 1) call(hooks.onAction1Release);
  if (n == 2) call(hooks.onAction2Release);
  if (n == 3) call(hooks.onAction3Release);
}

// A press must land inside the button's box, edges included, and the button must be free. A
// release is matched by pointer index alone, so a finger that slid off still releases it, and
// onPointerCancel can pass 0, 0 as the position.
bool Controls::_activateActionBtn(int n, double x, double y, int index, controls::PadEvent kind) {
  using controls::PadEvent;
  if (n < 1 || n > 3 || !_isActive() || !isShownElement(static_cast<ElementId>(n))) return false;
  auto& holder = state_.inputPointers[n];
  if (kind == PadEvent::Up) {
    if (holder != index) return false;
    releaseButton(n);
    return true;
  }
  // Drags are not taken, and neither is a second finger on a held button.
  if (kind != PadEvent::Down || holder) return false;
  const Element& e = state_.elements[n];
  const Vec3 pos = e.node->pos();
  if (x < pos.x || x > pos.x + e.node->Width() || y < pos.y || y > pos.y + e.node->Height()) return false;
  holder = index;
  const double s = config_.pressScale;
  e.node->pivot()->setLocalScale({s, s, s});
  setIconColor(e, config_.iconOnColor);
  world_.platform().deviceBridge().hapticFeedback();
  auto& hooks = world_.hooks();
  if (n == 1) call(hooks.onAction1);
  if (n == 2) call(hooks.onAction2);
  if (n == 3) call(hooks.onAction3);
  return true;
}

// Offers the event to the pad first, then to the buttons in order, and stops at the first that
// takes it. Where the pad's circle covers part of a button, the pad wins if it is free.
bool Controls::_activate(double x, double y, int index, controls::PadEvent kind) {
  if (!_isActive()) return false;
  if (_activateDirPad(x, y, index, kind)) return true;
  for (int n = 1; n <= 3; ++n) {
    if (_activateActionBtn(n, x, y, index, kind)) return true;
  }
  return false;
}

}  // namespace oblar
