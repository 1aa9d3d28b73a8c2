// The screen: its size in points and its safe-area insets.
#pragma once

#include "platform/values.hpp"

namespace oblar {

class World;

struct SafeArea {
  double top = 0;
  double bottom = 0;
  double left = 0;
  double right = 0;
  bool operator==(const SafeArea&) const = default;
};

class ScreenInfo {
 public:
  static constexpr double kDefaultWidth = 1280;
  static constexpr double kDefaultHeight = 720;

  explicit ScreenInfo(World& world) : world_(world) {}

  double width() const { return width_; }
  double height() const { return height_; }
  Vec2 size() const { return {width_, height_}; }
  const SafeArea& safeArea() const { return safeArea_; }

  // A change sends `ScreenDidResize` (width, height) on the bus, then calls the world's
  // onScreenResize hook; setting the same values again sends nothing.
  void setSize(double width, double height);
  void setSafeArea(const SafeArea& area);

 private:
  void changed();

  World& world_;
  double width_ = kDefaultWidth;
  double height_ = kDefaultHeight;
  SafeArea safeArea_;
};

}  // namespace oblar
