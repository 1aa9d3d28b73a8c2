// Turns SDL's events into the world's input: the pointer (mouse buttons, touches, the wheel),
// keys with the app's codes and modifier bits, typed text, the window's size and its focus.
#pragma once

#include <SDL2/SDL_events.h>

#include <map>
#include <set>

#include "platform/values.hpp"

namespace oblar {
class World;
}

namespace oblar::window {

class WindowInput {
 public:
  // A wheel notch moves this many points.
  static constexpr double kWheelStep = 10;

  explicit WindowInput(World& world) : world_(world) {}

  // The window's size in points; the screen takes it (`ScreenDidResize` when it changed).
  void setWindowSize(int width, int height);
  // While the pointer is hidden the mouse is captured: its presses and moves stand at the
  // screen's centre and moves carry the mouse's relative motion.
  void setPointerCaptured(bool captured) { captured_ = captured; }

  // Delivers one event; true when it may change what the screen shows.
  bool handle(const SDL_Event& event);
  // Releases every held key, button and touch (the window lost the focus).
  void releaseAll();
  bool quitRequested() const { return quit_; }

 private:
  void mouseButton(const SDL_MouseButtonEvent& e, bool down);
  void mouseMotion(const SDL_MouseMotionEvent& e);
  void finger(const SDL_TouchFingerEvent& e);
  void keyEvent(const SDL_KeyboardEvent& e, bool down);
  void windowEvent(const SDL_WindowEvent& e);
  Vec2 normalized(double x, double y) const;

  World& world_;
  double width_ = 0;
  double height_ = 0;
  bool captured_ = false;
  bool quit_ = false;
  std::set<int> keysDown_;
  std::set<int> buttonsDown_;              // pointer indexes of the held mouse buttons
  std::map<SDL_FingerID, int> touches_;  // finger -> pointer index 1..3
};

}  // namespace oblar::window
