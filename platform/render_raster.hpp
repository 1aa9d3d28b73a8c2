// The rasteriser: clip-space triangles to pixels, with depth test, texturing, alpha blending and
// an axis-aligned scissor. Pixels are sampled at their centres and shared edges follow a
// top-left rule, so two triangles of one quad never cover a pixel twice; the result depends
// only on the input.
#pragma once

#include <vector>

#include "platform/render_math.hpp"
#include "platform/render_target.hpp"

namespace oblar {

struct RasterVertex {
  Vec4 clip;
  Color4 colour;  // multiplied with the texture's sample
  double u = 0;   // texture coordinates, 0-1 across the image, v from the top
  double v = 0;
};

struct RasterState {
  PixelRect viewport;  // where normalised device coordinates -1..1 land
  PixelRect scissor;   // nothing is drawn outside it
  const RgbaImage* texture = nullptr;
  bool depthTest = true;
  bool depthWrite = true;
};

// A triangle set up for rasterising: on screen, clockwise, with the pixels it may cover.
struct ScreenTriangle {
  struct Corner {
    double x, y, z, invW;
    Color4 colour;
    double u, v;
  };
  Corner v[3];
  double area = 0;
  bool owns[3] = {false, false, false};  // the top-left rule for the edge opposite each corner
  bool flat = false;                      // one colour, no texture
  const RgbaImage* texture = nullptr;
  bool depthTest = true;
  bool depthWrite = true;
  PixelRect box;  // the pixels to visit, inside the scissor, the viewport and the target
};

// Clips a triangle of either winding to 0 <= z <= w and appends the screen triangles that
// remain (none when nothing shows) for a target of `bounds`.
void setupTriangle(const RasterState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                   const PixelRect& bounds, std::vector<ScreenTriangle>& out);
// Draws the triangle's pixels within `rows` (a band of the target).
void rasterizeTriangle(RenderTarget& target, const ScreenTriangle& t, const PixelRect& rows);

// Whether the triangles together cover every pixel of the rectangle, as rasterizeTriangle
// decides which pixels lie inside (their boxes included). False when that would take more
// than 2^16 pixel tests.
bool coversRect(const std::vector<ScreenTriangle>& triangles, const PixelRect& rect);

// Draws one triangle of either winding; parts outside 0 <= z <= w are clipped away.
void drawTriangle(RenderTarget& target, const RasterState& state, const RasterVertex& a,
                  const RasterVertex& b, const RasterVertex& c);
// Draws the quad a-b-c-d as the triangles a-b-c and a-c-d.
void drawQuad(RenderTarget& target, const RasterState& state, const RasterVertex& a, const RasterVertex& b,
              const RasterVertex& c, const RasterVertex& d);

// Bilinear sample with clamped edges, filtered on premultiplied colour.
Color4 sampleBilinear(const RgbaImage& image, double u, double v);

// Where a clip-space point lands on the target (pixels, rows from the top) and its depth.
Vec3 clipToPixel(const Vec4& clip, const PixelRect& viewport);

}  // namespace oblar
