/*
 * Translates SDL events into calls on the world's input, with positions as fractions of the window
 * and Y pointing up. `handle` picks the translator by event type and answers whether a redraw may
 * be needed. The held keys, buttons and fingers are remembered, so that a release is passed on
 * only if its press was, and so that losing the focus can end them all at once.
 */
#include "window/window_input.hpp"

#include <SDL2/SDL_touch.h>

#include <string>
#include <utility>

#include "platform/input.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "platform/world_services.hpp"
#include "window/window_keys.hpp"

namespace oblar::window {

namespace {

int buttonIndex(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return pointer_index::MouseLeft;
    case SDL_BUTTON_RIGHT:
      return pointer_index::MouseRight;
    default:
      // Other buttons give 0, which `mouseButton` drops.
      return 0;
  }
}

}  // namespace

void WindowInput::setWindowSize(int width, int height) {
  width_ = width;
  height_ = height;
  // A zero size is remembered but not passed on: the screen keeps its last usable size, while
  // `normalized` answers the centre.
  if (width > 0 && height > 0) world_.screen().setSize(width, height);
}

Vec2 WindowInput::normalized(double x, double y) const {
  if (captured_ || width_ <= 0 || height_ <= 0) return {0.5, 0.5};
  // In a 1280 by 720 window, (320, 180) becomes (0.25, 0.75).
  return {x / width_, 1 - y / height_};
}

bool WindowInput::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches come as finger events; SDL's mouse copies of them are dropped.
      if (event.button.which == SDL_TOUCH_MOUSEID) return false;
      mouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
      return true;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
      mouseMotion(event.motion);
      return true;
    case SDL_MOUSEWHEEL: {
      const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      // Rolling towards the user is a positive delta (zooming out).
      if (event.wheel.preciseY != 0) world_.input().pointerWheel(-event.wheel.preciseY * flip * kWheelStep);
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      finger(event.tfinger);
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      keyEvent(event.key, event.type == SDL_KEYDOWN);
      return true;
    case SDL_TEXTINPUT:
      // Typed and composed text alike arrives here, as UTF-8.
      if (event.text.text[0] != '\0') world_.input().key(std::string(event.text.text), 0, 0, true);
      return true;
    case SDL_WINDOWEVENT:
      windowEvent(event.window);
      // Any window event counts as a change, even one `windowEvent` ignores, so an exposed window
      // is drawn again.
      return true;
    case SDL_QUIT:
      // Further quit events do not repeat the request.
      if (!quit_) world_.platform().launchService().request(QuitRequest{});
      quit_ = true;
      return true;
    default:
      return false;
  }
}

void WindowInput::mouseButton(const SDL_MouseButtonEvent& e, bool down) {
  const int index = buttonIndex(e.button);
  if (index == 0) return;
  const Vec2 at = normalized(e.x, e.y);
  if (down) {
    buttonsDown_.insert(index);
    world_.input().pointerDown(index, at);
  } else if (buttonsDown_.erase(index)) {
    world_.input().pointerUp(index, at);
  }
}

void WindowInput::mouseMotion(const SDL_MouseMotionEvent& e) {
  const Vec2 at = normalized(e.x, e.y);
  // Points with Y up, as the screen's.
  world_.input().pointerMove(at, Vec2(e.xrel, -e.yrel));
  // A move with buttons held is sent as a move and then as a drag for each of them.
  for (int index : buttonsDown_) world_.input().pointerDrag(index, at);
}

void WindowInput::finger(const SDL_TouchFingerEvent& e) {
  // SDL gives finger positions as fractions of the window already, so only Y is turned over.
  const Vec2 at{e.x, 1 - e.y};
  auto it = touches_.find(e.fingerId);
  if (e.type == SDL_FINGERDOWN) {
    if (it != touches_.end()) return;
    // Takes the lowest free index: if the first of two fingers lifts, the next to land becomes
    // Touch1 again. A finger that found no index stays ignored until it lifts, even if one frees
    // up meanwhile.
    for (int index : {pointer_index::Touch1, pointer_index::Touch2, pointer_index::Touch3}) {
      bool taken = false;
      for (const auto& [finger, held] : touches_) taken = taken || held == index;
      if (taken) continue;
      touches_[e.fingerId] = index;
      world_.input().pointerDown(index, at);
      return;
    }
    return;  // more fingers than the app follows
  }
  if (it == touches_.end()) return;
  if (e.type == SDL_FINGERMOTION) {
    world_.input().pointerDrag(it->second, at);
  } else {
    const int index = it->second;
    // Erased before the call, while `index` keeps the value that the iterator no longer can.
    touches_.erase(it);
    world_.input().pointerUp(index, at);
  }
}

void WindowInput::keyEvent(const SDL_KeyboardEvent& e, bool down) {
  const int code = keyCode(e.keysym.sym);
  if (code == 0) return;
  if (down) {
    // Repeats of a held key leave the set as it is but are still sent on as presses.
    keysDown_.insert(code);
  } else if (!keysDown_.erase(code)) {
    return;  // released after the focus left: already released
  }
  world_.input().key("", code, modifierBits(e.keysym.mod), down);
}

void WindowInput::windowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      setWindowSize(e.data1, e.data2);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      releaseAll();
      break;
    default:
      break;
  }
}

void WindowInput::releaseAll() {
  // Each set is emptied before its releases go out, so a handler that leads back here finds
  // nothing to release twice.
  for (int code : std::exchange(keysDown_, {})) world_.input().key("", code, 0, false);
  for (int index : std::exchange(buttonsDown_, {})) world_.input().pointerCancel(index);
  for (const auto& [finger, index] : std::exchange(touches_, {})) world_.input().pointerCancel(index);
}

}  // namespace oblar::window
