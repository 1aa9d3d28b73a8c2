// What the software renderer draws into: an RGBA colour buffer with a depth buffer, and the
// 8-bit images it reads (textures, glyphs) and writes (captures).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/values.hpp"

namespace oblar {

// Colour with components 0-1, alpha not premultiplied.
struct Color4 {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;

  static Color4 from(const RgbaColor& c);
  Color4 operator*(const Color4& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  RgbaColor toRgba() const;
};

// A rectangle of pixels, half-open: x0 <= x < x1, y0 <= y < y1, rows counted from the top.
struct PixelRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;

  bool empty() const { return x1 <= x0 || y1 <= y0; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  PixelRect intersected(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  bool operator==(const PixelRect&) const = default;
};

// 8-bit RGBA pixels, alpha not premultiplied, rows from the top.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  RgbaImage() = default;
  RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}
  bool empty() const { return width <= 0 || height <= 0; }
  RgbaColor at(int x, int y) const;
  void set(int x, int y, const RgbaColor& c);
};

class RenderTarget {
 public:
  RenderTarget(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  PixelRect bounds() const { return {0, 0, width_, height_}; }

  // Replaces colour inside the rectangle.
  void fill(const PixelRect& rect, const Color4& c);
  // Resets depth inside the rectangle to beyond the far plane.
  void clearDepth(const PixelRect& rect);
  // Makes the rectangle transparent and resets its depth, as in a new target.
  void clear(const PixelRect& rect);

  // Depth test (nearer or equal passes); on a pass, optionally stores the depth.
  bool testDepth(int x, int y, float depth, bool write) {
    float& d = depth_[index(x, y)];
    if (depth > d) return false;
    if (write) d = depth;
    return true;
  }
  // Composites c over the pixel.
  void blend(int x, int y, const Color4& c) {
    Color4& d = colour_[index(x, y)];
    float keep = 1 - c.a;
    d = {c.r * c.a + d.r * keep, c.g * c.a + d.g * keep, c.b * c.a + d.b * keep, c.a + d.a * keep};
  }
  // Replaces the pixel.
  void set(int x, int y, const Color4& c) { colour_[index(x, y)] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }
  // Replaces n pixels of a row from (x, y) by premultiplied ones.
  void putRow(int x, int y, const Color4* premultiplied, int n) {
    std::copy(premultiplied, premultiplied + n, colour_.begin() + static_cast<std::ptrdiff_t>(index(x, y)));
  }

  Color4 pixel(int x, int y) const;
  RgbaImage toImage() const;
  // Writes rows y0 <= y < y1 into an image of the target's size.
  void toImageRows(RgbaImage& image, int y0, int y1) const;

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }

  int width_;
  int height_;
  std::vector<Color4> colour_;  // premultiplied
  std::vector<float> depth_;
};

}  // namespace oblar
