/*
 * Records a frame's drawing as a list of commands and replays it band by band into a target. Each
 * command is filed under the bands of rows it touches, in recording order, so a band can be drawn
 * alone and still layer correctly. Recording must be finished before run starts, because the
 * workers read the lists without locks; they share only a counter that hands out bands. The first
 * sky of a frame is kept as pixels across resets and reused while it stays the same.
 */
#include "platform/render_tiles.hpp"

#include <algorithm>
#include <atomic>

namespace oblar {

namespace {

constexpr int kBandRows = 16;

Color4 mixColour(const Color4& a, const Color4& b, double t) {
  auto m = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// The bands (of kBandRows rows from the top of `bounds`) that rows y0 to y1 - 1 touch.
std::pair<int, int> bandsOf(const PixelRect& bounds, int y0, int y1) {
  // Both ends are inclusive and the range must hold at least one row. From bounds starting at 0,
  // y0 = 10 and y1 = 33 give bands 0 to 2, while y1 = 32 stops at band 1.
  return {(y0 - bounds.y0) / kBandRows, (y1 - 1 - bounds.y0) / kBandRows};
}

// Slices of parts recorded on several threads: enough to share out when a thread lags, each
// long enough that starting it costs little.
constexpr std::size_t kPartItems = 1024;
constexpr std::size_t kPartsPerThread = 4;

}  // namespace

void RasterPart::reset(const PixelRect& bounds, std::size_t bands) {
  bounds_ = bounds;
  triangles_.clear();
  bands_.resize(bands);
  for (auto& b : bands_) b.clear();
}

// Setup may add no triangle or several, so whatever was appended is filed. Indices are stored
// because the vector may move as it grows.
void RasterPart::triangle(const RasterState& state, const RasterVertex& a, const RasterVertex& b,
                          const RasterVertex& c) {
  std::size_t first = triangles_.size();
  setupTriangle(state, a, b, c, bounds_, triangles_);
  for (std::size_t i = first; i < triangles_.size(); ++i) {
    auto [from, to] = bandsOf(bounds_, triangles_[i].box.y0, triangles_[i].box.y1);
    for (int band = from; band <= to; ++band) bands_[static_cast<std::size_t>(band)].push_back(static_cast<std::uint32_t>(i));
  }
}

void RasterPart::quad(const RasterState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                      const RasterVertex& d) {
  triangle(state, a, b, c);
  triangle(state, a, c, d);
}

// Parts and the kept sky outlive the reset, the first for their storage and the second for its
// pixels. The band count rounds up: 33 rows need 3 bands.
void RasterJob::reset(const PixelRect& bounds) {
  bounds_ = bounds;
  commands_.clear();
  triangles_.clear();
  skies_.clear();
  rects_.clear();
  kept_.clear();
  skyThisFrame_ = false;
  partsUsed_ = 0;
  bands_.resize(static_cast<std::size_t>(std::max(0, (bounds.height() + kBandRows - 1) / kBandRows)));
  for (auto& b : bands_) b.clear();
}

// The rows must be non-empty and inside the bounds, or the band index would fall outside bands_;
// callers clip first.
void RasterJob::add(Kind kind, std::size_t index, int y0, int y1) {
  const auto at = static_cast<std::uint32_t>(commands_.size());
  commands_.push_back({kind, static_cast<std::uint32_t>(index)});
  auto [first, last] = bandsOf(bounds_, y0, y1);
  for (int b = first; b <= last; ++b) bands_[static_cast<std::size_t>(b)].push_back(at);
}

void RasterJob::recordInParts(std::size_t count, const PartRecorder& record) {
  if (count == 0) return;
  const std::size_t threads = static_cast<std::size_t>(threads_);
  // With 2 threads, 2500 items make 3 slices and 100000 are held to 8.
  const std::size_t slices =
      threads <= 1 ? 1 : std::clamp((count + kPartItems - 1) / kPartItems, std::size_t{1}, threads * kPartsPerThread);
  const std::size_t firstPart = partsUsed_;
  partsUsed_ += slices;
  while (parts_.size() < partsUsed_) parts_.push_back(std::make_unique<RasterPart>());
  // Parts are created and reset before the work starts, so threads never see parts_ change and
  // each slice writes to its own part.
  for (std::size_t i = firstPart; i < partsUsed_; ++i) parts_[i]->reset(bounds_, bands_.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t s = next++; s < slices; s = next++) {
      // Neighbouring slices share a boundary, so no item is lost or repeated: 2500 items in 3
      // slices split at 833 and 1666.
      record(count * s / slices, count * (s + 1) / slices, *parts_[firstPart + s]);
    }
  };
  if (slices == 1) {
    work();
  } else {
    workers_->run(static_cast<int>(std::min(threads, slices)), work);
  }
  // Parts are filed in slice order, whichever thread finished first, which keeps the drawing order
  // of the items.
  for (std::size_t i = firstPart; i < partsUsed_; ++i) {
    const auto at = static_cast<std::uint32_t>(commands_.size());
    commands_.push_back({Kind::Part, static_cast<std::uint32_t>(i)});
    for (std::size_t b = 0; b < bands_.size(); ++b) {
      if (!parts_[i]->bands_[b].empty()) bands_[b].push_back(at);
    }
  }
}

namespace {

bool sameColour(const Color4& a, const Color4& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

bool sameColours(const SkyColours& a, const SkyColours& b) {
  return sameColour(a.sky, b.sky) && sameColour(a.horizon, b.horizon) && sameColour(a.abyss, b.abyss);
}

}  // namespace

// Later skies of a frame are computed straight into the target; only the first uses the kept
// pixels. The buffer is sized here because the bands write into it at the same time and it must
// not move then.
void RasterJob::sky(const RenderView& view, const SkyColours& colours) {
  PixelRect r = view.viewport().intersected(bounds_);
  if (r.empty()) return;
  add(Kind::Sky, skies_.size(), r.y0, r.y1);
  const bool first = skies_.empty();
  skies_.push_back({view, colours, first});
  if (!first) return;
  skyThisFrame_ = true;
  if (skyKey_ && skyRect_ == r && skyKey_->view.sameRays(view) && sameColours(skyKey_->colours, colours)) return;
  skyKey_ = skies_.back();
  skyRect_ = r;
  skyFilled_ = false;
  skyPixels_.resize(static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()));
}

void RasterJob::drawSky(RenderTarget& target, const Sky& s, const PixelRect& rows, std::vector<double>& up) const {
  const PixelRect r = s.view.viewport().intersected(bounds_).intersected(rows);
  for (int y = r.y0; y < r.y1; ++y) {
    Color4* kept = s.cached ? &skyPixels_[static_cast<std::size_t>(y - skyRect_.y0) * skyRect_.width() +
                                          static_cast<std::size_t>(r.x0 - skyRect_.x0)]
                            : nullptr;
    // The flag doesn't change while bands run, so they all compute their rows or all reuse them.
    if (!kept || !skyFilled_) {
      s.view.rowUpComponents(y, r.x0, r.x1, up);
      for (int x = r.x0; x < r.x1; ++x) {
        double u = up[static_cast<std::size_t>(x - r.x0)];
        // An up component of 1 gives the sky colour, 0 the horizon and -1 the abyss.
        Color4 c = u >= 0 ? mixColour(s.colours.horizon, s.colours.sky, u) : mixColour(s.colours.horizon, s.colours.abyss, -u);
        if (!kept) {
          target.set(x, y, c);
        } else {
          // Premultiplied just as the target's set does, so a kept sky and a direct one give equal
          // pixels.
          kept[x - r.x0] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
        }
      }
    }
    if (kept) target.putRow(r.x0, y, kept, r.width());
  }
}

void RasterJob::clearDepth(const PixelRect& rect) {
  PixelRect r = rect.intersected(bounds_);
  if (r.empty()) return;
  add(Kind::ClearDepth, rects_.size(), r.y0, r.y1);
  rects_.push_back(r);
}

void RasterJob::clear(const PixelRect& rect) {
  PixelRect r = rect.intersected(bounds_);
  if (r.empty()) return;
  add(Kind::Clear, rects_.size(), r.y0, r.y1);
  rects_.push_back(r);
}

void RasterJob::triangle(const RasterState& state, const RasterVertex& a, const RasterVertex& b,
                         const RasterVertex& c) {
  std::size_t first = triangles_.size();
  setupTriangle(state, a, b, c, bounds_, triangles_);
  for (std::size_t i = first; i < triangles_.size(); ++i) add(Kind::Triangle, i, triangles_[i].box.y0, triangles_[i].box.y1);
}

void RasterJob::quad(const RasterState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                     const RasterVertex& d) {
  triangle(state, a, b, c);
  triangle(state, a, c, d);
}

// Each command is clipped to the band's rows, so bands running at once don't write the same
// pixels. A part's triangles are drawn at the place its command has in the order.
void RasterJob::runRows(RenderTarget& target, int band, const PixelRect& rows, std::vector<double>& up) const {
  for (std::uint32_t at : bands_[static_cast<std::size_t>(band)]) {
    const Command& c = commands_[at];
    switch (c.kind) {
      case Kind::Triangle:
        rasterizeTriangle(target, triangles_[c.index], rows);
        break;
      case Kind::ClearDepth:
        target.clearDepth(rects_[c.index].intersected(rows));
        break;
      case Kind::Clear:
        target.clear(rects_[c.index].intersected(rows));
        break;
      case Kind::Sky:
        drawSky(target, skies_[c.index], rows, up);
        break;
      case Kind::Part: {
        const RasterPart& part = *parts_[c.index];
        for (std::uint32_t t : part.bands_[static_cast<std::size_t>(band)]) {
          rasterizeTriangle(target, part.triangles_[t], rows);
        }
        break;
      }
    }
  }
}

// Draws nothing when the bounds are empty or reach outside the target.
void RasterJob::run(RenderTarget& target, int threads, RgbaImage* image) const {
  const PixelRect all = bounds_;
  if (all.empty() || !(all == all.intersected(target.bounds()))) return;
  const int bands = (all.height() + kBandRows - 1) / kBandRows;
  std::atomic<int> next{0};
  auto work = [&] {
    std::vector<double> up;
    for (int band = next++; band < bands; band = next++) {
      // The last band may be short: 40 rows give bands of 16, 16 and 8.
      const int y0 = all.y0 + band * kBandRows;
      const int y1 = std::min(all.y1, y0 + kBandRows);
      runRows(target, band, {all.x0, y0, all.x1, y1}, up);
      // The band's rows are final by now, so they can be converted without waiting for other
      // bands.
      if (image) target.toImageRows(*image, y0, y1);
    }
  };
  const int shared = workers_ ? std::clamp(threads, 1, std::min(bands, workers_->threads())) : 1;
  if (shared == 1) {
    work();
  } else {
    workers_->run(shared, work);
  }
  // Set only once the bands are done; set earlier, a band not yet drawn would copy rows that were
  // never filled.
  if (skyThisFrame_) skyFilled_ = true;
}

}  // namespace oblar
