/*
 * Turns the scene into images in two stages: walk the objects into draw lists, then rasterise the
 * lists. renderFrame does this for each camera that is on, gathering all passes before drawing so
 * that covered items can be dropped across cameras. Thumbnails use the same walk with a target and
 * job of their own. Decoded images and block faces are cached by the renderer; a use marks an
 * entry, and endFrame, called after the drawing, drops the unmarked ones and clears the marks.
 */
#include "platform/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/camera.hpp"
#include "platform/device_bridge.hpp"
#include "platform/image_quad.hpp"
#include "platform/render_cover.hpp"
#include "platform/render_lighting.hpp"
#include "platform/render_metric.hpp"
#include "platform/render_png.hpp"
#include "platform/screen.hpp"
#include "platform/sky.hpp"
#include "platform/text_label.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

// The affine keeps its nine numbers row by row, so each axis is a column, read with a stride of
// three.
Mat4 toMat4(const Affine& a) {
  return Mat4::fromAxes({a.m[0], a.m[3], a.m[6]}, {a.m[1], a.m[4], a.m[7]}, {a.m[2], a.m[5], a.m[8]}, a.t);
}

// The camera's place without its scale.
Mat4 cameraToWorld(const SceneObject& camera) {
  return toMat4(Affine::compose(camera.position(), camera.worldQuaternion(), Vec3::one()));
}

// Larger frames are refused: their buffers alone would take gigabytes.
constexpr double kMaxFrameSide = 16384;
// The limit is 33,554,432 pixels: 16384 x 2048 just passes, while 8192 x 8192 is refused though
// both sides are allowed.
constexpr double kMaxFramePixels = 1 << 25;

// A frame's size in pixels, at least one a side; throws std::length_error beyond the limits.
std::pair<int, int> frameSize(double width, double height) {
  auto side = [](double v) { return v >= 1 ? v : 1; };  // also for NaN
  double w = std::round(side(width)), h = std::round(side(height));
  // Checked while still double, so an infinite or huge size throws before the casts to int below.
  if (w > kMaxFrameSide || h > kMaxFrameSide || w * h > kMaxFramePixels) {
    throw std::length_error("render frame too large: " + std::to_string(w) + " x " + std::to_string(h));
  }
  return {static_cast<int>(w), static_cast<int>(h)};
}

RenderTarget frameTarget(double width, double height) {
  auto [w, h] = frameSize(width, height);
  return RenderTarget(w, h);
}

// Screen points (origin bottom left) to target pixels (rows from the top), kept in int range.
PixelRect toPixels(const ScreenRect& r, double screenHeight, double scale) {
  // Edges are rounded, not sizes, so two rectangles that share an edge in points share it in
  // pixels too. NaN becomes 0, and the clamp keeps lround's result within int.
  auto px = [scale](double v) {
    double p = v * scale;
    return std::isnan(p) ? 0 : static_cast<int>(std::lround(std::clamp(p, -1e9, 1e9)));
  };
  // The top edge comes from the far side of the flipped axis: on a screen 600 high at scale 2, a
  // rectangle with y 0 and height 100 covers rows 1000 to 1200.
  return {px(r.x), px(screenHeight - r.y - r.height), px(r.x + r.width), px(screenHeight - r.y)};
}

ViewProjection projectionOf(const SceneCamera& camera, const ScreenInfo& screen) {
  ViewProjection p;
  p.orthographic = camera.projection() == Projection::Orthographic;
  p.fieldOfView = camera.fieldOfView() * std::numbers::pi / 180;
  Vec2 size = camera.viewSizeOn(screen);
  p.width = size.x;
  p.height = size.y;
  p.near = camera.nearPlane();
  p.far = camera.farPlane();
  return p;
}

// Parents come before their children, which sets the drawing order of the cameras after the main
// one. Cameras that are off are listed too; renderFrame passes over them later.
void findCameras(const SceneObjectPtr& object, std::vector<std::shared_ptr<const SceneCamera>>& out) {
  if (auto camera = std::dynamic_pointer_cast<const SceneCamera>(object)) out.push_back(camera);
  for (const auto& child : object->children()) findCameras(child, out);
}

QuadItem quadItem(const ImageQuad& quad, std::shared_ptr<const RgbaImage> image, bool opaqueImage) {
  return QuadItem{toMat4(quad.worldTransform()), quad.width(),     quad.height(),        quad.anchor(),
                  Color4::from(quad.color()),    std::move(image), quad.isDoubleSided(), opaqueImage};
}

bool everyPixelOpaque(const RgbaImage& image) {
  // Alpha is the fourth byte of each pixel, so the scan starts at 3 and steps by 4.
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) return false;
  }
  return true;
}

// The box around an object's extent and its descendants', in the object's own space.
std::optional<AxisBox> boxInOwnSpace(const SceneObject& object) {
  // A transform that cannot be inverted, such as one with a zero scale, has no own space to
  // measure in; the caller then gets no box.
  std::optional<Affine> toOwn = object.worldTransform().inverse();
  if (!toOwn) return std::nullopt;
  std::optional<AxisBox> out;
  auto visit = [&](auto& self, const SceneObject& o) -> void {
    if (auto b = o.localBoundingBox()) {
      // The box goes from the descendant's space to the world and back into the root object's
      // space, so all boxes can be merged on the same axes.
      AxisBox own = transformBox(*toOwn * o.worldTransform(), *b);
      auto lo = [](double a, double c) { return std::min(a, c); };
      auto hi = [](double a, double c) { return std::max(a, c); };
      if (out) {
        own = {{lo(out->min.x, own.min.x), lo(out->min.y, own.min.y), lo(out->min.z, own.min.z)},
               {hi(out->max.x, own.max.x), hi(out->max.y, own.max.y), hi(out->max.z, own.max.z)}};
      }
      out = own;
    }
    for (const auto& c : o.children()) self(self, *c);
  };
  visit(visit, object);
  return out;
}

// The label's lines as its metric broke them, drawn with the fonts.
TextItem textItem(const TextLabel& label, TextRasterizer& text) {
  std::vector<std::string> lines;
  for (const TextLine& line : label.lines()) lines.push_back(line.text);
  TextItem item;
  item.model = toMat4(label.worldTransform());
  item.layout = text.layoutLines(lines, label.fontSize());
  item.size = {label.width(), label.height()};
  item.colour = label.color();
  item.background = label.backgroundColor();
  item.padding = label.padding();
  item.anchor = label.anchor();
  item.tail = label.hasTail();
  item.screenSpace = label.kind() == TextKind::Screen;
  item.maxDistance = label.maxDistance();
  return item;
}

// Frames smaller than this are drawn on the calling thread alone.
constexpr int kThreadedPixels = 256 * 256;
constexpr unsigned kMaxWorkers = 8;

// hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
int machineThreads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers)); }

int workersFor(const RenderTarget& target) {
  // A target of exactly 256 x 256 already gets the workers; 256 x 255 does not.
  return target.width() * target.height() < kThreadedPixels ? 1 : machineThreads();
}

}  // namespace

// One camera's share of the frame, collected before any is drawn.
struct Renderer::Pass {
  RenderView view;
  bool main;
  SceneLighting light;
  DrawList list;
};

// Carries what stays the same through one walk of the tree, while the scissor is passed as an
// argument because masks change it per branch. The view is held by reference and must outlive the
// walk.
struct Renderer::Walk {
  Walk(const RenderView& v, RenderLayers l, bool all = false) : view(v), layers(l), allLayers(all) {}
  const RenderView& view;
  RenderLayers layers;
  bool allLayers;
  DrawList list;
};

Renderer::Renderer(World& world, const FontPaths& fonts)
    : world_(world), text_(std::make_shared<TextRasterizer>(fonts)), workers_(machineThreads()) {
  // The capture function may still be held by the device bridge when this renderer is gone. alive_
  // dies with the renderer, so the weak pointer tells the function not to touch this.
  std::weak_ptr<int> alive = alive_;
  world.platform().deviceBridge().setCaptureFunction([alive, this]() -> std::optional<ByteData> {
    if (alive.expired()) return std::nullopt;
    try {
      return encodePng(renderFrame(captureScale_));
    } catch (const std::length_error&) {
      return std::nullopt;  // a screen too large to picture
    }
  });
}

Renderer::~Renderer() = default;

std::shared_ptr<const TextMetric> Renderer::fontMetric() const {
  return std::make_shared<FontTextMetric>(text_);
}

RgbaImage Renderer::renderFrame(double scale) {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(scale > 0) || !std::isfinite(scale)) throw std::invalid_argument("render scale must be positive");
  const ScreenInfo& screen = world_.screen();
  auto [width, height] = frameSize(screen.width() * scale, screen.height() * scale);
  // The last frame's buffers serve again when the size is the same: cleared in the bands.
  const bool reuse = target_ && target_->width() == width && target_->height() == height;
  if (!reuse) target_.emplace(width, height);
  RenderTarget& target = *target_;
  job_.reset(target.bounds());
  job_.useWorkers(&workers_, workersFor(target));
  std::vector<std::shared_ptr<const SceneCamera>> cameras;
  findCameras(world_.root(), cameras);
  std::stable_partition(cameras.begin(), cameras.end(),
                        [&](const auto& c) { return c == world_.mainCamera(); });
  // A main camera whose sky covers the frame paints every pixel and resets every depth.
  const auto& main = world_.mainCamera();
  // The front test also fails when the main camera is not in the scene tree, since then it is not
  // collected and paints nothing. The viewport is cut to the target before comparing, so one that
  // reaches past the edges still counts as covering.
  const bool covered = main && main->isOn() && !cameras.empty() && cameras.front() == main &&
                       target.bounds().intersected(toPixels(main->viewportOn(screen), screen.height(), scale)) ==
                           target.bounds();
  // Only a reused target holds old pixels; a new one needs no clear here.
  if (reuse && !covered) job_.clear(target.bounds());
  std::vector<Pass> passes;
  for (const auto& camera : cameras) {
    if (camera->isOn()) collectCamera(*camera, scale, job_.bounds(), passes);
  }
  std::vector<CoverPass> covering;
  // Pointers into passes are taken only now that it has stopped growing; an earlier append could
  // have moved the elements.
  for (Pass& pass : passes) covering.push_back({&pass.view, &pass.list});
  // Must come before the lists are handed to drawList, or the covered items would be drawn anyway.
  skipCovered(covering, job_.bounds());
  for (const Pass& pass : passes) {
    if (pass.main) job_.sky(pass.view, skyColours(world_.loaded<Sky>()));
    job_.clearDepth(pass.view.viewport());
    drawList(job_, pass.view, pass.list, pass.light, *text_);
  }
  RgbaImage image(target.width(), target.height());
  job_.run(target, workersFor(target), &image);
  endFrame();
  return image;
}

void Renderer::collectCamera(const SceneCamera& camera, double scale, const PixelRect& bounds,
                             std::vector<Pass>& passes) {
  const ScreenInfo& screen = world_.screen();
  PixelRect viewport = toPixels(camera.viewportOn(screen), screen.height(), scale);
  // No pass at all is added, so a main camera with an empty viewport paints no sky either.
  if (viewport.empty()) return;
  bool main = &camera == world_.mainCamera().get();
  Pass& pass = passes.emplace_back(Pass{RenderView(cameraToWorld(camera), projectionOf(camera, screen), viewport, scale),
                                        main, sceneLighting(world_.loaded<Sky>(), sun(), main), {}});
  Walk walk{pass.view, camera.layers()};
  // The walk reads pass.view by reference, which holds because nothing is appended to passes until
  // it ends. The starting scissor is the part of the viewport that lies on the target.
  collect(*world_.root(), walk, viewport.intersected(bounds));
  pass.list = std::move(walk.list);
}

BlockBatch Renderer::blockBatch(const VoxelShape& shape) {
  BlockBatch batch;
  // The pivot shift applies first: with a pivot of (2, 0, 2), the block-space point (2, 0, 2)
  // lands on the object's origin, and the world transform then turns the shape about it.
  batch.model = toMat4(shape.worldTransform()) * Mat4::translation(-shape.pivot());
  batch.unlit = shape.isUnlit();
  const unsigned flags = shape.drawFlags();
  batch.seeThrough = flags & kDrawSeeThrough;
  batch.highlighted = flags & kDrawHighlighted;
  batch.grid = flags & kDrawBlockGrid;
  batch.faces = faces(shape, flags & kDrawSkipInnerSeeThroughFaces);
  return batch;
}

std::shared_ptr<const BlockFaces> Renderer::faces(const VoxelShape& shape, bool skipInner) {
  // A missing entry is created empty here, and its empty owner counts as expired, so new and
  // outdated entries take the same path below.
  CachedFaces& cached = faces_[&shape];
  // An entry of a shape since gone (whose place a new one took) is not this shape's.
  if (cached.owner.expired() || !cached.faces || cached.revision != shape.revision() || cached.skipInner != skipInner) {
    cached.owner = shape.weak_from_this();
    cached.revision = shape.revision();
    cached.skipInner = skipInner;
    cached.faces = std::make_shared<const BlockFaces>(
        visibleFaces(shape.blockStore(), shape.palette().entries(), skipInner));
  }
  cached.used = true;
  return cached.faces;
}

void Renderer::endFrame() {
  text_->endFrame();
  forgetUnusedImages();
  // An entry used in this frame survives with its mark cleared; if the next frame does not use it,
  // that frame's sweep erases it. A thumbnail ends with this sweep too, so it counts as a frame.
  for (auto it = faces_.begin(); it != faces_.end();) {
    if (!it->second.used) {
      it = faces_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

void Renderer::collect(const SceneObject& object, Walk& walk, const PixelRect& scissor) {
  // Hidden here ends the whole branch, whereas an object hidden by itself or on another layer is
  // only left out and its children are still visited.
  if (object.isHidden()) return;
  bool drawn = !object.isHiddenSelf() && (walk.allLayers || object.layers().intersects(walk.layers));
  PixelRect childScissor = scissor;
  if (const VoxelShape* shape = object.asVoxelShape()) {
    if (drawn && shape->blockCount() > 0) walk.list.add(blockBatch(*shape), scissor);
  } else if (auto* quad = dynamic_cast<const ImageQuad*>(&object)) {
    // Empty bytes and bytes that fail to decode both give a null image, and the quad is still
    // added. The pointer stays valid because adding to a multimap does not move its entries.
    const CachedImage* cached = quad->image().empty() ? nullptr : &image(quad->image());
    QuadItem item = quadItem(*quad, cached ? cached->image : nullptr, cached && cached->opaque);
    // A mask clips its descendants even when it is not drawn itself, and nested masks narrow
    // further: columns 0 to 100 cut by a mask over 50 to 150 leave 50 to 100. The mask's own quad
    // keeps the outer scissor. This must be computed before item is moved into the list.
    if (quad->isMask()) childScissor = scissor.intersected(quadScreenRect(walk.view, item));
    if (drawn) walk.list.add(std::move(item), scissor);
  } else if (auto* label = dynamic_cast<const TextLabel*>(&object)) {
    if (drawn) walk.list.add(textItem(*label, *text_), scissor);
  }
  for (const auto& child : object.children()) collect(*child, walk, childScissor);
}

RgbaImage Renderer::renderThumbnail(const VoxelShape& shape, int size) {
  RenderTarget target = frameTarget(size, size);
  std::optional<AxisBox> box = boxInOwnSpace(shape);
  if (!box) return target.toImage();
  ViewProjection p;
  p.fieldOfView = std::numbers::pi / 6;
  // Half the box's diagonal is the radius of a sphere around it, so the shape fits from any angle.
  // The floor keeps near below far for a box without size.
  double radius = std::max(box->size().length() / 2, 1e-6);
  // At this distance the sphere just touches the sides of the 30 degree view: radius 1 gives 1 /
  // sin(15 degrees), about 3.86, with near at 2.85 and far at 4.87.
  double distance = radius / std::sin(p.fieldOfView / 2);
  p.near = distance - radius * 1.01;
  p.far = distance + radius * 1.01;
  // In the shape's own space: from its front (+Z side), above and to the left.
  Quaternion turn = Quaternion::fromEuler({0.45, std::numbers::pi - 0.6, 0});
  Vec3 forward = turn.rotate(Vec3::forward());
  // The camera is placed in the shape's space and then carried into the world, so the picture does
  // not depend on where the shape stands or how it is turned.
  Mat4 camera =
      toMat4(shape.worldTransform()) * Mat4::fromAxes(turn.rotate(Vec3::right()), turn.rotate(Vec3::up()),
                                                      forward, box->center() - forward * distance);
  RenderView view(camera, p, target.bounds());
  SceneLighting light;
  // The light is turned along with the camera, so the shading stays the same as well.
  light.direction = shape.localToWorldDirection(light.direction);
  // Layers are ignored for a thumbnail, but hidden objects are still left out by collect.
  Walk walk{view, {}, true};
  collect(shape, walk, target.bounds());
  RasterJob job(target.bounds());
  job.useWorkers(&workers_, workersFor(target));
  drawList(job, view, walk.list, light, *text_);
  job.run(target, workersFor(target));
  endFrame();
  return target.toImage();
}

const Renderer::CachedImage& Renderer::image(const ByteData& bytes) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  auto [first, last] = images_.equal_range(hash);
  // The hash only narrows the search; comparing the bytes keeps two images with the same hash
  // apart, which is why the map allows several entries per key.
  auto it = std::find_if(first, last, [&](const auto& e) { return e.second.bytes == bytes; });
  // A miss is the end of the equal range, not the end of the map.
  if (it == last) {
    PngDecodeResult r = decodePng(bytes);
    std::shared_ptr<const RgbaImage> img =
        r.image ? std::make_shared<const RgbaImage>(std::move(*r.image)) : nullptr;
    const bool opaque = img && everyPixelOpaque(*img);
    // A failed decode is stored as well, so bad bytes are not decoded again in every frame that
    // uses them.
    it = images_.emplace(hash, CachedImage{bytes, std::move(img), opaque});
  }
  it->second.used = true;
  return it->second;
}

// References returned by image stay valid until this erases their entry, so it must not run during
// a walk.
void Renderer::forgetUnusedImages() {
  for (auto it = images_.begin(); it != images_.end();) {
    if (!it->second.used) {
      it = images_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

std::optional<SunLight> Renderer::sun() const {
  std::optional<SunLight> found;
  auto visit = [&](auto& self, const SceneObject& o) -> void {
    // Once a light is found, the remaining branches return at once, so the first in tree order
    // wins.
    if (found) return;
    if (auto* light = dynamic_cast<const SceneLight*>(&o); light && light->on) {
      found = SunLight{light->forward(), light->color, light->intensity};
      return;
    }
    for (const auto& c : o.children()) self(self, *c);
  };
  visit(visit, *world_.root());
  return found;
}

}  // namespace oblar
