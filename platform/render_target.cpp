/*
 * Stores a colour and a depth per pixel and converts the result to 8-bit images. Colours are held
 * premultiplied by alpha, so reading a pixel or exporting rows divides the alpha back out.
 * Rectangle operations first clip to the target's bounds, which makes rectangles partly or wholly
 * outside harmless.
 */
#include "platform/render_target.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace oblar {

namespace {

// Infinity lies behind every finite depth.
constexpr float kFarDepth = std::numeric_limits<float>::infinity();

// Adding a half before truncation rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

Color4 Color4::from(const RgbaColor& c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

RgbaColor Color4::toRgba() const {
  RgbaColor c;
  c.r = toByte(r);
  c.g = toByte(g);
  c.b = toByte(b);
  c.a = toByte(a);
  return c;
}

// The caller keeps x and y inside the image; y is widened before the multiplication so that large
// images do not overflow int.
RgbaColor RgbaImage::at(int x, int y) const {
  const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  RgbaColor c;
  c.r = p[0];
  c.g = p[1];
  c.b = p[2];
  c.a = p[3];
  return c;
}

void RgbaImage::set(int x, int y, const RgbaColor& c) {
  std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

// Negative sizes become 0. The buffers are sized from width_ and height_, so those members must be
// declared before them.
RenderTarget::RenderTarget(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      colour_(static_cast<std::size_t>(width_) * height_),
      depth_(static_cast<std::size_t>(width_) * height_, kFarDepth) {}

void RenderTarget::fill(const PixelRect& rect, const Color4& c) {
  PixelRect r = rect.intersected(bounds());
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) set(x, y, c);
  }
}

void RenderTarget::clear(const PixelRect& rect) {
  PixelRect r = rect.intersected(bounds());
  for (int y = r.y0; y < r.y1; ++y) {
    std::fill(colour_.begin() + index(r.x0, y), colour_.begin() + index(r.x1, y), Color4{});
  }
  clearDepth(r);
}

void RenderTarget::clearDepth(const PixelRect& rect) {
  PixelRect r = rect.intersected(bounds());
  for (int y = r.y0; y < r.y1; ++y) {
    std::fill(depth_.begin() + index(r.x0, y), depth_.begin() + index(r.x1, y), kFarDepth);
  }
}

Color4 RenderTarget::pixel(int x, int y) const {
  const Color4& p = colour_[index(x, y)];
  if (p.a >= 1) return p;
  // Returning early also avoids dividing by zero. Past this point a stored red of 0.25 with alpha
  // 0.5 reads back as 0.5.
  if (p.a <= 0) return {0, 0, 0, 0};
  return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

RgbaImage RenderTarget::toImage() const {
  RgbaImage img(width_, height_);
  toImageRows(img, 0, height_);
  return img;
}

// The image must be as wide as the target, because one index serves both buffers. Only the bytes
// of the rows from y0 up to but not including y1 are written.
void RenderTarget::toImageRows(RgbaImage& image, int y0, int y1) const {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, height_);
  if (y1 <= y0) return;
  std::uint8_t* out = image.pixels.data() + index(0, y0) * 4;
  for (std::size_t i = index(0, y0), end = index(0, y1); i < end; ++i, out += 4) {
    const Color4& p = colour_[i];
    // Un-premultiplied; a pixel without alpha comes out 0 in every channel.
    const float k = p.a >= 1 ? 1 : p.a > 0 ? 1 / p.a : 0;
#if defined(__SSE2__)
    // The four channels at once, with the same operations as toByte.
    static_assert(sizeof(Color4) == 4 * sizeof(float));
    // _mm_set_ps takes the highest lane first, so the 1 leaves alpha unscaled while k scales the
    // three colours.
    __m128 v = _mm_mul_ps(_mm_loadu_ps(&p.r), _mm_set_ps(1, k, k, k));
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1));
    __m128i n = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255)), _mm_set1_ps(0.5f)));
    // Values are already 0 to 255, so the saturating packs only narrow them; the pixel ends up in
    // the lowest four bytes in r, g, b, a order.
    n = _mm_packs_epi32(n, n);
    n = _mm_packus_epi16(n, n);
    const int bytes = _mm_cvtsi128_si32(n);
    std::memcpy(out, &bytes, 4);
#else
    out[0] = toByte(p.r * k);
    out[1] = toByte(p.g * k);
    out[2] = toByte(p.b * k);
    out[3] = toByte(p.a);
#endif
  }
}

}  // namespace oblar
