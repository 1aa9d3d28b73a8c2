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

using Corner = ScreenTriangle::Corner;

double orient(const Corner& a, const Corner& b, double px, double py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Top-left rule: a pixel centre lying exactly on the edge a->b belongs to this triangle when
// the edge is a top or a left edge (triangles are ordered clockwise on screen).
bool ownsEdge(const Corner& a, const Corner& b) {
  double dy = b.y - a.y;
  return dy < 0 || (dy == 0 && b.x > a.x);
}

Color4 fragmentColour(const ScreenTriangle& t, const double* bary) {
  double wsum = 0, u = 0, tv = 0;
  double c[4] = {0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const Corner& v = t.v[i];
    double k = bary[i] * v.invW;
    wsum += k;
    u += k * v.u;
    tv += k * v.v;
    c[0] += k * v.colour.r;
    c[1] += k * v.colour.g;
    c[2] += k * v.colour.b;
    c[3] += k * v.colour.a;
  }
  Color4 col{static_cast<float>(c[0] / wsum), static_cast<float>(c[1] / wsum),
             static_cast<float>(c[2] / wsum), static_cast<float>(c[3] / wsum)};
  if (t.texture) col = col * sampleBilinear(*t.texture, u / wsum, tv / wsum);
  return col;
}

bool sameColour(const Color4& a, const Color4& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

void addTriangle(const RasterState& state, Corner v0, Corner v1, Corner v2, const PixelRect& bounds,
                 std::vector<ScreenTriangle>& out) {
  double area = orient(v0, v1, v2.x, v2.y);
  if (area == 0 || !std::isfinite(area)) return;
  if (area < 0) {
    std::swap(v1, v2);
    area = -area;
  }
  PixelRect clip = state.scissor.intersected(state.viewport).intersected(bounds);
  double minX = std::min({v0.x, v1.x, v2.x}), maxX = std::max({v0.x, v1.x, v2.x});
  double minY = std::min({v0.y, v1.y, v2.y}), maxY = std::max({v0.y, v1.y, v2.y});
  PixelRect box{std::max(clip.x0, static_cast<int>(std::floor(std::max(minX - 0.5, -1e9)))),
                std::max(clip.y0, static_cast<int>(std::floor(std::max(minY - 0.5, -1e9)))),
                std::min(clip.x1, static_cast<int>(std::ceil(std::min(maxX + 0.5, 1e9)))),
                std::min(clip.y1, static_cast<int>(std::ceil(std::min(maxY + 0.5, 1e9))))};
  if (box.empty()) return;
  ScreenTriangle& t = out.emplace_back();
  t.v[0] = v0;
  t.v[1] = v1;
  t.v[2] = v2;
  t.area = area;
  t.owns[0] = ownsEdge(v1, v2);
  t.owns[1] = ownsEdge(v2, v0);
  t.owns[2] = ownsEdge(v0, v1);
  // One colour all over: every pixel's interpolated colour is that colour exactly.
  t.flat = !state.texture && sameColour(v0.colour, v1.colour) && sameColour(v0.colour, v2.colour);
  t.texture = state.texture;
  t.depthTest = state.depthTest;
  t.depthWrite = state.depthWrite;
  t.box = box;
}

}  // namespace

Vec3 clipToPixel(const Vec4& clip, const PixelRect& viewport) {
  double nx = clip.x / clip.w, ny = clip.y / clip.w;
  return {viewport.x0 + (nx + 1) * 0.5 * viewport.width(), viewport.y0 + (1 - ny) * 0.5 * viewport.height(),
          clip.z / clip.w};
}

void setupTriangle(const RasterState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                   const PixelRect& bounds, std::vector<ScreenTriangle>& out) {
  // The far plane keeps what lies on it despite rounding.
  auto nearDist = [](const RasterVertex& v) { return v.clip.z; };
  auto farDist = [](const RasterVertex& v) { return v.clip.w - v.clip.z + 1e-9 * std::abs(v.clip.w); };
  auto corner = [&](const RasterVertex& v) {
    Vec3 p = clipToPixel(v.clip, state.viewport);
    return Corner{p.x, p.y, p.z, 1 / v.clip.w, v.colour, v.u, v.v};
  };
  auto inside = [&](const RasterVertex& v) { return nearDist(v) >= 0 && farDist(v) >= 0; };
  // Wholly between the planes: clipping would keep the three corners as they are.
  if (inside(a) && inside(b) && inside(c)) {
    if (a.clip.w <= 0 || b.clip.w <= 0 || c.clip.w <= 0) return;
    addTriangle(state, corner(a), corner(b), corner(c), bounds, out);
    return;
  }
  Polygon poly;
  poly.v[0] = a;
  poly.v[1] = b;
  poly.v[2] = c;
  poly.n = 3;
  poly = clipAgainst(poly, nearDist);
  poly = clipAgainst(poly, farDist);
  if (poly.n < 3) return;
  std::array<Corner, kMaxClipped> sv;
  for (int i = 0; i < poly.n; ++i) {
    if (poly.v[i].clip.w <= 0) return;
    sv[i] = corner(poly.v[i]);
  }
  for (int i = 1; i + 1 < poly.n; ++i) addTriangle(state, sv[0], sv[i], sv[i + 1], bounds, out);
}

namespace {

bool passes(double w, bool owns) { return w > 0 || (w == 0 && owns); }

// The first x in [lo, hi) where f holds, f failing then holding along x (hi when it never
// holds), walked from a guess.
template <class F>
int firstHolding(F f, int lo, int hi, double guess) {
  int x = std::isnan(guess) ? lo : static_cast<int>(std::clamp(std::floor(guess), double(lo), double(hi)));
  while (x > lo && f(x - 1)) --x;
  while (x < hi && !f(x)) ++x;
  return x;
}

// Spans are found on rows this wide or wider; narrower rows test every pixel.
constexpr int kSpanWidth = 8;
// Corners farther out than this are rasterised pixel by pixel.
constexpr double kSpanReach = 1e12;

// Whether the triangle's rows are walked over their spans (else pixel by pixel), for rows as
// wide as `width`.
bool walksSpans(const ScreenTriangle& t, int width) {
  bool spans = width >= kSpanWidth;
  for (const Corner& c : t.v) spans = spans && std::fabs(c.x) < kSpanReach && std::fabs(c.y) < kSpanReach;
  return spans;
}

// Narrows x0 <= x < x1 to the pixels of the row through py inside the triangle. Each edge's
// test changes at most once along a row (the edge function, rounded as it is, is monotonic in
// x), so the pixels inside form one span, found at its ends.
inline void narrowToSpan(const ScreenTriangle& t, double py, int& x0, int& x1) {
  const Corner* from[3] = {&t.v[1], &t.v[2], &t.v[0]};
  const Corner* to[3] = {&t.v[2], &t.v[0], &t.v[1]};
  for (int e = 0; e < 3 && x0 < x1; ++e) {
    const Corner &a = *from[e], &b = *to[e];
    const double dy = b.y - a.y;
    auto in = [&](int x) { return passes(orient(a, b, x + 0.5, py), t.owns[e]); };
    if (dy == 0) {
      if (!in(x0)) x1 = x0;
      continue;
    }
    const double guess = a.x + (b.x - a.x) * (py - a.y) / dy - 0.5;
    if (dy > 0) {
      x1 = firstHolding([&](int x) { return !in(x); }, x0, x1, guess);
    } else {
      x0 = firstHolding(in, x0, x1, guess);
    }
  }
}

bool insidePixel(const ScreenTriangle& t, int x, double py) {
  const double px = x + 0.5;
  return passes(orient(t.v[1], t.v[2], px, py), t.owns[0]) && passes(orient(t.v[2], t.v[0], px, py), t.owns[1]) &&
         passes(orient(t.v[0], t.v[1], px, py), t.owns[2]);
}

}  // namespace

void rasterizeTriangle(RenderTarget& target, const ScreenTriangle& t, const PixelRect& rows) {
  const PixelRect r = t.box.intersected(rows);
  if (r.empty() || (t.flat && t.v[0].colour.a <= 0)) return;
  const Corner &v0 = t.v[0], &v1 = t.v[1], &v2 = t.v[2];
  const double area = t.area;
  const bool spans = walksSpans(t, r.width());
  for (int y = r.y0; y < r.y1; ++y) {
    double py = y + 0.5;
    int x0 = r.x0, x1 = r.x1;
    if (spans) narrowToSpan(t, py, x0, x1);
    for (int x = x0; x < x1; ++x) {
      double px = x + 0.5;
      double w[3] = {orient(v1, v2, px, py), orient(v2, v0, px, py), orient(v0, v1, px, py)};
      if (!spans && (!passes(w[0], t.owns[0]) || !passes(w[1], t.owns[1]) || !passes(w[2], t.owns[2]))) continue;
      double bary[3] = {w[0] / area, w[1] / area, w[2] / area};
      double z = bary[0] * v0.z + bary[1] * v1.z + bary[2] * v2.z;
      Color4 c = t.flat ? v0.colour : fragmentColour(t, bary);
      if (c.a <= 0) continue;
      if (t.depthTest && !target.testDepth(x, y, static_cast<float>(z), t.depthWrite)) continue;
      target.blend(x, y, c);
    }
  }
}

bool coversRect(const std::vector<ScreenTriangle>& tris, const PixelRect& rect) {
  if (rect.empty()) return true;
  // Spans are compared for triangles walked by spans; others are asked pixel by pixel.
  constexpr long kMaxPixelTests = 1 << 16;
  bool perPixel = false;
  for (const ScreenTriangle& t : tris) perPixel = perPixel || !walksSpans(t, t.box.width());
  if (perPixel && static_cast<long>(rect.width()) * rect.height() > kMaxPixelTests) return false;
  std::vector<std::pair<int, int>> spans;
  for (int y = rect.y0; y < rect.y1; ++y) {
    const double py = y + 0.5;
    if (perPixel) {
      for (int x = rect.x0; x < rect.x1; ++x) {
        bool in = false;
        for (const ScreenTriangle& t : tris) in = in || (t.box.contains(x, y) && insidePixel(t, x, py));
        if (!in) return false;
      }
      continue;
    }
    spans.clear();
    for (const ScreenTriangle& t : tris) {
      if (y < t.box.y0 || y >= t.box.y1) continue;
      int x0 = t.box.x0, x1 = t.box.x1;
      narrowToSpan(t, py, x0, x1);
      if (x0 < x1) spans.emplace_back(x0, x1);
    }
    std::sort(spans.begin(), spans.end());
    int reached = rect.x0;
    for (const auto& [x0, x1] : spans) {
      if (x0 > reached) break;
      reached = std::max(reached, x1);
    }
    if (reached < rect.x1) return false;
  }
  return true;
}

void drawTriangle(RenderTarget& target, const RasterState& state, const RasterVertex& a,
                  const RasterVertex& b, const RasterVertex& c) {
  std::vector<ScreenTriangle> tris;
  setupTriangle(state, a, b, c, target.bounds(), tris);
  for (const ScreenTriangle& t : tris) rasterizeTriangle(target, t, target.bounds());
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
      const std::size_t x = static_cast<std::size_t>(std::clamp(ix + i, 0, image.width - 1));
      const std::size_t y = static_cast<std::size_t>(std::clamp(iy + j, 0, image.height - 1));
      const std::uint8_t* t = &image.pixels[(y * static_cast<std::size_t>(image.width) + x) * 4];
      if (t[3] == 0) continue;  // adds nothing: every term has the alpha as a factor
      double a = t[3] / 255.0;
      acc[0] += wgt * a * t[0] / 255.0;
      acc[1] += wgt * a * t[1] / 255.0;
      acc[2] += wgt * a * t[2] / 255.0;
      acc[3] += wgt * a;
    }
  }
  if (acc[3] <= 0) return {0, 0, 0, 0};
  return {static_cast<float>(acc[0] / acc[3]), static_cast<float>(acc[1] / acc[3]),
          static_cast<float>(acc[2] / acc[3]), static_cast<float>(acc[3])};
}

}  // namespace oblar
