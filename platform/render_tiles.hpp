// Raster work of one frame: recorded in drawing order on the caller's thread (triangles are
// clipped and set up as they come), then run over bands of rows. Every band replays the
// whole record over its own rows, so the pixels are those of one thread drawing in order,
// however many workers share the bands. The workers belong to the run: it starts them and
// joins them before it returns.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/render_raster.hpp"
#include "platform/render_view.hpp"
#include "platform/render_workers.hpp"

namespace oblar {

struct SkyColours {
  Color4 sky;      // straight up
  Color4 horizon;  // level
  Color4 abyss;    // straight down
};

// Triangles recorded apart from a job's main record, on a thread of their own, with the
// triangles touching each band of rows in order.
class RasterPart {
 public:
  void reset(const PixelRect& bounds, std::size_t bands);
  void triangle(const RasterState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
  void quad(const RasterState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
            const RasterVertex& d);

 private:
  friend class RasterJob;
  PixelRect bounds_;
  std::vector<ScreenTriangle> triangles_;
  std::vector<std::vector<std::uint32_t>> bands_;
};

class RasterJob {
 public:
  explicit RasterJob(const PixelRect& bounds) { reset(bounds); }

  const PixelRect& bounds() const { return bounds_; }
  bool empty() const { return commands_.empty(); }
  // Forgets what was recorded (keeping the room it took) for a new frame of `bounds`.
  void reset(const PixelRect& bounds);

  // Makes the rectangle transparent and resets its depth.
  void clear(const PixelRect& rect);
  // Fills the view's viewport with the sky seen through each pixel.
  void sky(const RenderView& view, const SkyColours& colours);
  // Resets depth inside the rectangle.
  void clearDepth(const PixelRect& rect);
  void triangle(const RasterState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
  // The quad a-b-c-d as the triangles a-b-c and a-c-d.
  void quad(const RasterState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
            const RasterVertex& d);
  // Recording in parts and running may use up to `threads` of these workers' threads (the
  // calling thread alone without workers, the default).
  void useWorkers(RenderWorkers* workers, int threads) {
    workers_ = workers;
    threads_ = workers ? std::clamp(threads, 1, workers->threads()) : 1;
  }
  // Records items 0 to count - 1 in slices on up to the job's threads: `record(begin, end,
  // part)` records items begin to end - 1 into the part. The triangles are drawn as if the
  // items had been recorded one after another here.
  using PartRecorder = std::function<void(std::size_t begin, std::size_t end, RasterPart& part)>;
  void recordInParts(std::size_t count, const PartRecorder& record);
  // Keeps a texture alive until the job has run.
  void keep(std::shared_ptr<const RgbaImage> image) { kept_.push_back(std::move(image)); }

  // Draws everything into the target (of the job's bounds) on up to `threads` of its threads; with
  // `image`, each band is then also written into it (an image of the target's size).
  void run(RenderTarget& target, int threads, RgbaImage* image = nullptr) const;

 private:
  enum class Kind : std::uint8_t { Triangle, Sky, ClearDepth, Clear, Part };
  struct Command {
    Kind kind;
    std::uint32_t index;
  };
  void add(Kind kind, std::size_t index, int y0, int y1);
  struct Sky {
    RenderView view;
    SkyColours colours;
    bool cached = false;  // drawn from (or into) skyPixels_
  };
  // Writes the sky's rows within `rows` into the target.
  void drawSky(RenderTarget& target, const Sky& s, const PixelRect& rows, std::vector<double>& up) const;
  void runRows(RenderTarget& target, int band, const PixelRect& rows, std::vector<double>& scratch) const;

  PixelRect bounds_;
  std::vector<Command> commands_;
  std::vector<std::vector<std::uint32_t>> bands_;  // the commands touching each band of rows, in order
  std::vector<ScreenTriangle> triangles_;
  std::vector<Sky> skies_;
  std::vector<PixelRect> rects_;
  std::vector<std::shared_ptr<const RgbaImage>> kept_;
  RenderWorkers* workers_ = nullptr;
  int threads_ = 1;
  std::vector<std::unique_ptr<RasterPart>> parts_;  // the first partsUsed_ are this frame's, kept for their room
  std::size_t partsUsed_ = 0;
  // The first sky of a frame, kept for the next frames while its view, colours and place stay
  // the same: rows of premultiplied pixels over skyRect_. Each band fills or reads its own rows.
  std::optional<Sky> skyKey_;
  PixelRect skyRect_;
  bool skyThisFrame_ = false;  // the kept sky is drawn in the frame recorded
  mutable bool skyFilled_ = false;
  mutable std::vector<Color4> skyPixels_;
};

}  // namespace oblar
