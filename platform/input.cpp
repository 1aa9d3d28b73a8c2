/*
 * Turns device input into announcements on a world's bus. Press, drag and release share one path,
 * which works out the move from the position last stored for the index. Mouse moves, wheel steps
 * and keys go out with the values they were given. While a capture is set, keys and releases are
 * handed to it and other pointer events stop, though a cancel is still announced.
 */
#include "platform/input.hpp"

#include "platform/camera.hpp"
#include "platform/platform_events.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"

namespace oblar {

PointerInput::PointerInput(const World& world, const Vec2& normalized, const Vec2& delta, bool down_, int index_)
    : x(normalized.x),
      y(normalized.y),
      dx(delta.x),
      dy(delta.y),
      down(down_),
      index(index_),
      ray(world.mainCamera()->screenRay(normalized, world.screen())) {}

void PointerState::show() {
  if (shown_) return;
  shown_ = true;
  world_.announce(platform_event::PointerShown);
}

void PointerState::hide() {
  if (!shown_) return;
  shown_ = false;
  world_.announce(platform_event::PointerHidden);
}

void Input::pointerEvent(int event, int index, const Vec2& normalized, bool down) {
  // Scaling to points comes before the subtraction: on a screen 800 points wide, a drag from x
  // 0.25 to 0.5 goes from 200 to 400 and carries a dx of 200.
  const Vec2 points{normalized.x * world_.screen().width(), normalized.y * world_.screen().height()};
  if (capture_) {
    if (event == platform_event::PointerUp) capture_->release(points);
    return;
  }
  auto last = lastPosition_.find(index);
  const Vec2 delta = last == lastPosition_.end() ? Vec2() : points - last->second;
  lastPosition_[index] = points;
  world_.announce(event, {Value(std::make_shared<PointerInput>(world_, normalized, delta, down, index))});
}

void Input::pointerDown(int index, const Vec2& normalized) {
  // Dropping any position left from an earlier press makes this press carry a zero move.
  lastPosition_.erase(index);
  pointerEvent(platform_event::PointerDown, index, normalized, true);
}

void Input::pointerDrag(int index, const Vec2& normalized) { pointerEvent(platform_event::PointerDrag, index, normalized, true); }

void Input::pointerUp(int index, const Vec2& normalized) {
  pointerEvent(platform_event::PointerUp, index, normalized, false);
  // Erased only after the event is built, which still needs the old position for the release's
  // move.
  lastPosition_.erase(index);
}

void Input::pointerMove(const Vec2& normalized, const Vec2& delta) {
  if (capture_) return;
  world_.announce(platform_event::PointerMove,
                  {Value(std::make_shared<PointerInput>(world_, normalized, delta, false, pointer_index::MouseLeft))});
}

void Input::pointerWheel(double delta) {
  if (!capture_) world_.announce(platform_event::PointerWheel, {Value(delta)});
}

void Input::pointerCancel(int index) {
  lastPosition_.erase(index);
  world_.announce(platform_event::PointerCancel, {Value(index)});
}

void Input::key(const std::string& chars, int keyCode, int modifiers, bool down) {
  if (capture_) {
    capture_->key(chars, keyCode, modifiers, down);
    return;
  }
  world_.announce(platform_event::KeyboardInput, {Value(chars), Value(keyCode), Value(modifiers), Value(down)},
                  &world_.platform().systemAccess());
}

void Input::showVirtualKeyboard(double height) {
  keyboardHeight_ = height;
  world_.announce(platform_event::VirtualKeyboardShown, {Value(height)});
}

void Input::hideVirtualKeyboard() {
  // Cleared first, so a listener that asks for the height during the announcement finds none.
  keyboardHeight_.reset();
  world_.announce(platform_event::VirtualKeyboardHidden);
}

}  // namespace oblar
