#include "platform/render_raster.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace oblar {

namespace {

constexpr int kMaxClipped = 8;

struct Polygon {
  std::array<RasterVertex, kMaxClipped> v;
  int n = 0;
};

RasterVertex lerpVertex(const RasterVertex& a, const RasterVertex& b, double t) {
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  auto mixf = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
  RasterVertex r;
  r.clip = {mix(a.clip.x, b.clip.x), mix(a.clip.y, b.clip.y), mix(a.clip.z, b.clip.z),
            mix(a.clip.w, b.clip.w)};
  r.colour = {mixf(a.colour.r, b.colour.r), mixf(a.colour.g, b.colour.g), mixf(a.colour.b, b.colour.b),
              mixf(a.colour.a, b.colour.a)};
  r.u = mix(a.u, b.u);
  r.v = mix(a.v, b.v);
  return r;
}

// Keeps the part of the polygon where dist(v) >= 0.
template <class Dist>
Polygon clipAgainst(const Polygon& in, Dist dist) {
  Polygon out;
  for (int i = 0; i < in.n; ++i) {
    const RasterVertex& cur = in.v[i];
    const RasterVertex& next = in.v[(i + 1) % in.n];
    double dc = dist(cur), dn = dist(next);
    if (dc >= 0) out.v[out.n++] = cur;
    if ((dc >= 0) != (dn >= 0)) out.v[out.n++] = lerpVertex(cur, next, dc / (dc - dn));
  }
  return out;
}

struct ScreenVertex {
  double x, y, z;
  double invW;
  const RasterVertex* src;
};

double orient(const ScreenVertex& a, const ScreenVertex& b, double px, double py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Top-left rule: a pixel centre lying exactly on the edge a->b belongs to this triangle when
// the edge is a top or a left edge (triangles are ordered clockwise on screen).
bool ownsEdge(const ScreenVertex& a, const ScreenVertex& b) {
  double dy = b.y - a.y;
  return dy < 0 || (dy == 0 && b.x > a.x);
}

Color4 fragmentColour(const RasterState& state, const ScreenVertex* v, const double* bary) {
  double wsum = 0, u = 0, tv = 0;
  double c[4] = {0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    double k = bary[i] * v[i].invW;
    wsum += k;
    u += k * v[i].src->u;
    tv += k * v[i].src->v;
    c[0] += k * v[i].src->colour.r;
    c[1] += k * v[i].src->colour.g;
    c[2] += k * v[i].src->colour.b;
    c[3] += k * v[i].src->colour.a;
  }
  Color4 col{static_cast<float>(c[0] / wsum), static_cast<float>(c[1] / wsum),
             static_cast<float>(c[2] / wsum), static_cast<float>(c[3] / wsum)};
  if (state.texture) col = col * sampleBilinear(*state.texture, u / wsum, tv / wsum);
  return col;
}

void rasterize(RenderTarget& target, const RasterState& state, ScreenVertex v0, ScreenVertex v1,
               ScreenVertex v2) {
  double area = orient(v0, v1, v2.x, v2.y);
  if (area == 0 || !std::isfinite(area)) return;
  if (area < 0) {
    std::swap(v1, v2);
    area = -area;
  }
  PixelRect clip = state.scissor.intersected(state.viewport).intersected(target.bounds());
  double minX = std::min({v0.x, v1.x, v2.x}), maxX = std::max({v0.x, v1.x, v2.x});
  double minY = std::min({v0.y, v1.y, v2.y}), maxY = std::max({v0.y, v1.y, v2.y});
  int x0 = std::max(clip.x0, static_cast<int>(std::floor(std::max(minX - 0.5, -1e9))));
  int x1 = std::min(clip.x1, static_cast<int>(std::ceil(std::min(maxX + 0.5, 1e9))));
  int y0 = std::max(clip.y0, static_cast<int>(std::floor(std::max(minY - 0.5, -1e9))));
  int y1 = std::min(clip.y1, static_cast<int>(std::ceil(std::min(maxY + 0.5, 1e9))));
  const ScreenVertex verts[3] = {v0, v1, v2};
  const bool own[3] = {ownsEdge(v1, v2), ownsEdge(v2, v0), ownsEdge(v0, v1)};
  for (int y = y0; y < y1; ++y) {
    double py = y + 0.5;
    for (int x = x0; x < x1; ++x) {
      double px = x + 0.5;
      double w[3] = {orient(v1, v2, px, py), orient(v2, v0, px, py), orient(v0, v1, px, py)};
      bool inside = true;
      for (int i = 0; i < 3 && inside; ++i) inside = w[i] > 0 || (w[i] == 0 && own[i]);
      if (!inside) continue;
      double bary[3] = {w[0] / area, w[1] / area, w[2] / area};
      double z = bary[0] * v0.z + bary[1] * v1.z + bary[2] * v2.z;
      Color4 c = fragmentColour(state, verts, bary);
      if (c.a <= 0) continue;
      if (state.depthTest && !target.testDepth(x, y, static_cast<float>(z), state.depthWrite)) continue;
      target.blend(x, y, c);
    }
  }
}

}  // namespace

Vec3 clipToPixel(const Vec4& clip, const PixelRect& viewport) {
  double nx = clip.x / clip.w, ny = clip.y / clip.w;
  return {viewport.x0 + (nx + 1) * 0.5 * viewport.width(), viewport.y0 + (1 - ny) * 0.5 * viewport.height(),
          clip.z / clip.w};
}

void drawTriangle(RenderTarget& target, const RasterState& state, const RasterVertex& a,
                  const RasterVertex& b, const RasterVertex& c) {
  Polygon poly;
  poly.v[0] = a;
  poly.v[1] = b;
  poly.v[2] = c;
  poly.n = 3;
  poly = clipAgainst(poly, [](const RasterVertex& v) { return v.clip.z; });
  // The far plane keeps what lies on it despite rounding.
  poly = clipAgainst(poly,
                     [](const RasterVertex& v) { return v.clip.w - v.clip.z + 1e-9 * std::abs(v.clip.w); });
  if (poly.n < 3) return;
  std::array<ScreenVertex, kMaxClipped> sv;
  for (int i = 0; i < poly.n; ++i) {
    if (poly.v[i].clip.w <= 0) return;
    Vec3 p = clipToPixel(poly.v[i].clip, state.viewport);
    sv[i] = {p.x, p.y, p.z, 1 / poly.v[i].clip.w, &poly.v[i]};
  }
  for (int i = 1; i + 1 < poly.n; ++i) rasterize(target, state, sv[0], sv[i], sv[i + 1]);
}

void drawQuad(RenderTarget& target, const RasterState& state, const RasterVertex& a, const RasterVertex& b,
              const RasterVertex& c, const RasterVertex& d) {
  drawTriangle(target, state, a, b, c);
  drawTriangle(target, state, a, c, d);
}

Color4 sampleBilinear(const RgbaImage& image, double u, double v) {
  if (image.empty()) return {1, 1, 1, 1};
  double fx = std::clamp(u, 0.0, 1.0) * image.width - 0.5;
  double fy = std::clamp(v, 0.0, 1.0) * image.height - 0.5;
  int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  double tx = fx - ix, ty = fy - iy;
  double acc[4] = {0, 0, 0, 0};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      double wgt = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
      if (wgt == 0) continue;
      RgbaColor t = image.at(std::clamp(ix + i, 0, image.width - 1), std::clamp(iy + j, 0, image.height - 1));
      double a = t.a / 255.0;
      acc[0] += wgt * a * t.r / 255.0;
      acc[1] += wgt * a * t.g / 255.0;
      acc[2] += wgt * a * t.b / 255.0;
      acc[3] += wgt * a;
    }
  }
  if (acc[3] <= 0) return {0, 0, 0, 0};
  return {static_cast<float>(acc[0] / acc[3]), static_cast<float>(acc[1] / acc[3]),
          static_cast<float>(acc[2] / acc[3]), static_cast<float>(acc[3])};
}

}  // namespace oblar
