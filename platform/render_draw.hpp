// What one camera draws: voxel blocks, quads and text labels, each with its scissor. The scene
// walk fills a DrawList per camera; drawList renders it: blocks first (opaque faces write
// depth), then quads and labels from the farthest to the nearest, in insertion order among
// equals, blended and depth-tested. Entries marked covered (see render_cover) are left out.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/render_blocks.hpp"
#include "platform/render_text.hpp"

namespace oblar {

// A flat rectangle in its local XY plane; its front faces local -Z.
struct QuadItem {
  Mat4 model;
  double width = 0;
  double height = 0;
  Vec2 anchor;  // the fraction of the size that lies left of and below the local origin
  Color4 colour{1, 1, 1, 1};
  std::shared_ptr<const RgbaImage> image;  // multiplied with colour when present
  bool doubleSided = false;
  bool opaqueImage = false;  // every pixel of the image has alpha 255
};

// A label: its box (the background) around the anchor, the layout drawn from the box's top
// left corner inset by the padding, and optionally a speech-bubble tail under the box.
struct TextItem {
  Mat4 model;
  TextLayout layout;
  Vec2 size;  // the box, padding included; (0, 0) for the layout's size plus the padding
  RgbaColor colour = RgbaColor::black();
  RgbaColor background = RgbaColor::transparent();
  double padding = 0;
  Vec2 anchor;  // (0, 0) bottom left, (0, 1) top left of the label's box
  bool tail = false;
  // Faces the camera at its projected origin, sized in points instead of world units.
  bool screenSpace = false;
  double maxDistance = 0;  // from the camera; 0 for no limit
};

class DrawList {
 public:
  enum class Kind { Blocks, Quad, Text };
  struct Entry {
    Kind kind;
    std::size_t index;  // into the entries of its kind
    PixelRect scissor;
    bool covered = false;  // left out of drawing
  };

  void add(BlockBatch blocks, const PixelRect& scissor);
  void add(QuadItem quad, const PixelRect& scissor);
  void add(TextItem text, const PixelRect& scissor);
  bool empty() const { return entries_.empty(); }

  const std::vector<Entry>& entries() const { return entries_; }
  const BlockBatch& blocks(const Entry& e) const { return blocks_[e.index]; }
  const QuadItem& quad(const Entry& e) const { return quads_[e.index]; }
  const TextItem& text(const Entry& e) const { return texts_[e.index]; }
  // Leaves the entry (its place in entries()) out of drawing.
  void setCovered(std::size_t entry) { entries_[entry].covered = true; }
  // The entries drawList draws, in its order (places in entries()): plain blocks, see-through
  // ones, highlighted ones, then quads and labels from the farthest to the nearest.
  std::vector<std::size_t> drawOrder(const RenderView& view) const;

 private:
  std::vector<Entry> entries_;
  std::vector<BlockBatch> blocks_;
  std::vector<QuadItem> quads_;
  std::vector<TextItem> texts_;
};

// Shapes drawn see-through come after the other blocks, highlighted ones after those. Text is drawn from the rasteriser's cached
// runs; labels and quads wholly outside their scissor are skipped.
void drawList(RasterJob& job, const RenderView& view, const DrawList& list, const SceneLighting& light,
              TextRasterizer& text);
// The same, drawn at once on this thread.
void drawList(RenderTarget& target, const RenderView& view, const DrawList& list, const SceneLighting& light,
              TextRasterizer& text);

// Fills the view's viewport with the sky seen through each pixel.
void drawSky(RenderTarget& target, const RenderView& view, const SkyColours& sky);

// Whether a quad shows at all (a size, some alpha, and its front to the camera unless it is
// double-sided), and its corners' vertices as drawQuadItem draws them.
bool quadShows(const RenderView& view, const QuadItem& quad);
std::array<RasterVertex, 4> quadVertices(const RenderView& view, const QuadItem& quad);
// Draws one quad (textured when it has an image).
void drawQuadItem(RasterJob& job, const RenderView& view, const QuadItem& quad, const PixelRect& scissor);
void drawQuadItem(RenderTarget& target, const RenderView& view, const QuadItem& quad,
                  const PixelRect& scissor);
// The pixels whose centres a quad covers, as a bounding rectangle (the viewport when the quad
// reaches behind the camera).
PixelRect quadScreenRect(const RenderView& view, const QuadItem& quad);
// The label's box (background and padding included) in its local plane: min and max corners.
std::pair<Vec2, Vec2> textBox(const TextItem& text);
// What of a label may show, in the same plane: the box, the tail under it and the lines, each
// grown by a font size for ink beyond the advances.
std::pair<Vec2, Vec2> textReach(const TextItem& text);
// Where the label is drawn (its model, turned to the camera for a screen-space one); none when
// it is beyond its distance or wholly outside the scissor.
std::optional<Mat4> textPlacement(const RenderView& view, const TextItem& text, const PixelRect& scissor);
// The label's background as the quad drawn at `model`.
QuadItem textBackground(const Mat4& model, const TextItem& text);

}  // namespace oblar
