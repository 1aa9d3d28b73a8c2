// The world's software renderer: draws what each camera sees into an image.
//
// A frame is the screen size in points times a scale. Every camera that is on draws in camera
// order (the main camera first, then the others as they stand in the scene tree) into its
// viewport: the main camera over the sky, each camera over a fresh depth buffer, so later
// cameras (the UI) lie over earlier ones. What an opaque quad drawn later wholly covers is not
// drawn (see render_cover). A camera draws the visible objects that share one of
// its render layers: voxel shapes as lit blocks, quads, and text labels; a quad that is a mask
// clips its descendants to its rectangle on screen.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render_draw.hpp"
#include "platform/render_lighting.hpp"
#include "platform/render_text.hpp"
#include "platform/values.hpp"

namespace oblar {

class SceneCamera;
class SceneObject;
class TextMetric;
class VoxelShape;
class World;

class Renderer {
 public:
  static constexpr std::string_view kName = "renderer";

  // Loads the fonts; throws std::runtime_error naming the Debian package of a missing one.
  explicit Renderer(World& world, const FontPaths& fonts = {});
  ~Renderer();

  // The frame the screen shows, (screen points x scale) pixels. Throws std::invalid_argument
  // for a scale that is not a positive number and std::length_error for a frame over
  // 16384 pixels a side or 2^25 pixels.
  RgbaImage renderFrame(double scale = 1);
  // A shape and its descendants alone on a transparent square, seen from the front, above and
  // to the left, filling the picture. Throws std::length_error as renderFrame does.
  RgbaImage renderThumbnail(const VoxelShape& shape, int size);

  // Screen captures through the device bridge are PNG frames at this scale.
  void setCaptureScale(double scale) { captureScale_ = scale > 0 && std::isfinite(scale) ? scale : 1; }

  // Measures text with the fonts the renderer draws with, for worlds whose labels should
  // measure what they show.
  std::shared_ptr<const TextMetric> fontMetric() const;
  TextRasterizer& text() { return *text_; }

 private:
  struct Pass;
  struct Walk;
  struct CachedImage {
    ByteData bytes;
    std::shared_ptr<const RgbaImage> image;  // null when the bytes are no PNG
    bool opaque = false;                      // every pixel has alpha 255
    bool used = true;
  };
  // What the camera draws, appended to the frame's passes (none for an empty viewport).
  void collectCamera(const SceneCamera& camera, double scale, const PixelRect& bounds, std::vector<Pass>& passes);
  void collect(const SceneObject& object, Walk& walk, const PixelRect& scissor);
  BlockBatch blockBatch(const VoxelShape& shape);
  // The shape's visible faces, extracted again only after its blocks or colours changed.
  std::shared_ptr<const BlockFaces> faces(const VoxelShape& shape, bool skipInner);
  // Drops what no frame since the last one used.
  void endFrame();
  // Decoded once and kept while quads show it.
  const CachedImage& image(const ByteData& bytes);
  void forgetUnusedImages();
  // The first sun light that is on, in scene order.
  std::optional<SunLight> sun() const;

  World& world_;
  std::shared_ptr<TextRasterizer> text_;
  double captureScale_ = 1;
  std::multimap<std::uint64_t, CachedImage> images_;       // by hash of the bytes
  struct CachedFaces {
    std::weak_ptr<const SceneObject> owner;
    std::uint64_t revision = 0;
    bool skipInner = false;
    std::shared_ptr<const BlockFaces> faces;
    bool used = true;
  };
  std::unordered_map<const VoxelShape*, CachedFaces> faces_;
  std::optional<RenderTarget> target_;  // the last frame's, kept for the next
  RenderWorkers workers_;
  RasterJob job_{PixelRect{}};
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for the capture hook
};

}  // namespace oblar
