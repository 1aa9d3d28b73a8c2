#include "platform/render_cover.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace oblar {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDepthMargin = 1e-6;
// Covers kept in hand while walking back, the largest; and how many earlier entries a cover's
// depth test is checked against before it is given up.
constexpr std::size_t kMaxCovers = 8;
constexpr std::size_t kMaxDepthScan = 1024;

// Corners on the target: their pixel box and least depth; unbounded when one lies behind the
// camera or is no number (it may then reach anywhere and any depth).
struct Projected {
  bool bounded = true;
  double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
  double minZ = kInf;
};

template <std::size_t N>
Projected project(const std::array<Vec4, N>& clips, const PixelRect& viewport) {
  Projected p;
  for (const Vec4& clip : clips) {
    Vec3 s = clipToPixel(clip, viewport);
    if (!(clip.w > 0) || !std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z)) return {false};
    p.minX = std::min(p.minX, s.x);
    p.maxX = std::max(p.maxX, s.x);
    p.minY = std::min(p.minY, s.y);
    p.maxY = std::max(p.maxY, s.y);
    p.minZ = std::min(p.minZ, s.z);
  }
  return p;
}

std::array<Vec4, 4> planeCorners(const Mat4& toClip, const Vec2& lo, const Vec2& hi) {
  std::array<Vec4, 4> out;
  for (int k = 0; k < 4; ++k) out[k] = toClip * Vec4{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, 0, 1};
  return out;
}

// The pixels a projection may touch within `area`: the box a triangle of its corners visits
// (half a pixel past them), widened by 1e-6 of a pixel for rounding.
PixelRect reach(const Projected& p, const PixelRect& area) {
  if (!p.bounded) return area;
  auto lo = [](double v) { return static_cast<int>(std::floor(std::clamp(v - 0.5 - 1e-6, -1e9, 1e9))); };
  auto hi = [](double v) { return static_cast<int>(std::ceil(std::clamp(v + 0.5 + 1e-6, -1e9, 1e9))); };
  return PixelRect{lo(p.minX), lo(p.minY), hi(p.maxX), hi(p.maxY)}.intersected(area);
}

// What one entry does to the frame, as far as covering goes.
struct Step {
  std::size_t pass = 0;
  std::size_t entry = 0;
  PixelRect box;                 // the pixels it may touch; empty when it draws none
  double writesFrom = kInf;      // the least depth it may write (kInf: it writes none)
  double nearestBefore = kInf;   // the least depth its camera wrote before it
  std::optional<QuadItem> cover;  // an opaque quad it paints before anything else of it
};

bool opaque(const QuadItem& q) { return q.colour.a == 1.0f && (!q.image || q.opaqueImage); }

void blocksStep(const RenderView& view, const BlockBatch& batch, const PixelRect& area, Step& s) {
  std::array<int, 3> lo{0, 0, 0}, hi{0, 0, 0};
  bool any = false, writes = !batch.seeThrough && !batch.highlighted;
  if (batch.faces) {
    any = !batch.faces->opaque.empty() || !batch.faces->seeThrough.empty();
    writes = writes && !batch.faces->opaque.empty();
    lo = batch.faces->lo;
    hi = batch.faces->hi;
  } else {
    for (const RenderBlock& b : batch.blocks) {
      const int v[3] = {b.x, b.y, b.z};
      for (int a = 0; a < 3; ++a) {
        lo[a] = any ? std::min(lo[a], v[a]) : v[a];
        hi[a] = any ? std::max(hi[a], v[a] + 1) : v[a] + 1;
      }
      any = true;
    }
  }
  if (!any) return;
  const Mat4 toClip = view.worldToClip() * batch.model;
  std::array<Vec4, 8> clips;
  for (int k = 0; k < 8; ++k) {
    clips[k] = toClip * Vec4{double(k & 1 ? hi[0] : lo[0]), double(k & 2 ? hi[1] : lo[1]), double(k & 4 ? hi[2] : lo[2]), 1};
  }
  const Projected p = project(clips, view.viewport());
  s.box = reach(p, area);
  if (writes && !s.box.empty()) s.writesFrom = p.bounded ? p.minZ : -kInf;
}

void quadStep(const RenderView& view, const QuadItem& q, const PixelRect& area, Step& s) {
  if (!quadShows(view, q)) return;
  std::array<RasterVertex, 4> v = quadVertices(view, q);
  const Projected p = project(std::array<Vec4, 4>{v[0].clip, v[1].clip, v[2].clip, v[3].clip}, view.viewport());
  s.box = reach(p, area);
  if (s.box.empty()) return;
  s.writesFrom = p.bounded ? p.minZ : -kInf;
  if (opaque(q)) s.cover = q;
}

void textStep(const RenderView& view, const TextItem& t, const PixelRect& scissor, const PixelRect& area, Step& s) {
  std::optional<Mat4> model = textPlacement(view, t, scissor);
  if (!model) return;
  auto [lo, hi] = textReach(t);
  const Projected p = project(planeCorners(view.worldToClip() * *model, lo, hi), view.viewport());
  s.box = reach(p, area);
  if (s.box.empty()) return;
  s.writesFrom = p.bounded ? p.minZ : -kInf;
  QuadItem background = textBackground(*model, t);
  if (t.background.a == 255 && quadShows(view, background)) s.cover = background;
}

// The rectangle of pixels an axis-aligned quad's centres lie strictly inside: between its
// second and third corners in x and in y (a turned quad finds little or none).
PixelRect innerRect(const std::array<RasterVertex, 4>& v, const PixelRect& viewport) {
  double xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    Vec3 p = clipToPixel(v[i].clip, viewport);
    if (!(v[i].clip.w > 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    xs[i] = std::clamp(p.x, -1e9, 1e9);
    ys[i] = std::clamp(p.y, -1e9, 1e9);
  }
  std::sort(xs, xs + 4);
  std::sort(ys, ys + 4);
  auto after = [](double e) { return static_cast<int>(std::floor(e - 0.5)) + 1; };
  auto before = [](double e) { return static_cast<int>(std::ceil(e - 0.5)); };
  return {after(xs[1]), after(ys[1]), before(xs[2]), before(ys[2])};
}

struct Cover {
  std::size_t step;
  PixelRect rect;
  enum class State { Unknown, Sound, Unsound } state = State::Unknown;
};

bool holds(const PixelRect& outer, const PixelRect& inner) {
  return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

bool overlaps(const PixelRect& a, const PixelRect& b) { return !a.intersected(b).empty(); }

class Covering {
 public:
  Covering(const std::vector<CoverPass>& passes, const PixelRect& bounds) : passes_(passes), bounds_(bounds) {}

  void run() {
    for (std::size_t p = 0; p < passes_.size(); ++p) collect(p);
    std::vector<Cover> covers;
    for (std::size_t i = steps_.size(); i-- > 0;) {
      const Step& s = steps_[i];
      if (hidden(s, covers)) {
        passes_[s.pass].list->setCovered(s.entry);
      } else if (s.cover) {
        add(covers, i);
      }
    }
  }

 private:
  void collect(std::size_t pass) {
    const RenderView& view = *passes_[pass].view;
    const DrawList& list = *passes_[pass].list;
    const PixelRect clip = view.viewport().intersected(bounds_);
    passStart_.push_back(steps_.size());
    double nearest = kInf;
    for (std::size_t i : list.drawOrder(view)) {
      const DrawList::Entry& e = list.entries()[i];
      Step& s = steps_.emplace_back();
      s.pass = pass;
      s.entry = i;
      s.nearestBefore = nearest;
      const PixelRect area = e.scissor.intersected(clip);
      switch (e.kind) {
        case DrawList::Kind::Blocks:
          blocksStep(view, list.blocks(e), area, s);
          break;
        case DrawList::Kind::Quad:
          quadStep(view, list.quad(e), area, s);
          break;
        case DrawList::Kind::Text:
          textStep(view, list.text(e), e.scissor, area, s);
          break;
      }
      nearest = std::min(nearest, s.writesFrom);
    }
  }

  bool hidden(const Step& s, std::vector<Cover>& covers) {
    if (s.box.empty()) return true;
    for (std::size_t k = 0; k < covers.size();) {
      Cover& c = covers[k];
      if (!holds(c.rect, s.box)) {
        ++k;
        continue;
      }
      if (c.state == Cover::State::Unknown) c.state = sound(c) ? Cover::State::Sound : Cover::State::Unsound;
      if (c.state == Cover::State::Sound) return true;
      covers.erase(covers.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return false;
  }

  void add(std::vector<Cover>& covers, std::size_t step) {
    const Step& s = steps_[step];
    const CoverPass& pass = passes_[s.pass];
    const PixelRect scissor = pass.list->entries()[s.entry].scissor;
    PixelRect rect = innerRect(quadVertices(*pass.view, *s.cover), pass.view->viewport())
                         .intersected(scissor.intersected(pass.view->viewport()).intersected(bounds_));
    if (rect.empty()) return;
    auto area = [](const PixelRect& r) { return static_cast<double>(r.width()) * r.height(); };
    if (covers.size() < kMaxCovers) {
      covers.push_back({step, rect});
      return;
    }
    auto smallest = std::min_element(covers.begin(), covers.end(),
                                     [&](const Cover& a, const Cover& b) { return area(a.rect) < area(b.rect); });
    if (area(smallest->rect) < area(rect)) *smallest = {step, rect};
  }

  // Whether the cover paints every pixel of its rectangle over whatever lay there.
  bool sound(const Cover& c) const {
    const Step& s = steps_[c.step];
    const RenderView& view = *passes_[s.pass].view;
    const QuadItem& q = *s.cover;
    std::array<RasterVertex, 4> v = quadVertices(view, q);
    RasterState state{view.viewport(), passes_[s.pass].list->entries()[s.entry].scissor, q.image.get(), true, true};
    std::vector<ScreenTriangle> triangles;
    setupTriangle(state, v[0], v[1], v[2], bounds_, triangles);
    setupTriangle(state, v[0], v[2], v[3], bounds_, triangles);
    double farthest = -kInf;
    for (const ScreenTriangle& t : triangles) {
      for (const auto& corner : t.v) {
        if (!std::isfinite(corner.z)) return false;
        farthest = std::max(farthest, corner.z);
      }
    }
    if (!coversRect(triangles, c.rect)) return false;
    const double depth = farthest + kDepthMargin;
    if (depth <= s.nearestBefore) return true;
    // Something of its camera drew nearer: it must lie off the rectangle.
    const std::size_t first = passStart_[s.pass];
    if (c.step - first > kMaxDepthScan) return false;
    for (std::size_t i = first; i < c.step; ++i) {
      const Step& w = steps_[i];
      if (w.writesFrom < depth && overlaps(w.box, c.rect)) return false;
    }
    return true;
  }

  const std::vector<CoverPass>& passes_;
  PixelRect bounds_;
  std::vector<Step> steps_;
  std::vector<std::size_t> passStart_;
};

}  // namespace

void skipCovered(const std::vector<CoverPass>& passes, const PixelRect& bounds) { Covering(passes, bounds).run(); }

}  // namespace oblar
