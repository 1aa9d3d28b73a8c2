#include "platform/render_draw.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace oblar {

namespace {

// Largest side and area of a text bitmap, in pixels.
constexpr double kMaxTextPixels = 4096;
constexpr double kMaxTextArea = 4096.0 * 1024;

std::array<Vec3, 4> quadCorners(const QuadItem& q) {
  double x0 = -q.anchor.x * q.width, y0 = -q.anchor.y * q.height;
  double x1 = x0 + q.width, y1 = y0 + q.height;
  return {{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}};
}

double axisLength(const Mat4& m, int column) {
  return Vec3(m.m[0][column], m.m[1][column], m.m[2][column]).length();
}

double viewDepth(const RenderView& view, const Mat4& model, const Vec3& local) {
  return view.worldToView().transformPoint(model.transformPoint(local)).z;
}

// A screen-space label: at its projected origin, facing the camera, one unit a point.
std::optional<Mat4> billboard(const RenderView& view, const Mat4& model) {
  Vec3 p = view.worldToView().transformPoint(model.transformPoint({}));
  if (!view.orthographic() && p.z <= 0) return std::nullopt;
  double worldPerPoint = view.pixelsPerPoint() / view.pixelsPerUnitAt(p.z) * axisLength(model, 1);
  return view.cameraToWorld() * Mat4::translation(p) *
         Mat4::scaling({worldPerPoint, worldPerPoint, worldPerPoint});
}

// A triangle under the box's bottom edge, in the background colour.
void drawTail(RasterJob& job, const RenderView& view, const Mat4& model, const TextItem& t,
              const Vec2& lo, const Vec2& hi, const PixelRect& scissor) {
  double size = std::max(t.layout.fontSize * 0.5, 2.0);
  double cx = (lo.x + hi.x) / 2;
  Mat4 toClip = view.worldToClip() * model;
  Vec3 pts[3] = {{cx - size / 2, lo.y, 0}, {cx + size / 2, lo.y, 0}, {cx, lo.y - size, 0}};
  RasterVertex v[3];
  for (int i = 0; i < 3; ++i) {
    v[i].clip = toClip * Vec4{pts[i].x, pts[i].y, 0, 1};
    v[i].colour = Color4::from(t.background);
  }
  job.triangle(RasterState{view.viewport(), scissor, nullptr, true, true}, v[0], v[1], v[2]);
}

// Whether the rectangle lo-hi of the model's XY plane lies wholly outside the rectangle of
// pixels (a rectangle reaching behind the camera counts as inside).
bool outsidePixels(const RenderView& view, const Mat4& model, const Vec2& lo, const Vec2& hi, const PixelRect& r) {
  Mat4 toClip = view.worldToClip() * model;
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  for (int k = 0; k < 4; ++k) {
    Vec4 clip = toClip * Vec4{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, 0, 1};
    if (!(clip.w > 0)) return false;
    Vec3 p = clipToPixel(clip, view.viewport());
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // A pixel is drawn only when its centre lies inside; a margin of one keeps rounding safe.
  return maxX < r.x0 - 1 || minX > r.x1 + 1 || maxY < r.y0 - 1 || minY > r.y1 + 1;
}

void drawTextItem(RasterJob& job, const RenderView& view, const TextItem& t, const PixelRect& scissor,
                  TextRasterizer& rasterizer) {
  std::optional<Mat4> model = textPlacement(view, t, scissor);
  if (!model) return;
  auto [lo, hi] = textBox(t);
  if (t.background.a > 0) {
    drawQuadItem(job, view, textBackground(*model, t), scissor);
    if (t.tail) drawTail(job, view, *model, t, lo, hi, scissor);
  }
  if (t.layout.lines.empty() || t.colour.a == 0 || !(t.layout.fontSize > 0)) return;
  double ppp = view.pixelsPerUnitAt(viewDepth(view, *model, {})) * axisLength(*model, 1);
  double largest = std::max({t.layout.width, t.layout.height, 1e-9});
  double area = std::max(t.layout.width * t.layout.height, 1e-9);
  ppp = std::min({ppp, kMaxTextPixels / largest, std::sqrt(kMaxTextArea / area)});
  if (!(ppp > 0.01)) return;
  std::shared_ptr<const TextImage> img = rasterizer.drawCached(t.layout, t.colour, ppp);
  if (img->image.empty()) return;
  double w = img->image.width / ppp, h = img->image.height / ppp;
  double left = lo.x + t.padding - img->originX / ppp;
  double top = hi.y - t.padding + img->originY / ppp;
  // The quad's image shares the run's pixels; the job keeps them alive.
  std::shared_ptr<const RgbaImage> pixels(img, &img->image);
  QuadItem q{*model * Mat4::translation({left, top - h, 0}), w, h, {}, {1, 1, 1, 1}, pixels, true};
  drawQuadItem(job, view, q, scissor);
}

}  // namespace

void DrawList::add(BlockBatch blocks, const PixelRect& scissor) {
  entries_.push_back({Kind::Blocks, blocks_.size(), scissor});
  blocks_.push_back(std::move(blocks));
}

void DrawList::add(QuadItem quad, const PixelRect& scissor) {
  entries_.push_back({Kind::Quad, quads_.size(), scissor});
  quads_.push_back(std::move(quad));
}

void DrawList::add(TextItem text, const PixelRect& scissor) {
  entries_.push_back({Kind::Text, texts_.size(), scissor});
  texts_.push_back(std::move(text));
}

std::pair<Vec2, Vec2> textBox(const TextItem& t) {
  bool sized = t.size.x > 0 || t.size.y > 0;
  double w = sized ? t.size.x : t.layout.width + 2 * t.padding;
  double h = sized ? t.size.y : t.layout.height + 2 * t.padding;
  Vec2 lo{-t.anchor.x * w, -t.anchor.y * h};
  return {lo, lo + Vec2{w, h}};
}

std::pair<Vec2, Vec2> textReach(const TextItem& t) {
  auto [lo, hi] = textBox(t);
  const double fs = std::max(t.layout.fontSize, 2.0);
  const Vec2 textLo{lo.x + t.padding - fs, hi.y - t.padding - t.layout.height - fs};
  const Vec2 textHi{lo.x + t.padding + t.layout.width + fs, hi.y - t.padding + fs};
  return {{std::min(lo.x, textLo.x), std::min(lo.y - fs, textLo.y)}, {std::max(hi.x, textHi.x), std::max(hi.y, textHi.y)}};
}

std::optional<Mat4> textPlacement(const RenderView& view, const TextItem& t, const PixelRect& scissor) {
  std::optional<Mat4> model = t.screenSpace ? billboard(view, t.model) : t.model;
  if (!model) return std::nullopt;
  if (t.maxDistance > 0 && (model->transformPoint({}) - view.cameraPosition()).length() > t.maxDistance)
    return std::nullopt;
  auto [lo, hi] = textReach(t);
  if (outsidePixels(view, *model, lo, hi, scissor.intersected(view.viewport()))) return std::nullopt;
  return model;
}

QuadItem textBackground(const Mat4& model, const TextItem& t) {
  auto [lo, hi] = textBox(t);
  return QuadItem{model * Mat4::translation({lo.x, lo.y, 0}), hi.x - lo.x, hi.y - lo.y, {}, Color4::from(t.background),
                  nullptr, true};
}

void drawSky(RenderTarget& target, const RenderView& view, const SkyColours& sky) {
  RasterJob job(target.bounds());
  job.sky(view, sky);
  job.run(target, 1);
}

bool quadShows(const RenderView& view, const QuadItem& quad) {
  if (quad.width <= 0 || quad.height <= 0 || quad.colour.a <= 0) return false;
  if (quad.doubleSided) return true;
  std::array<Vec3, 4> corners = quadCorners(quad);
  Mat4 inv = quad.model.inverted();
  Vec3 front = Vec3(-inv.m[2][0], -inv.m[2][1], -inv.m[2][2]).normalized();
  Vec3 centre = quad.model.transformPoint((corners[0] + corners[2]) * 0.5);
  return view.facesViewer(centre, front);
}

std::array<RasterVertex, 4> quadVertices(const RenderView& view, const QuadItem& quad) {
  static constexpr double kU[4] = {0, 1, 1, 0}, kV[4] = {1, 1, 0, 0};
  std::array<Vec3, 4> corners = quadCorners(quad);
  Mat4 toClip = view.worldToClip() * quad.model;
  std::array<RasterVertex, 4> v;
  for (std::size_t i = 0; i < 4; ++i) {
    v[i].clip = toClip * Vec4{corners[i].x, corners[i].y, corners[i].z, 1};
    v[i].colour = quad.colour;
    v[i].u = kU[i];
    v[i].v = kV[i];
  }
  return v;
}

void drawQuadItem(RasterJob& job, const RenderView& view, const QuadItem& quad, const PixelRect& scissor) {
  if (!quadShows(view, quad)) return;
  std::array<RasterVertex, 4> v = quadVertices(view, quad);
  if (quad.image) job.keep(quad.image);
  RasterState state{view.viewport(), scissor, quad.image.get(), true, true};
  job.quad(state, v[0], v[1], v[2], v[3]);
}

void drawQuadItem(RenderTarget& target, const RenderView& view, const QuadItem& quad,
                  const PixelRect& scissor) {
  RasterJob job(target.bounds());
  drawQuadItem(job, view, quad, scissor);
  job.run(target, 1);
}

PixelRect quadScreenRect(const RenderView& view, const QuadItem& quad) {
  Mat4 toClip = view.worldToClip() * quad.model;
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  for (const Vec3& c : quadCorners(quad)) {
    Vec4 clip = toClip * Vec4{c.x, c.y, c.z, 1};
    if (clip.w <= 0) return view.viewport();
    Vec3 p = clipToPixel(clip, view.viewport());
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  auto edge = [](double v) { return static_cast<int>(std::ceil(std::clamp(v, -1e9, 1e9) - 0.5)); };
  return {edge(minX), edge(minY), edge(maxX), edge(maxY)};
}

std::vector<std::size_t> DrawList::drawOrder(const RenderView& view) const {
  struct Flat {
    std::size_t entry;
    double depth;
  };
  std::vector<Flat> flats;
  std::vector<std::size_t> order, seeThrough, highlighted;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.scissor.empty()) continue;
    if (e.kind == Kind::Blocks) {
      const BlockBatch& batch = blocks_[e.index];
      (batch.highlighted ? highlighted : batch.seeThrough ? seeThrough : order).push_back(i);
      continue;
    }
    double depth = 0;
    if (e.kind == Kind::Quad) {
      const QuadItem& q = quads_[e.index];
      std::array<Vec3, 4> c = quadCorners(q);
      depth = viewDepth(view, q.model, (c[0] + c[2]) * 0.5);
    } else {
      depth = viewDepth(view, texts_[e.index].model, {});
    }
    if (std::isfinite(depth)) flats.push_back({i, depth});  // a broken transform draws nothing
  }
  order.insert(order.end(), seeThrough.begin(), seeThrough.end());
  order.insert(order.end(), highlighted.begin(), highlighted.end());
  std::stable_sort(flats.begin(), flats.end(), [](const Flat& a, const Flat& b) { return a.depth > b.depth; });
  for (const Flat& f : flats) order.push_back(f.entry);
  return order;
}

void drawList(RasterJob& job, const RenderView& view, const DrawList& list, const SceneLighting& light,
              TextRasterizer& text) {
  for (std::size_t i : list.drawOrder(view)) {
    const DrawList::Entry& e = list.entries()[i];
    if (e.covered) continue;
    switch (e.kind) {
      case DrawList::Kind::Blocks:
        drawBlocks(job, view, list.blocks(e), light, e.scissor);
        break;
      case DrawList::Kind::Quad:
        drawQuadItem(job, view, list.quad(e), e.scissor);
        break;
      case DrawList::Kind::Text:
        drawTextItem(job, view, list.text(e), e.scissor, text);
        break;
    }
  }
}

void drawList(RenderTarget& target, const RenderView& view, const DrawList& list, const SceneLighting& light,
              TextRasterizer& text) {
  RasterJob job(target.bounds());
  drawList(job, view, list, light, text);
  job.run(target, 1);
}

}  // namespace oblar
