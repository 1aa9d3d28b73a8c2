// Pointer events, the pointer's shown state, and the injection of device input into a world:
// pointer, keyboard and virtual keyboard events go out on the bus as the platform sends them.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/ray.hpp"
#include "platform/value.hpp"

namespace oblar {

class World;

// Pointer indexes the platform uses.
namespace pointer_index {
constexpr int Touch1 = 1, Touch2 = 2, Touch3 = 3, MouseLeft = 4, MouseRight = 5, MouseWheel = 6;
}

// One pointer event: the position in fractions of the screen (0..1 from the bottom left), the
// move since the last event in points, whether the pointer is down, its index, and the ray
// from the main camera through the position.
class PointerInput final : public Object {
 public:
  // An event at `normalized` whose ray comes from the world's main camera.
  PointerInput(const World& world, const Vec2& normalized, const Vec2& delta, bool down, int index);
  std::string_view typeName() const override { return "PointerEvent"; }

  double x = 0;
  double y = 0;
  double dx = 0;
  double dy = 0;
  bool down = false;
  int index = 0;
  SceneRay ray;
};

// Whether the pointer is shown; a change is announced (`PointerShown`, `PointerHidden`).
class PointerState {
 public:
  explicit PointerState(World& world) : world_(world) {}
  bool isShown() const { return shown_; }
  void show();
  void hide();

 private:
  World& world_;
  bool shown_ = true;
};

// A platform screen that takes the keys and the pointer while it is open (the login
// screen): nothing reaches the world's listeners meanwhile.
class InputCapture {
 public:
  virtual ~InputCapture() = default;
  virtual void key(const std::string& chars, int keyCode, int modifiers, bool down) = 0;
  // A release at a point of the screen, in points from the bottom left.
  virtual void release(const Vec2& point) = 0;
};

class Input {
 public:
  explicit Input(World& world) : world_(world) {}

  // Positions are fractions of the screen. The down, drag and up events of an index carry its
  // move since its previous event in points; move and wheel carry what they are given (a
  // move is the mouse's, index 4).
  void pointerDown(int index, const Vec2& normalized);
  void pointerDrag(int index, const Vec2& normalized);
  void pointerUp(int index, const Vec2& normalized);
  void pointerMove(const Vec2& normalized, const Vec2& delta);
  void pointerWheel(double delta);
  // A pointer that left the screen without a release.
  void pointerCancel(int index);

  // `KeyboardInput` (chars, key code, modifier bits, down), sent with the privileged interface.
  void key(const std::string& chars, int keyCode, int modifiers, bool down);
  void showVirtualKeyboard(double height);
  void hideVirtualKeyboard();
  // The height of the virtual keyboard while it is shown.
  std::optional<double> virtualKeyboardHeight() const { return keyboardHeight_; }

  // While set, keys and pointer releases go to the capture alone and other pointer events
  // are dropped. The capture clears itself before it goes.
  void setCapture(InputCapture* capture) { capture_ = capture; }
  InputCapture* capture() const { return capture_; }

 private:
  void pointerEvent(int event, int index, const Vec2& normalized, bool down);

  World& world_;
  std::map<int, Vec2> lastPosition_;  // in points, per index
  std::optional<double> keyboardHeight_;
  InputCapture* capture_ = nullptr;
};

}  // namespace oblar
