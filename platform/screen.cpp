/*
 * Stores the screen's size and insets before announcing a change, so listeners already read the
 * new state. A safe-area change sends the same width and height message, without the insets.
 */
#include "platform/screen.hpp"

#include "platform/platform_events.hpp"
#include "platform/world.hpp"

namespace oblar {

void ScreenInfo::setSize(double width, double height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  changed();
}

void ScreenInfo::setSafeArea(const SafeArea& area) {
  if (area == safeArea_) return;
  safeArea_ = area;
  changed();
}

void ScreenInfo::changed() {
  world_.announce(platform_event::ScreenDidResize, {Value(width_), Value(height_)});
  if (auto hook = world_.hooks().onScreenResize) world_.runGuarded([&] { hook(width_, height_); });
}

}  // namespace oblar
