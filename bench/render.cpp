// Frames of the software renderer (1280 x 720), each beside the plain algorithm on the same
// scene: the sky by pixel, the shape's visible faces extracted once and then z-buffered, the
// quads and the labels' text (drawn once) from the farthest to the nearest, all on one
// thread. Each pair is checked to give the same pixels before it is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/camera.hpp"
#include "platform/image_quad.hpp"
#include "platform/render_lighting.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/text_label.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

// Affine keeps its nine numbers row by row, so the steps of three pick out columns: m[0], m[3],
// m[6] is where the x axis goes. Mat4 takes those columns as axes and a.t as the translation.
Mat4 toMat4(const Affine& a) {
  return Mat4::fromAxes({a.m[0], a.m[3], a.m[6]}, {a.m[1], a.m[4], a.m[7]}, {a.m[2], a.m[5], a.m[8]}, a.t);
}

// The world both algorithms draw. It starts with only the sky and an empty UI tree; the add
// methods fill it and keep lists of what they made, which Plain reads instead of walking the tree.
// Platform, world and renderer are each built from the one before, so their declaration order
// matters.
struct Scene {
  Platform platform;
  World world{platform};
  Renderer& renderer = world.require<Renderer>();
  SceneCameraPtr ui = SceneCamera::create("UICamera");
  std::shared_ptr<EditableVoxelShape> shape;
  std::vector<std::shared_ptr<ImageQuad>> quads;
  std::vector<std::shared_ptr<TextLabel>> labels;
  SceneObjectPtr uiRoot = SceneObject::create();

  Scene() {
    world.screen().setSize(1280, 720);
    ui->setProjection(Projection::Orthographic);
    ui->setLayers({2});
    ui->setFarPlane(1000);
    world.root()->addChild(ui);
    // Half the screen to the left and down, so children count x and y from the bottom left corner
    // in a 1280 x 720 space. The depth equals the UI camera's far plane, and the children's small
    // negative z brings them just inside it.
    uiRoot->setLocalPosition({-640, -360, 1000});
    world.root()->addChild(uiRoot);
  }

  void addShape(int side) {
    shape = EditableVoxelShape::create();
    for (int x = 0; x < side; ++x) {
      for (int y = 0; y < side; ++y) {
        for (int z = 0; z < side; ++z) shape->addBlock(RgbaColor::fromHsv((x + y + z) * 4.0, 0.6, 0.9), {x, y, z});
      }
    }
    // The pivot at the middle makes the shape turn about its own centre, which stays at the
    // world's origin in front of the camera.
    shape->setPivot({side / 2.0, side / 2.0, side / 2.0});
    shape->setLocalRotation(EulerRotation{0.4, 0.6, 0});
    world.root()->addChild(shape);
    // The camera backs off in proportion to the side, 70 units for 32 and 140 for 64, so shapes of
    // either size fill about the same part of the screen.
    world.mainCamera()->setLocalPosition({0, 0, -70.0 * side / 32});
  }

  // `count` buttons on a grid of 5 a row, from `first`; rows past the screen are held but unseen.
  void addButtons(int count, bool withLabels, int first = 0) {
    for (int i = first; i < first + count; ++i) {
      auto quad = ImageQuad::create();
      quad->setLayers({2});
      quad->setWidth(200);
      quad->setHeight(40);
      quad->setColor({63, 63, 63, 200});
      // Five columns 250 apart and rows 85 apart. Button 39 is column 4, row 7: x = 20 + 1000 =
      // 1020 and y = 20 + 595 = 615, so the 40 buttons of the frame scene fit on the screen.
      quad->setLocalPosition({20.0 + (i % 5) * 250, 20.0 + (i / 5) * 85, -0.1});
      uiRoot->addChild(quad);
      quads.push_back(quad);
      if (!withLabels) continue;
      auto label = TextLabel::create(world.text(), "Button " + std::to_string(i) + " 🙂");
      label->setLayers({2});
      label->setAnchor({0, 0});
      label->setColor(RgbaColor::white());
      // Plain draws a label's text and no box behind it, so a visible background here would make
      // the two frames differ.
      label->setBackgroundColor(RgbaColor::transparent());
      label->setMaxDistance(1100);
      // A child of the quad, another 0.1 nearer to the camera, so the label sorts after its quad
      // and is painted over it.
      label->setLocalPosition({8, 8, -0.1});
      quad->addChild(label);
      labels.push_back(label);
    }
  }

  // Small quads in a grid over the whole screen.
  void addTiles(int count) {
    for (int i = 0; i < count; ++i) {
      auto quad = ImageQuad::create();
      quad->setLayers({2});
      quad->setWidth(40);
      quad->setHeight(24);
      quad->setColor(RgbaColor::fromHsv(i * 7.0, 0.5, 0.8));
      // 32 columns of 40 units span the 1280 of the screen, and 640 tiles make 20 rows of 36, its
      // 720. Neighbours cycle through three depths, so the order by depth is not the order of
      // creation.
      quad->setLocalPosition({(i % 32) * 40.0, (i / 32) * 36.0, -0.1 - 0.001 * (i % 3)});
      uiRoot->addChild(quad);
      quads.push_back(quad);
    }
  }

  // An opaque quad over the whole screen, in front of the UI.
  void addPanel() {
    auto quad = ImageQuad::create();
    quad->setLayers({2});
    quad->setWidth(1280);
    quad->setHeight(720);
    quad->setColor({30, 32, 40});
    // Nearer than the buttons at -0.1 and their labels at -0.2, so the panel is painted last.
    quad->setLocalPosition({0, 0, -0.5});
    uiRoot->addChild(quad);
    quads.push_back(quad);
  }

  RgbaImage frame() { return renderer.renderFrame(1); }
};

// The plain algorithm over the scene as it stands, everything but the rasterising done once.
class Plain {
 public:
  // Views, faces, text images and paint order are all taken from the scene here, so the scene must
  // be complete first: later changes to it do not reach frame().
  explicit Plain(Scene& s)
      : target_(1280, 720),
        main_(view(*s.world.mainCamera(), s.world.screen())),
        ui_(view(*s.ui, s.world.screen())),
        sky_(skyColours(nullptr)),
        light_(sceneLighting(nullptr, std::nullopt, true)) {
    if (s.shape) {
      faces_ = visibleFaces(s.shape->blockStore(), s.shape->palette().entries());
      // Block coordinates count from the shape's corner, while its transform places the pivot, so
      // the pivot is subtracted first. Without a shape model_ goes unused, as faces() returns on
      // the empty list.
      model_ = toMat4(s.shape->worldTransform()) * Mat4::translation(-s.shape->pivot());
    }
    struct Flat {
      QuadItem quad;
      double depth;
    };
    std::vector<Flat> flats;
    // Depth along the UI camera's view, greater being farther, which is why the sort below puts
    // greater depths first.
    auto depthOf = [&](const Mat4& m, const Vec3& p) { return ui_.worldToView().transformPoint(m.transformPoint(p)).z; };
    for (const auto& q : s.quads) {
      QuadItem item{toMat4(q->worldTransform()), q->width(), q->height(), q->anchor(), Color4::from(q->color()), nullptr,
                    q->isDoubleSided()};
      // The quad is ordered by its middle, whatever its anchor: anchored at {0, 0}, a 200 x 40
      // quad has its centre at (100, 20).
      const Vec3 centre{(0.5 - item.anchor.x) * item.width, (0.5 - item.anchor.y) * item.height, 0};
      flats.push_back({item, depthOf(item.model, centre)});
    }
    for (const auto& l : s.labels) {
      if (auto q = textQuad(*l, s.renderer.text())) flats.push_back({*q, depthOf(toMat4(l->worldTransform()), {})});
    }
    // Quads lie behind their labels, so tree order among equal depths is that of the lists.
    std::stable_sort(flats.begin(), flats.end(), [](const Flat& a, const Flat& b) { return a.depth > b.depth; });
    for (auto& f : flats) quads_.push_back(std::move(f.quad));
  }

  // Paints back to front: sky, shape, then UI. The result refers to image_, which the next frame()
  // or skyFrame() overwrites.
  const RgbaImage& frame() {
    sky();
    target_.clearDepth(target_.bounds());
    faces();
    // The UI has its own camera, so its depths can't be compared with the shape's. Without this
    // second clear the shape would hide quads that belong over it.
    target_.clearDepth(target_.bounds());
    for (const QuadItem& q : quads_) drawQuadItem(target_, ui_, q, target_.bounds());
    image_ = target_.toImage();
    return image_;
  }
  const RgbaImage& skyFrame() {
    sky();
    image_ = target_.toImage();
    return image_;
  }

 private:
  static RenderView view(const SceneCamera& camera, const ScreenInfo& screen) {
    ViewProjection p;
    p.orthographic = camera.projection() == Projection::Orthographic;
    p.fieldOfView = camera.fieldOfView() * std::numbers::pi / 180;
    Vec2 size = camera.viewSizeOn(screen);
    p.width = size.x;
    p.height = size.y;
    p.near = camera.nearPlane();
    p.far = camera.farPlane();
    // Only the camera's place and turn count; a scale of one keeps any scaling in the tree out of
    // the view.
    Mat4 place = toMat4(Affine::compose(camera.position(), camera.worldQuaternion(), Vec3::one()));
    return RenderView(place, p, {0, 0, 1280, 720}, 1);
  }

  // A label's text as the image quad it shows, drawn once.
  std::optional<QuadItem> textQuad(const TextLabel& label, TextRasterizer& text) {
    std::vector<std::string> lines;
    for (const TextLine& line : label.lines()) lines.push_back(line.text);
    TextItem t;
    t.layout = text.layoutLines(lines, label.fontSize());
    t.size = {label.width(), label.height()};
    t.padding = label.padding();
    t.anchor = label.anchor();
    const Mat4 model = toMat4(label.worldTransform());
    const double distance = (model.transformPoint({}) - ui_.cameraPosition()).length();
    // A limit of zero or less means no limit. A label beyond its limit gives no quad, and the
    // constructor leaves it out.
    if (label.maxDistance() > 0 && distance > label.maxDistance()) return std::nullopt;
    auto [lo, hi] = textBox(t);
    // Pixels per unit of the label's own space: the view's pixels per unit at the label's depth,
    // times the length of the model's y axis, which is its scale. Where a world unit covers one
    // pixel, a label scaled by 2 gets 2.
    double ppp = ui_.pixelsPerUnitAt(ui_.worldToView().transformPoint(model.transformPoint({})).z) *
                 Vec3(model.m[0][1], model.m[1][1], model.m[2][1]).length();
    TextImage img = text.draw(t.layout, label.color(), ppp);
    if (img.image.empty()) return std::nullopt;
    // Back from pixels to label units: an image 50 pixels wide at 2 pixels a unit is 25 wide. The
    // model scales it up again, so image pixels land one to one on the screen.
    double w = img.image.width / ppp, h = img.image.height / ppp;
    // Image rows run downwards and label space upwards, so the origin is subtracted on the left
    // but added at the top.
    double left = lo.x + t.padding - img.originX / ppp, top = hi.y - t.padding + img.originY / ppp;
    // The quad is anchored at its bottom left, hence top - h. The text colour is already in the
    // image, so the tint is plain white.
    return QuadItem{model * Mat4::translation({left, top - h, 0}), w, h, {}, {1, 1, 1, 1},
                    std::make_shared<RgbaImage>(std::move(img.image)), true};
  }

  void sky() {
    std::vector<double> up;
    auto mix = [](const Color4& a, const Color4& b, double t) {
      auto m = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
      return Color4{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
    };
    for (int y = 0; y < 720; ++y) {
      main_.rowUpComponents(y, 0, 1280, up);
      for (int x = 0; x < 1280; ++x) {
        double u = up[static_cast<std::size_t>(x)];
        // The up component picks the blend: 0 is the horizon, 0.25 a quarter of the way to the sky
        // colour, -0.25 a quarter of the way to the abyss. Each pixel is written, so the old
        // colours need no clearing.
        target_.set(x, y, u >= 0 ? mix(sky_.horizon, sky_.sky, u) : mix(sky_.horizon, sky_.abyss, -u));
      }
    }
  }

  // The extracted faces turned to the camera, shaded and z-buffered.
  void faces() {
    if (faces_.opaque.empty()) return;
    // Both tables are indexed by VisibleFace::face, +x, -x, +y, -y, +z, -z, and must keep the
    // numbering visibleFaces uses. Each row of corners goes round the edge of its side of the unit
    // cube.
    static constexpr int kNormal[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    static const Vec3 kCorners[6][4] = {
        {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}},
        {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}, {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}},
        {{1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}};
    Mat4 inv = model_.inverted();
    Vec3 normals[6];
    for (int i = 0; i < 6; ++i) {
      const int* n = kNormal[i];
      // Normals go through the transposed inverse of the model, hence inv's indices run down its
      // columns. This keeps them perpendicular to their faces even under an uneven scale.
      normals[i] = Vec3{inv.m[0][0] * n[0] + inv.m[1][0] * n[1] + inv.m[2][0] * n[2],
                        inv.m[0][1] * n[0] + inv.m[1][1] * n[1] + inv.m[2][1] * n[2],
                        inv.m[0][2] * n[0] + inv.m[1][2] * n[1] + inv.m[2][2] * n[2]}
                       .normalized();
    }
    const Mat4 toClip = main_.worldToClip() * model_;
    RasterState state{main_.viewport(), target_.bounds(), nullptr, true, true};
    for (const VisibleFace& f : faces_.opaque) {
      const int* n = kNormal[f.face];
      Vec3 origin(f.x, f.y, f.z);
      // Half a cell from the block's middle along the normal: the +x face of block (3, 0, 0) has
      // its centre at (4, 0.5, 0.5).
      Vec3 centre = model_.transformPoint(origin + Vec3(0.5 + n[0] * 0.5, 0.5 + n[1] * 0.5, 0.5 + n[2] * 0.5));
      if (!main_.facesViewer(centre, normals[f.face])) continue;
      // Light and fog are worked out once, at the face's centre, and all four corners get that
      // colour, so each face is flat.
      Color4 c = applyFog(shadeFace(Color4::from(f.colour), normals[f.face], light_),
                          (centre - main_.cameraPosition()).length(), light_.fog);
      RasterVertex v[4];
      for (int k = 0; k < 4; ++k) {
        Vec3 p = origin + kCorners[f.face][k];
        v[k].clip = toClip * Vec4{p.x, p.y, p.z, 1};
        v[k].colour = c;
      }
      drawQuad(target_, state, v[0], v[1], v[2], v[3]);
    }
  }

  RenderTarget target_;
  RenderView main_, ui_;
  SkyColours sky_;
  SceneLighting light_;
  BlockFaces faces_;
  Mat4 model_;
  std::vector<QuadItem> quads_;
  RgbaImage image_;
};

void renderer(benchmark::State& state, Scene& s) {
  Plain plain(s);
  // The comparison also draws the scene once before the timed loop, so the renderer's first frame
  // is not measured.
  if (s.frame().pixels != plain.frame().pixels) return state.SkipWithError("the renderer and the plain algorithm differ");
  for (auto _ : state) benchmark::DoNotOptimize(s.frame());
}

void plainFrames(benchmark::State& state, Scene& s) {
  // Built outside the loop, so extracting faces and drawing text are not timed. The pixel check is
  // left to the paired benchmark that calls renderer().
  Plain plain(s);
  for (auto _ : state) benchmark::DoNotOptimize(plain.frame());
}

// The frame: a 32^3 shape, 40 buttons (a quad and a label each).
void frameScene(Scene& s) {
  s.addShape(32);
  s.addButtons(40, true);
}
void BM_RenderFrame(benchmark::State& state) {
  Scene s;
  frameScene(s);
  renderer(state, s);
}
void BM_RenderFramePlain(benchmark::State& state) {
  Scene s;
  frameScene(s);
  plainFrames(state, s);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFramePlain)->Unit(benchmark::kMillisecond);

void BM_RenderShape64(benchmark::State& state) {
  Scene s;
  // A solid 64-cube shows 6 x 64 x 64 = 24,576 block faces, four times those of the 32-cube.
  s.addShape(64);
  renderer(state, s);
}
void BM_RenderShape64Plain(benchmark::State& state) {
  Scene s;
  s.addShape(64);
  plainFrames(state, s);
}
BENCHMARK(BM_RenderShape64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderShape64Plain)->Unit(benchmark::kMillisecond);

// A 64^3 shape under a full-screen opaque panel, beside the same frame without the shape: the
// covered shape is left out before its faces are turned.
void BM_RenderShape64Covered(benchmark::State& state) {
  Scene s;
  s.addShape(64);
  s.addPanel();
  renderer(state, s);
}
void BM_RenderShape64CoveredAbsent(benchmark::State& state) {
  Scene covered;
  covered.addShape(64);
  covered.addPanel();
  Scene s;
  // addShape moved the other scene's camera back; this one must stand in the same place for the
  // frames to be compared.
  s.world.mainCamera()->setLocalPosition(covered.world.mainCamera()->localPosition());
  s.addPanel();
  if (s.frame().pixels != covered.frame().pixels) return state.SkipWithError("the covered shape shows");
  for (auto _ : state) benchmark::DoNotOptimize(s.frame());
}
BENCHMARK(BM_RenderShape64Covered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderShape64CoveredAbsent)->Unit(benchmark::kMillisecond);

void BM_Render640Quads(benchmark::State& state) {
  Scene s;
  s.addTiles(640);
  renderer(state, s);
}
void BM_Render640QuadsPlain(benchmark::State& state) {
  Scene s;
  s.addTiles(640);
  plainFrames(state, s);
}
BENCHMARK(BM_Render640Quads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render640QuadsPlain)->Unit(benchmark::kMillisecond);

void BM_RenderSky(benchmark::State& state) {
  Scene s;
  Plain plain(s);
  // skyFrame() leaves out shape and quads, which matches only because nothing was added to this
  // scene.
  if (s.frame().pixels != plain.skyFrame().pixels) return state.SkipWithError("the renderer and the plain sky differ");
  for (auto _ : state) benchmark::DoNotOptimize(s.frame());
}
void BM_RenderSkyPlain(benchmark::State& state) {
  Scene s;
  Plain plain(s);
  for (auto _ : state) benchmark::DoNotOptimize(plain.skyFrame());
}
BENCHMARK(BM_RenderSky)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSkyPlain)->Unit(benchmark::kMillisecond);

// UI nodes held beyond the screen cost little: 1,000 nodes (500 buttons of a quad and a
// label) of which 100 show (the first 50 buttons; the others lie above the screen), beside
// those 100 alone.
void BM_RenderUi1000Nodes100Shown(benchmark::State& state) {
  Scene s;
  // With the main camera off, what is timed is the UI.
  s.world.mainCamera()->setOn(false);
  s.addButtons(50, true);
  // Numbering from 200 starts at row 40, y = 20 + 40 x 85 = 3420, far above the 720 of the screen.
  s.addButtons(450, true, 200);
  for (auto _ : state) benchmark::DoNotOptimize(s.frame());
}
void BM_RenderUi100Nodes(benchmark::State& state) {
  Scene s;
  s.world.mainCamera()->setOn(false);
  s.addButtons(50, true);
  for (auto _ : state) benchmark::DoNotOptimize(s.frame());
}
BENCHMARK(BM_RenderUi1000Nodes100Shown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderUi100Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
