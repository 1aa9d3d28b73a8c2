// Pointer routing: presses, drags, releases and cancels, with click, long press, the two-finger
// secondary drag and zoom; mouse moves and the wheel; the touch and long-press indicators.
#include <cmath>

#include "core/ease.hpp"
#include "platform/device_bridge.hpp"
#include "platform/input.hpp"
#include "platform/screen.hpp"
#include "play/controls.hpp"
#include "play/controls_call.hpp"
#include "ui/uikit.hpp"

namespace oblar {

namespace {

using controls::PadEvent;
namespace c = controls;

// Squared length, compared with limits that are squared too, which saves the square root.
double sqr(const Vec2& v) { return v.x * v.x + v.y * v.y; }
bool isTouch(int index) { return index >= c::POINTER_INDEX_TOUCH_1 && index <= c::POINTER_INDEX_TOUCH_3; }
// A range test: it relies on the touch and mouse indices being numbered in one run from the first
// touch to the right mouse button.
bool isKnown(int index) { return index >= c::POINTER_INDEX_TOUCH_1 && index <= c::POINTER_INDEX_MOUSE_RIGHT; }
void setScale(SceneObject& o, double s) { o.setLocalScale({s, s, s}); }

}  // namespace

// Events carry positions as fractions of the screen, while the elements are hit-tested in points:
// x = 0.5 on a screen 800 wide becomes 400.
Vec2 Controls::points(const PointerInput& e) const {
  return {e.x * world_.screen().width(), e.y * world_.screen().height()};
}

// The reverse of points: takes a position in points and stores it as a fraction again. The delta
// goes through unscaled.
std::shared_ptr<PointerInput> Controls::event(const Vec2& at, const Vec2& delta, int index) const {
  const Vec2 size = world_.screen().size();
  return std::make_shared<PointerInput>(world_, Vec2(at.x / size.x, at.y / size.y), delta, true, index);
}

// Press.

bool Controls::setPointerDown(int index) {
  // A second press of an index that is still down is refused, which also stops onPointerDown. A
  // fresh press ends a long press in progress, so a second finger calls off the first one's.
  if (state_.pointersDown.count(index)) return false;
  diffuseLongPress();
  state_.pointersDown.insert(index);
  return true;
}

// Makes this finger the primary one. Clearing dragStarted lets its first movement send the begin
// hook.
void Controls::setTouchDragPointer(int index, const Vec2& pos) {
  state_.touchDragPointer = TouchPointer{index, pos};
  state_.dragStarted = false;
}

// Needs touchDragPointer to be set. The first finger moves from the single drag into slot 0 of the
// pair and the new one takes slot 1; their distance now is the base for the first zoom step.
// dragStarted is left alone, so a drag already begun carries on for the finger that remains,
// without a second begin.
void Controls::setTouchZoomAndDrag2Pointer(int index, const Vec2& pos) {
  const TouchPointer first = *state_.touchDragPointer;
  state_.touchZoomAndDrag2Pointers = std::array<TouchPointer, 2>{first, TouchPointer{index, pos}};
  state_.previousDistanceBetweenTouches = (pos - first.pos).length();
  state_.touchDragPointer.reset();
  state_.drag2Started = false;
}

// Returns true when an action hook or an on-screen element took the press, and false when it stays
// open to others, even if pointer hooks ran. With a mouse and a hidden pointer, the left button
// acts as action 2 and the right as action 3.
bool Controls::onPointerDown(const PointerInput& e) {
  if (!_isActive() || !isKnown(e.index) || !setPointerDown(e.index)) return false;
  auto& hooks = world_.hooks();
  const Vec2 p = points(e);
  const bool shown = world_.pointer().isShown();
  if (!state_.isMobile) {
    if (!shown) {
      if (e.index == c::POINTER_INDEX_MOUSE_LEFT && hooks.onAction2) return call(hooks.onAction2), true;
      if (e.index == c::POINTER_INDEX_MOUSE_RIGHT && hooks.onAction3) return call(hooks.onAction3), true;
      return false;
    }
    // The right button is already noted in pointersDown, which is what its alternate drag needs.
    if (e.index != c::POINTER_INDEX_MOUSE_LEFT) return false;
    call(hooks.onPointerDown, e);
    if (!_isActive()) return false;  // the hook turned controls off
    // A click candidate is noted just when there is a hook to receive it. It lasts until the
    // pointer moves too far, a long press fires or the pointer is released.
    if (hooks.onPointerClick) {
      state_.clickPointerIndex = e.index;
      state_.clickPointerStartPosition = p;
    }
    if (hooks.onPointerLongPress) startLongPress(e.index, p);
    return false;
  }
  showIndicator(e.index, p);
  // The elements come first, so a finger that holds the pad or a button does not become a drag
  // pointer.
  if (_activate(p.x, p.y, e.index, PadEvent::Down)) return true;
  if (!shown || !isTouch(e.index)) return false;
  // The first free finger drags and the second turns the drag into a pair. While a pair exists, a
  // further finger matches neither branch.
  if (!state_.touchDragPointer && !state_.touchZoomAndDrag2Pointers) {
    setTouchDragPointer(e.index, p);
    call(hooks.onPointerDown, e);
    if (!_isActive()) return false;  // the hook turned controls off
    if (hooks.onPointerClick) {
      state_.clickPointerIndex = e.index;
      state_.clickPointerStartPosition = p;
    }
    if (hooks.onPointerLongPress) startLongPress(e.index, p);
  } else if (state_.touchDragPointer) {
    setTouchZoomAndDrag2Pointer(e.index, p);
  }
  return false;
}

// Drag.

void Controls::dropClick() {
  state_.clickPointerIndex.reset();
  state_.clickPointerStartPosition.reset();
}

// Ignores pointers that were not pressed. Only the pad makes this return true; drags passed to the
// pointer hooks return false.
bool Controls::onPointerDrag(const PointerInput& e) {
  if (!_isActive() || !state_.pointersDown.count(e.index)) return false;
  auto& hooks = world_.hooks();
  const Vec2 p = points(e);
  const Vec2 delta(e.dx, e.dy);
  const bool shown = world_.pointer().isShown();
  // Movement is measured from the start, not from the last event, so slow drift adds up. The long
  // press and the click have separate limits and can end at different moments.
  auto measureGesture = [&] {
    if (state_.longPressStartPosition && sqr(p - *state_.longPressStartPosition) > c::LONG_PRESS_MOVE_SQR_EPSILON) {
      diffuseLongPress();
    }
    // A candidate whose start was forgotten cannot be measured: it is dropped.
    if (state_.clickPointerIndex &&
        (!state_.clickPointerStartPosition || sqr(p - *state_.clickPointerStartPosition) > c::CLICK_MOVE_SQR_EPSILON)) {
      dropClick();
    }
  };
  if (shown && !state_.isMobile) {
    if (e.index == c::POINTER_INDEX_MOUSE_LEFT) {
      measureGesture();
      if (!state_.dragStarted) {
        state_.dragStarted = true;
        call(hooks.onPointerDragBegin, *event(p, delta, c::POINTER_INDEX_MOUSE_LEFT));
        // The begin hook may turn the controls off, and the drag hook must not follow in that
        // case.
        if (!_isActive()) return false;
      }
      call(hooks.onPointerDrag, e);
    } else if (e.index == c::POINTER_INDEX_MOUSE_RIGHT) {
      measureGesture();
      if (!state_.drag2Started) {
        state_.drag2Started = true;
        call(hooks.onPointerAltDragBegin, *event(p, delta, c::POINTER_INDEX_MOUSE_RIGHT));
        if (!_isActive()) return false;
      }
      call(hooks.onPointerAltDrag, e);
    }
    return false;
  }
  if (state_.isMobile) {
    if (auto it = state_.indicators.find(e.index); it != state_.indicators.end()) placeIndicator(*it->second, p);
    if (_activateDirPad(p.x, p.y, e.index, PadEvent::Drag)) return true;
  }
  // With the pointer hidden, a drag the pad did not take turns the view through the analog hook.
  // That includes the finger holding an action button, since buttons take no drags.
  if (!shown) {
    call(hooks.onAnalogPad, e.dx * state_.sensitivity, e.dy * state_.sensitivity);
    return false;
  }
  if (state_.touchDragPointer && state_.touchDragPointer->index == e.index) {
    if (!state_.dragStarted) {
      state_.dragStarted = true;
      // The begin event reports where the finger went down and the whole way since: from (100,
      // 100) to (106, 100) it gives position (100, 100) and delta (6, 0).
      const Vec2 from = state_.touchDragPointer->pos;
      call(hooks.onPointerDragBegin, *event(from, p - from, e.index));
      if (!_isActive()) return false;
    }
    measureGesture();
    // Tested again because the begin hook may have changed the drag pointer.
    if (state_.touchDragPointer && state_.touchDragPointer->index == e.index) state_.touchDragPointer->pos = p;
    call(hooks.onPointerDrag, e);
  } else if (auto& pair = state_.touchZoomAndDrag2Pointers) {
    for (std::size_t m = 0; m < 2; ++m) {
      if ((*pair)[m].index == e.index) return pairDrag(m, p), false;
    }
  }
  return false;
}

// Moves one finger of the pair and reports the shift of the midpoint. With the other finger at (0,
// 0) and this one going from (100, 0) to (120, 0), the midpoint goes from 50 to 60, so the move is
// (10, 0), half the finger's own. The results are worked out before the first hook runs, since a
// hook may change the pair that the reference points to.
void Controls::pairDrag(std::size_t member, const Vec2& current) {
  auto& hooks = world_.hooks();
  auto& pair = *state_.touchZoomAndDrag2Pointers;
  const Vec2 previous = pair[member].pos;
  const Vec2 other = pair[1 - member].pos;
  pair[member].pos = current;
  const Vec2 after = (current + other) / 2;
  const Vec2 move = after - (previous + other) / 2;
  const bool begin = !state_.drag2Started;
  state_.drag2Started = true;
  std::optional<double> zoom;
  if (hooks.onPointerZoom) {
    const double d = (current - other).length();
    const double p = state_.previousDistanceBetweenTouches.value_or(d);
    // Half the distance over the tangent acts as a camera distance, and the zoom is the old one
    // minus the new. Spreading the fingers from 100 to 120 gives (50 - 60) / TAN_TOUCH_ZOOM_ANGLE,
    // times the sensitivity.
    zoom = ((p / 2) / c::TAN_TOUCH_ZOOM_ANGLE - (d / 2) / c::TAN_TOUCH_ZOOM_ANGLE) * state_.zoomSensitivity;
    state_.previousDistanceBetweenTouches = d;
  }
  if (begin) call(hooks.onPointerAltDragBegin, *event(after, move, c::POINTER_INDEX_TOUCH));
  call(hooks.onPointerAltDrag, *event(after, move, c::POINTER_INDEX_TOUCH));
  if (zoom) call(hooks.onPointerZoom, *zoom);
}

// Release and cancel.

bool Controls::setPointerUp(int index, const PointerInput* release) {
  // An index that was not down is refused, so a stray release has no effect. Both a release and a
  // cancel pass through here; release is null for a cancel, and the drag end hook gets it as it
  // is.
  if (!state_.pointersDown.erase(index)) return false;
  diffuseLongPress();
  auto& hooks = world_.hooks();
  const bool shown = world_.pointer().isShown();
  // When one finger of the pair lifts, the other becomes the drag pointer again at its last
  // position.
  if (auto pair = std::exchange(state_.touchZoomAndDrag2Pointers, std::nullopt)) {
    state_.touchDragPointer = index == (*pair)[0].index ? (*pair)[1] : (*pair)[0];
    // The flag is cleared before the hook and tested by its old value, so an end follows a drag
    // that had begun and is not sent twice. While the pointer is hidden the flag is cleared
    // without a hook.
    if (std::exchange(state_.drag2Started, false) && shown) call(hooks.onPointerAltDragEnd, c::POINTER_INDEX_TOUCH);
  }
  if (state_.touchDragPointer && state_.touchDragPointer->index == index) {
    state_.touchDragPointer.reset();
    if (std::exchange(state_.dragStarted, false) && shown) call(hooks.onPointerDragEnd, release);
  }
  if (!state_.isMobile && index == c::POINTER_INDEX_MOUSE_LEFT) {
    if (std::exchange(state_.dragStarted, false) && shown) call(hooks.onPointerDragEnd, release);
  }
  if (!state_.isMobile && index == c::POINTER_INDEX_MOUSE_RIGHT) {
    if (std::exchange(state_.drag2Started, false) && shown) call(hooks.onPointerAltDragEnd, c::POINTER_INDEX_MOUSE);
  }
  return true;
}

bool Controls::onPointerUp(const PointerInput& e) {
  if (!_isActive()) return false;
  // Must be read before setPointerUp, which clears the drag pointer. A finger of a pair is not
  // primary, so lifting it gives neither a click nor onPointerUp.
  const bool wasPrimary = state_.touchDragPointer && state_.touchDragPointer->index == e.index;
  if (!setPointerUp(e.index, &e)) return false;
  auto& hooks = world_.hooks();
  const Vec2 p = points(e);
  const bool shown = world_.pointer().isShown();
  auto click = [&] {
    // A candidate that moved too far or became a long press is gone by now, and then no click is
    // sent.
    if (state_.clickPointerIndex != e.index) return;
    dropClick();
    call(hooks.onPointerClick, e);
  };
  if (!state_.isMobile) {
    if (shown) {
      click();
      if (e.index == c::POINTER_INDEX_MOUSE_LEFT) call(hooks.onPointerUp, e);
      return false;
    }
    if (e.index == c::POINTER_INDEX_MOUSE_LEFT && hooks.onAction2Release) return call(hooks.onAction2Release), true;
    if (e.index == c::POINTER_INDEX_MOUSE_RIGHT && hooks.onAction3Release) return call(hooks.onAction3Release), true;
    return false;
  }
  hideIndicator(e.index);
  // The primary finger holds no element, as onPointerDown offers presses to the elements first.
  // Other fingers go on to _activate, which releases what they hold.
  if (shown && wasPrimary) {
    click();
    call(hooks.onPointerUp, e);
    return false;
  }
  return _activate(p.x, p.y, e.index, PadEvent::Up);
}

bool Controls::onPointerCancel(int index) {
  // setPointerUp runs inside this test, so drags and long presses end for the mouse as well,
  // before the mobile check. No click or onPointerUp follows a cancel.
  if (!_isActive() || !setPointerUp(index, nullptr) || !state_.isMobile) return false;
  hideIndicator(index);
  // The pad and a held button let go of a cancelled holder.
  return _activate(0, 0, index, PadEvent::Up);
}

// Move and wheel.

void Controls::onPointerMove(const PointerInput& e) {
  // A bare move matters just while the pointer is hidden and steers the view; the wheel below
  // works the other way round and needs a visible pointer.
  if (!_isActive() || world_.pointer().isShown()) return;
  call(world_.hooks().onAnalogPad, e.dx * state_.sensitivity, e.dy * state_.sensitivity);
}

void Controls::onPointerWheel(double delta) {
  if (!_isActive() || !world_.pointer().isShown()) return;
  call(world_.hooks().onPointerZoom, delta * state_.zoomSensitivity);
}

// Long press.

void Controls::startLongPress(int index, const Vec2& pos) {
  // A long press runs in two stages: LONG_PRESS_DELAY_1 passes with nothing shown, then
  // longPressFeedback animates for LONG_PRESS_DELAY_2 before longPressFire. The hook is thus
  // called after the sum of both delays.
  state_.longPressStartPosition = pos;
  state_.longPressPointerIndex = index;
  // The timer's callback captures this, so the weak token tells it whether the Controls object
  // still exists.
  std::weak_ptr<int> alive = alive_;
  state_.longPressTimer = world_.timers().after(c::LONG_PRESS_DELAY_1, [this, alive] {
    if (!alive.expired()) longPressFeedback();
  });
}

// On mobile the finger's own indicator jumps to a larger scale and eases back; with a mouse a
// separate frame appears at the start point and shrinks away. The ease lasts as long as the second
// timer, so the animation ends as the press fires.
void Controls::longPressFeedback() {
  if (!_isActive()) return diffuseLongPress();
  const Vec2 start = state_.longPressStartPosition.value_or(Vec2());
  if (state_.isMobile) {
    if (auto it = state_.indicators.find(state_.longPressPointerIndex.value_or(0)); it != state_.indicators.end()) {
      const auto& pivot = it->second->pivot();
      setScale(*pivot, c::TOUCH_INDICATOR_LONG_PRESS_SCALE);
      ease_.inBack(pivot, c::LONG_PRESS_DELAY_2)->set("LocalScale", Value(Vec3::one() * c::TOUCH_INDICATOR_SCALE));
    }
  } else {
    auto indicator = longPressIndicator();
    placeIndicator(*indicator, start);
    indicator->show();
    setScale(*indicator->pivot(), 1.0);
    ease_.inBack(indicator->pivot(), c::LONG_PRESS_DELAY_2)->set("LocalScale", Value(Vec3::one() * c::SCALE_ZERO));
  }
  std::weak_ptr<int> alive = alive_;
  state_.longPressTimer = world_.timers().after(c::LONG_PRESS_DELAY_2, [this, alive] {
    if (!alive.expired()) longPressFire();
  });
}

// The start point is copied and the long press state cleared before the hook runs, so the hook
// meets no long press in progress.
void Controls::longPressFire() {
  if (!_isActive()) return diffuseLongPress();
  auto& hooks = world_.hooks();
  const Vec2 start = state_.longPressStartPosition.value_or(Vec2());
  state_.longPressTimer = {};
  state_.longPressStartPosition.reset();
  state_.longPressPointerIndex.reset();
  if (!state_.isMobile) {
    if (state_.pcLongPressIndicator) hideIndicator(state_.pcLongPressIndicator);
    if (!hooks.onPointerLongPress) return;
    // Without this the release after a long press would count as a click too.
    dropClick();
    world_.platform().deviceBridge().hapticFeedback();
    call(hooks.onPointerLongPress, *event(start, {}, c::POINTER_INDEX_MOUSE_LEFT));
    return;
  }
  if (!state_.touchDragPointer || !hooks.onPointerLongPress) return;
  dropClick();
  world_.platform().deviceBridge().hapticFeedback();
  const TouchPointer pointer = *state_.touchDragPointer;
  // On touch the press is reported at the drag pointer's latest position, not at the start,
  // because small moves are allowed meanwhile.
  call(hooks.onPointerLongPress, *event(pointer.pos, {}, pointer.index));
}

// Ends a long press at whichever stage it is: the timer is cancelled and the feedback undone. It
// also runs with nothing pending, as on each accepted press, and then finds no index to restore.
void Controls::diffuseLongPress() {
  state_.longPressTimer.cancel();
  state_.longPressTimer = {};
  state_.longPressStartPosition.reset();
  const auto index = std::exchange(state_.longPressPointerIndex, std::nullopt);
  // The feedback that was running stops with its long press.
  if (state_.pcLongPressIndicator && state_.pcLongPressIndicator->isVisible()) {
    hideIndicator(state_.pcLongPressIndicator);
  }
  if (!index) return;
  if (auto it = state_.indicators.find(*index); it != state_.indicators.end()) {
    // The ease must stop before the scale is set, or its next step would overwrite it.
    ease_.cancel(*it->second->pivot());
    setScale(*it->second->pivot(), c::TOUCH_INDICATOR_SCALE);
  }
}

// Indicators.

std::shared_ptr<ShapeNode> Controls::touchIndicator(int index) {
  // The reference points into the map, so filling it below stores the indicator for later presses
  // of the same index.
  auto& indicator = state_.indicators[index];
  if (indicator) return indicator;
  RgbaColor frame = config_.frameColor, fill = config_.fillColor;
  frame.a = fill.a = 200;
  const int side = static_cast<int>(config_.layout.indicator.size);
  indicator = ui_.createShape(c::makeTile(side, frame, fill), true);
  setScale(*indicator->pivot(), c::TOUCH_INDICATOR_SCALE);
  indicator->hide();
  return indicator;
}

// Built on first use and kept. It has no fill, so what lies under the mouse stays visible inside
// the frame.
std::shared_ptr<ShapeNode> Controls::longPressIndicator() {
  if (state_.pcLongPressIndicator) return state_.pcLongPressIndicator;
  RgbaColor frame = config_.frameColor;
  frame.a = 200;
  const int side = static_cast<int>(config_.layout.indicator.size);
  state_.pcLongPressIndicator = ui_.createShape(c::makeTile(side, frame, std::nullopt), true);
  setScale(*state_.pcLongPressIndicator->pivot(), c::TOUCH_INDICATOR_SCALE);
  state_.pcLongPressIndicator->hide();
  return state_.pcLongPressIndicator;
}

// A node's position is its lower corner, so half the size is taken off: an indicator 40 wide
// centred on x = 100 is placed at 80.
void Controls::placeIndicator(ShapeNode& indicator, const Vec2& at) {
  indicator.setPos(at - Vec2(indicator.Width(), indicator.Height()) / 2);
}

void Controls::showIndicator(int index, const Vec2& at) {
  auto indicator = touchIndicator(index);
  placeIndicator(*indicator, at);
  indicator->show();
}

// Puts the scale back as well, since a long press may have left it in mid-ease and the same node
// is shown again later.
void Controls::hideIndicator(const std::shared_ptr<ShapeNode>& indicator) {
  if (!indicator || indicator->isRemoved()) return;
  ease_.cancel(*indicator->pivot());
  setScale(*indicator->pivot(), c::TOUCH_INDICATOR_SCALE);
  indicator->hide();
}

// Looks the index up without creating an entry, unlike touchIndicator.
void Controls::hideIndicator(int index) {
  if (auto it = state_.indicators.find(index); it != state_.indicators.end()) hideIndicator(it->second);
}

}  // namespace oblar
