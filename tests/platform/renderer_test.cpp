/*
 * Renders whole frames of small worlds and probes their pixels, covering blocks, sky, UI quads,
 * masks, labels, thumbnails and screen capture. The fixture supplies a perspective main camera for
 * the world and an orthographic camera for the UI, whose layer the quads and most labels join. A
 * test builds its scene, often turns the main camera off so that uncovered pixels stay
 * transparent, and then takes a frame. The renderer keeps data between frames, so several tests
 * change the scene and render again, comparing with a new renderer or an expected colour.
 */
#include "platform/renderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/camera.hpp"
#include "platform/device_bridge.hpp"
#include "platform/image_quad.hpp"
#include "platform/render_png.hpp"
#include "platform/screen.hpp"
#include "platform/sky.hpp"
#include "platform/text_label.hpp"
#include "platform/voxel_shape.hpp"
#include "render_probe.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

using testing::pixelNear;

// A world with a small screen, its main camera at (0.5, 0.5, -3) looking along +Z, and an
// orthographic UI camera on layer 2 whose root puts UI points on screen points.
struct RenderFixture : testing::WorldFixture {
  static constexpr int kSize = 40;
  // The base class is built before these members, so the world is ready for their initializers.
  Renderer& renderer = world.require<Renderer>();
  SceneCameraPtr ui = SceneCamera::create("UICamera");
  SceneObjectPtr uiRoot = SceneObject::create("UIRoot");

  RenderFixture() {
    world.screen().setSize(kSize, kSize);
    world.mainCamera()->setLocalPosition({0.5, 0.5, -3});
    ui->setProjection(Projection::Orthographic);
    ui->setLayers({2});
    ui->setFarPlane(1000);
    world.root()->addChild(ui);
    // Moving the root by half the screen puts UI point (0, 0) in the bottom left corner. Its depth
    // of 1000 lies on the far plane, and quads step towards the camera from there, the first at
    // 999.9.
    uiRoot->setLocalPosition({-kSize / 2.0, -kSize / 2.0, 1000});
    world.root()->addChild(uiRoot);
  }

  std::shared_ptr<EditableVoxelShape> block(const RgbaColor& c, const SceneObjectPtr& parent) {
    auto shape = EditableVoxelShape::create("Block");
    shape->addBlock(c, {0, 0, 0});
    parent->addChild(shape);
    return shape;
  }

  // A UI quad at (x, y) in points, `depth` steps in front of its parent.
  std::shared_ptr<ImageQuad> quad(const SceneObjectPtr& parent, double x, double y, double w, double h,
                                  const RgbaColor& c, int depth = 1) {
    auto q = ImageQuad::create();
    q->setLayers({2});
    q->setWidth(w);
    q->setHeight(h);
    q->setColor(c);
    // The camera looks along +Z, so a negative z is nearer. The step is relative to the parent: a
    // child at depth 1 of a quad at depth 1 ends up 0.2 in front of the root.
    q->setLocalPosition({x, y, -0.1 * depth});
    parent->addChild(q);
    return q;
  }

  RgbaImage frame() { return renderer.renderFrame(); }
};

// Image rows count from the top; UI points from the bottom.
int row(double uiY) { return RenderFixture::kSize - 1 - static_cast<int>(uiY); }

TEST(RendererTest, BlockSeenFromTheFrontOverTheSky) {
  RenderFixture f;
  f.block({200, 100, 40}, f.world.root());
  RgbaImage img = f.frame();
  // The face towards the camera, in the default sky's light and sun.
  Color4 face =
      shadeFace(Color4::from({200, 100, 40}), {0, 0, -1}, sceneLighting(nullptr, std::nullopt, true));
  // The camera faces the middle of the block, so the centre pixel shows its front. The expected
  // colour comes from the shared shading function, so this checks the light and normal that the
  // renderer uses, not the formula itself.
  EXPECT_TRUE(pixelNear(img, 20, 20, face.toRgba()));
  // The centre of row 20 is half a pixel below eye level, where the sky's gradient has already
  // begun, hence the wider tolerance.
  EXPECT_TRUE(pixelNear(img, 0, 20, {137, 222, 229}, 12));  // the horizon beside it
  EXPECT_EQ(img.pixels, f.frame().pixels);                  // the same scene, the same picture
}

TEST(RendererTest, SkySunAndCaptureComeFromTheWorld) {
  RenderFixture f;
  f.block({200, 100, 40}, f.world.root());
  Sky& sky = f.world.require<Sky>();
  // Giving the horizon and the abyss one colour makes the sky flat below eye level, so the bottom
  // left pixel can be compared closely.
  sky.sky.horizonColor = {10, 20, 30};
  sky.sky.abyssColor = {10, 20, 30};
  auto sun = SceneLight::create();
  sun->intensity = 0.5;  // along +Z, onto the face the camera sees
  f.world.root()->addChild(sun);
  RgbaImage img = f.frame();
  Color4 face = shadeFace(Color4::from({200, 100, 40}), {0, 0, -1},
                          sceneLighting(&sky, SunLight{{0, 0, 1}, RgbaColor::white(), 0.5}, true));
  EXPECT_TRUE(pixelNear(img, 20, 20, face.toRgba()));
  EXPECT_TRUE(pixelNear(img, 0, 39, {10, 20, 30}));

  // The capture path draws its own frame and encodes it; after decoding it must equal the direct
  // frame exactly.
  std::optional<ByteData> png = f.platform.deviceBridge().captureScreen();
  ASSERT_TRUE(png);
  PngDecodeResult shot = decodePng(*png);
  ASSERT_TRUE(shot.image);
  EXPECT_EQ(shot.image->pixels, img.pixels);
}

// The sky is kept between frames: each frame still shows what a new renderer draws after the
// camera turns, the sky's colours change, the scale changes or the camera stops covering
// the screen.
TEST(RendererTest, KeptSkyFollowsTheCameraAndTheColours) {
  RenderFixture f;
  f.block({200, 100, 40}, f.world.root());
  Sky& sky = f.world.require<Sky>();
  // A new renderer has kept nothing, so a difference means that the long-lived one reused a stale
  // sky. The changes below add up, and each call tests the step from the state before it.
  auto same = [&](double scale, const char* what) {
    RgbaImage kept = f.renderer.renderFrame(scale);
    Renderer fresh(f.world);
    EXPECT_EQ(kept.pixels, fresh.renderFrame(scale).pixels) << what;
  };
  same(1, "first frame");
  same(1, "the same frame again");
  f.world.mainCamera()->setLocalRotation(EulerRotation(0.3, 0.2, 0));
  same(1, "turned camera");
  sky.sky.skyColor = {200, 10, 10};
  same(1, "new sky colour");
  same(2, "larger scale");
  // Only the left half is covered now, so sky kept from the full-screen frames must not remain on
  // the right.
  f.world.mainCamera()->setViewport(ScreenRect{0, 0, 20, 40});
  same(1, "half viewport");
  f.world.mainCamera()->setOn(false);
  same(1, "camera off");
}

TEST(RendererTest, OrthographicUiCameraDrawsOverThePerspectiveOne) {
  RenderFixture f;
  auto wall = f.block({255, 0, 0}, f.world.root());  // fills the main view
  wall->setLocalScale({40, 40, 1});
  wall->setLocalPosition({-20, -20, 0});
  f.world.mainCamera()->setLocalPosition({0, 0, -3});
  // The wall is 3 units from its camera and this quad 999.9 from its own, so the wall would hide
  // the quad if the two cameras shared depth values.
  f.quad(f.uiRoot, 0, 0, 20, 40, {0, 255, 0});  // far behind the block in depth
  RgbaImage img = f.frame();
  EXPECT_TRUE(pixelNear(img, 5, 20, {0, 255, 0}));
  // A red surface reflects no green, so zero here means that the UI quad does not reach past its
  // 20 points.
  EXPECT_EQ(img.at(30, 20).g, 0);  // the block, lit
  EXPECT_GT(img.at(30, 20).r, 100);
}

TEST(RendererTest, QuadOverAnotherWithAlphaAndAnImage) {
  RenderFixture f;
  f.world.mainCamera()->setOn(false);
  auto back = f.quad(f.uiRoot, 0, 0, 40, 40, {0, 0, 255});
  // The quad is placed relative to its parent and blends over it once: half red over blue gives
  // {128, 0, 127}.
  f.quad(back, 10, 10, 20, 20, {255, 0, 0, 128});
  RgbaImage tex(1, 1);
  tex.set(0, 0, {0, 255, 0});
  // A white tint leaves the image's own colour unchanged, and depth 2 puts it in front of the blue
  // quad.
  auto pic = f.quad(f.uiRoot, 0, 30, 10, 10, RgbaColor::white(), 2);
  pic->setImage(encodePng(tex));
  auto bad = f.quad(f.uiRoot, 30, 30, 10, 10, {255, 255, 0}, 2);
  bad->setImage({0xFF, 0xD8, 0xFF});  // not a PNG: the colour alone
  RgbaImage img = f.frame();
  EXPECT_TRUE(pixelNear(img, 20, row(20), {128, 0, 127}));
  EXPECT_TRUE(pixelNear(img, 5, row(5), {0, 0, 255}));
  EXPECT_TRUE(pixelNear(img, 5, row(35), {0, 255, 0}));
  EXPECT_TRUE(pixelNear(img, 35, row(35), {255, 255, 0}));
}

TEST(RendererTest, MaskClipsItsDescendants) {
  RenderFixture f;
  f.world.mainCamera()->setOn(false);
  auto mask = f.quad(f.uiRoot, 10, 10, 20, 20, RgbaColor::white());
  mask->setMask(true);
  // A plain object between the mask and the quad shows that clipping reaches all the way down the
  // tree, not just to direct children.
  auto holder = SceneObject::create();
  mask->addChild(holder);
  // Offsets add up, so the quad covers 20 to 50 in both directions and only 20 to 30 lies inside
  // the mask.
  f.quad(holder, 10, 10, 30, 30, {0, 255, 0}, 2);  // reaches past the mask's right and top
  RgbaImage img = f.frame();
  EXPECT_TRUE(pixelNear(img, 25, row(25), {0, 255, 0}));
  EXPECT_TRUE(pixelNear(img, 15, row(15), RgbaColor::white()));
  EXPECT_TRUE(pixelNear(img, 35, row(25), RgbaColor::transparent()));
  EXPECT_TRUE(pixelNear(img, 25, row(35), RgbaColor::transparent()));
}

TEST(RendererTest, TextLabelDrawsItsMeasuredBox) {
  RenderFixture f;
  f.world.mainCamera()->setOn(false);
  auto label = TextLabel::create(f.world.text(), "Hi");
  label->setLayers({2});
  // With this anchor the position is the label's bottom left corner, so the box starts at (5, 8)
  // and grows right and up, leaving room for the tail below.
  label->setAnchor({0, 0});
  label->setFontSize(10);
  label->setBackgroundColor({0, 0, 255});
  label->setColor(RgbaColor::white());
  label->setLocalPosition({5, 8, -0.1});
  label->setMaxDistance(1100);  // the UI lies 1000 away
  label->setTail(true);
  f.uiRoot->addChild(label);
  RgbaImage img = f.frame();
  // The size need not be whole, so the pixel at right or top may be partly covered. The checks
  // below therefore look one pixel inside the box and one beyond it.
  int right = 5 + static_cast<int>(label->width()), top = 8 + static_cast<int>(label->height());
  EXPECT_TRUE(pixelNear(img, 5 + static_cast<int>(label->width() / 2), row(7), {0, 0, 255}));  // the tail
  EXPECT_TRUE(pixelNear(img, 5, row(7), RgbaColor::transparent()));
  EXPECT_TRUE(pixelNear(img, 5, row(8), {0, 0, 255}));
  EXPECT_TRUE(pixelNear(img, right - 1, row(top - 1), {0, 0, 255}));
  EXPECT_TRUE(pixelNear(img, right + 1, row(9), RgbaColor::transparent()));
  EXPECT_TRUE(pixelNear(img, 6, row(top + 1), RgbaColor::transparent()));
  int ink = 0;
  for (int y = row(top); y <= row(8); ++y) {
    // The background has no red, so strong red can only come from the white text.
    for (int x = 5; x < right; ++x) ink += img.at(x, y).r > 128;
  }
  EXPECT_GT(ink, 10);
}

// Emoji and symbol labels (the editor's buttons) show their glyphs over their background,
// measured by either metric, at either scale.
TEST(RendererTest, EmojiLabelsShowTheirGlyphs) {
  for (bool fontMetric : {false, true}) {
    for (const char* text : {"💾", "📷", "👤", "✏️", "🪞", "🧪", "↻", "❌"}) {
      for (double scale : {1.0, 2.0}) {
        RenderFixture f;
        f.world.mainCamera()->setOn(false);
        // Set before the label is made, so that it is measured by this metric from the start.
        if (fontMetric) f.world.text().metric = f.renderer.fontMetric();
        auto label = TextLabel::create(f.world.text(), text);
        label->setLayers({2});
        label->setAnchor({0, 0});
        label->setBackgroundColor({60, 60, 60});
        label->setColor(RgbaColor::white());
        label->setLocalPosition({4, 4, -0.1});
        label->setMaxDistance(1100);
        f.uiRoot->addChild(label);
        RgbaImage img = f.renderer.renderFrame(scale);
        int ink = 0;
        for (int y = 0; y < img.height; ++y) {
          // Emoji bring colours of their own, so ink is counted as opaque pixels that differ from
          // the background.
          for (int x = 0; x < img.width; ++x) ink += img.at(x, y).a == 255 && !(img.at(x, y) == RgbaColor(60, 60, 60));
        }
        // Area grows with the square of the scale: more than 20 pixels are needed at scale 1 and
        // 80 at scale 2.
        EXPECT_GT(ink, 20 * scale * scale) << text << " at scale " << scale << (fontMetric ? ", font metric" : "");
      }
    }
  }
}

TEST(RendererTest, FontMetricMeasuresWhatIsDrawn) {
  RenderFixture f;
  f.world.text().metric = f.renderer.fontMetric();
  auto label = TextLabel::create(f.world.text(), "Wide words\nwrap 🙂");
  label->setFontSize(16);
  TextLayout drawn = f.renderer.text().layout("Wide words\nwrap 🙂", 16);
  // The label adds its padding on both sides of the text, hence twice.
  EXPECT_NEAR(label->width(), drawn.width + 2 * label->padding(), 1e-9);
  EXPECT_NEAR(label->height(), drawn.height + 2 * label->padding(), 1e-9);
}

TEST(RendererTest, ScreenSpaceLabelKeepsItsSizeInPoints) {
  RenderFixture f;
  // From the origin the label sits straight ahead at both distances, so only the distance differs
  // between the two passes.
  f.world.mainCamera()->setLocalPosition({0, 0, 0});
  for (double distance : {5.0, 50.0}) {
    auto label = TextLabel::create(f.world.text(), "a");
    label->setKind(TextKind::Screen);
    label->setFontSize(8);
    label->setBackgroundColor({0, 0, 255});
    label->setLocalPosition({0, 0, distance});
    f.world.root()->addChild(label);
    RgbaImage img = f.renderer.renderFrame(2);
    int blue = 0;
    // Column 30 lies 10 pixels, or 5 points, left of the centre of the 80 pixel image. It has to
    // miss the glyph, since pixels touched by text are not pure blue and would shorten the count.
    for (int y = 0; y < img.height; ++y) blue += img.at(30, y) == RgbaColor(0, 0, 255);  // in the padding
    // At scale 2 each point is two pixels, and the one pixel of tolerance takes up rounding at the
    // edges.
    EXPECT_NEAR(blue, label->height() * 2, 1) << distance;
    // Without this, the label at distance 5 would still stand in front of the one at 50.
    label->removeFromParent();
  }
}

TEST(RendererTest, HiddenOffAndOtherLayersAreNotDrawn) {
  struct Case {
    const char* name;
    // The lambdas below capture nothing, so they convert to plain function pointers; what they
    // need comes in through the arguments.
    void (*change)(RenderFixture&, ImageQuad& parent, ImageQuad& child);
    bool parentShown, childShown;
  };
  // Hiding the subtree also hides the child, while hiding a quad's own drawing or changing its
  // layers affects that quad alone.
  const Case cases[] = {
      {"plain", [](RenderFixture&, ImageQuad&, ImageQuad&) {}, true, true},
      {"hidden subtree", [](RenderFixture&, ImageQuad& p, ImageQuad&) { p.setHidden(true); }, false, false},
      {"own drawing hidden", [](RenderFixture&, ImageQuad& p, ImageQuad&) { p.setHiddenSelf(true); }, false,
       true},
      {"other layer", [](RenderFixture&, ImageQuad& p, ImageQuad&) { p.setLayers({3}); }, false, true},
      {"camera off", [](RenderFixture& f, ImageQuad&, ImageQuad&) { f.ui->setOn(false); }, false, false},
  };
  for (const Case& c : cases) {
    RenderFixture f;
    f.world.mainCamera()->setOn(false);
    auto parent = f.quad(f.uiRoot, 0, 0, 20, 40, {255, 0, 0});
    // The child starts at the parent's right edge, so the two cover separate halves of the screen
    // and can be probed apart.
    auto child = f.quad(parent, 20, 0, 20, 40, {0, 255, 0});
    c.change(f, *parent, *child);
    RgbaImage img = f.frame();
    EXPECT_EQ(img.at(10, 20).a, c.parentShown ? 255 : 0) << c.name;
    EXPECT_EQ(img.at(30, 20).a, c.childShown ? 255 : 0) << c.name;
  }
}

TEST(RendererTest, ViewportAndScalePlaceTheCamera) {
  RenderFixture f;
  f.world.mainCamera()->setOn(false);
  f.ui->setViewport(ScreenRect{20, 0, 20, 20});  // bottom right quarter
  // The full 40 point view is shrunk into the 20 point viewport, so the quad fills that quarter
  // and nothing else.
  f.ui->setViewSize(Vec2(40, 40));
  f.quad(f.uiRoot, 0, 0, 40, 40, {0, 0, 255});
  RgbaImage img = f.renderer.renderFrame(2);
  ASSERT_EQ(img.width, 80);
  // At scale 2 the viewport takes columns and rows 40 to 79, counted from the top left, and this
  // is its middle.
  EXPECT_EQ(img.at(60, 60).a, 255);
  EXPECT_EQ(img.at(20, 60).a, 0);
  EXPECT_EQ(img.at(60, 20).a, 0);
}

TEST(RendererTest, OddScalesAndSizesGiveClearErrors) {
  RenderFixture f;
  for (double scale : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(f.renderer.renderFrame(scale), std::invalid_argument) << scale;
  }
  // A scale of 1e6 asks for 40 million pixels a side, which must be refused with a clear error
  // before memory is requested.
  EXPECT_THROW(f.renderer.renderFrame(1e6), std::length_error);
  EXPECT_THROW(f.renderer.renderThumbnail(*f.block({255, 0, 0}, f.world.root()), 1 << 20), std::length_error);
  f.renderer.setCaptureScale(std::numeric_limits<double>::infinity());  // falls back to 1
  EXPECT_TRUE(f.platform.deviceBridge().captureScreen());
  f.world.screen().setSize(1e9, 1e9);
  // Where renderFrame throws for an image that is too large, the capture returns an empty result.
  EXPECT_FALSE(f.platform.deviceBridge().captureScreen());
  f.world.screen().setSize(0, -5);
  // Empty and negative sizes are raised to one pixel, so there is always an image to return.
  EXPECT_EQ(f.frame().width, 1);
}

TEST(RendererTest, HugeViewportStillShowsTheSky) {
  RenderFixture f;
  // The edges lie far outside the range of a 32-bit int, about 2.1e9, so they have to be limited
  // to the screen before they become pixel positions.
  f.world.mainCamera()->setViewport(ScreenRect{-1e10, -1e10, 3e10, 3e10});
  RgbaImage img = f.frame();
  EXPECT_EQ(img.at(20, 20).a, 255);
  EXPECT_EQ(img.at(0, 39).a, 255);
}

TEST(RendererTest, DegenerateCamerasDrawNothing) {
  RenderFixture f;
  f.block({255, 0, 0}, f.world.root());
  f.quad(f.uiRoot, 0, 0, 40, 40, {0, 0, 255});
  auto label = TextLabel::create(f.world.text(), "Hi");
  label->setLayers({2});
  f.uiRoot->addChild(label);
  // A zero angle here and a zero view size below leave neither camera with a usable projection,
  // and drawing must pass over them without an error.
  f.world.mainCamera()->setFieldOfView(0);
  f.ui->setViewSize(Vec2(0, 0));
  RgbaImage img = f.frame();
  EXPECT_NE(img.at(20, 20).b, 255);  // neither the quad
  EXPECT_NE(img.at(20, 20).r, 255);  // nor the block
}

TEST(RendererTest, BrokenTransformDrawsNothingAndKeepsTheOrder) {
  RenderFixture f;
  f.world.mainCamera()->setOn(false);
  // Listed farthest, nearest, broken, middle: the middle one still draws under the nearest.
  f.quad(f.uiRoot, 0, 0, 40, 40, {0, 255, 0}, 1);
  f.quad(f.uiRoot, 0, 0, 40, 40, {255, 0, 0, 128}, 3);
  auto broken = f.quad(f.uiRoot, 0, 0, 40, 40, {255, 255, 255});
  // A NaN distance compares false with everything, so sorting this quad along with the others
  // could leave them in the wrong order.
  broken->setLocalPosition({std::nan(""), 0, 0});
  f.quad(f.uiRoot, 0, 0, 40, 40, {0, 0, 255}, 2);
  auto label = TextLabel::create(f.world.text(), "NaN");
  label->setLayers({2});
  label->setBackgroundColor({0, 255, 0});
  label->setLocalScale({std::nan(""), 1, 1});
  f.uiRoot->addChild(label);
  RgbaImage img = f.frame();
  // Half red over blue is right only if the broken quad and label are left out and the blue quad
  // is drawn after the green and before the red.
  EXPECT_TRUE(pixelNear(img, 20, 20, {128, 0, 127}));
}

TEST(RendererTest, LabelsOfOddSizesStayInTheirBox) {
  struct Case {
    const char* name;
    double fontSize;
    std::string text;
  };
  // The huge text tests both directions at once, with a line of 20000 letters and 2001 newlines
  // after it.
  const Case cases[] = {
      {"no size", 0, "Hi"},
      {"negative size", -10, "Hi"},
      {"huge text", 10, std::string(20000, 'W') + "\n" + std::string(2000, '\n')},
  };
  for (const Case& c : cases) {
    RenderFixture f;
    f.world.mainCamera()->setOn(false);
    auto label = TextLabel::create(f.world.text(), c.text);
    label->setLayers({2});
    label->setAnchor({0, 0});
    label->setFontSize(c.fontSize);
    label->setPadding(0);
    label->setColor(RgbaColor::white());
    label->setLocalPosition({0, 20, -0.1});
    label->setMaxDistance(0);
    f.uiRoot->addChild(label);
    RgbaImage img = f.frame();
    int ink = 0;
    // The label's bottom edge is at UI y 20, so row(19) = 20 is the first image row below it.
    for (int y = row(19); y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) ink += img.at(x, y).a > 0;
    }
    EXPECT_EQ(ink, 0) << c.name;  // nothing below the label's bottom edge
  }
}

TEST(RendererTest, ThumbnailFramesTheShapeOnTransparency) {
  RenderFixture f;
  auto shape = EditableVoxelShape::create();
  for (int x = 0; x < 4; ++x) shape->addBlock({255, 255, 0}, {x, 0, 0});
  // The shape is far out of the main camera's view, so the thumbnail needs a view placed from the
  // shape's own position.
  shape->setLocalPosition({100, 0, 0});  // anywhere in the world
  f.world.root()->addChild(shape);
  RgbaImage img = f.renderer.renderThumbnail(*shape, 32);
  ASSERT_EQ(img.width, 32);
  EXPECT_EQ(img.at(16, 16).a, 255);
  EXPECT_GT(img.at(16, 16).r, 100);
  // A row of four blocks cannot fill a square picture, so the corners stay empty, and zero alpha
  // shows that no sky is drawn.
  EXPECT_EQ(img.at(0, 0).a, 0);
  EXPECT_EQ(img.at(31, 31).a, 0);
}

}  // namespace
}  // namespace oblar

namespace oblar {
namespace {

// The shape's front face at the screen centre, over a blue block behind it.
struct FlagFixture : RenderFixture {
  // The base fixture is complete before these members, so the world and its cameras already exist.
  // Both blocks lie on the centre line of the view, the blue one 2 units farther away.
  std::shared_ptr<EditableVoxelShape> front = block({255, 0, 0}, world.root());
  std::shared_ptr<EditableVoxelShape> behind = block({0, 0, 255}, world.root());

  FlagFixture() {
    behind->setLocalPosition({0, 0, 2});
    behind->setLocalScale({1, 1, 1});
  }
  // Each call renders a new frame, so flags set just before it take effect.
  RgbaColor centre() { return frame().at(20, 20); }
};

TEST(RendererTest, SeeThroughAndHighlightedShapes) {
  // Plain: the red face alone.
  {
    FlagFixture f;
    RgbaColor c = f.centre();
    EXPECT_GT(c.r, 100);
    // Zero blue shows that the opaque front hides the block behind it completely.
    EXPECT_EQ(c.b, 0);
  }
  // See-through: the blue block shows through the red one.
  {
    FlagFixture f;
    f.front->setDrawFlags(kDrawSeeThrough);
    RgbaColor c = f.centre();
    EXPECT_GT(c.r, 40);
    EXPECT_GT(c.b, 40);
  }
  // Highlighted: the blue block behind stands out over the red one, in its own colour.
  {
    FlagFixture f;
    f.behind->setDrawFlags(kDrawHighlighted);
    // The match with pure blue shows that neither the red block in front nor the scene's light
    // changes a highlighted shape.
    EXPECT_TRUE(pixelNear(f.frame(), 20, 20, {0, 0, 255}));
  }
}

TEST(RendererTest, BlockGridOutlinesEachBlock) {
  for (bool grid : {false, true}) {
    RenderFixture f;
    // Two blocks side by side, meeting at the screen's centre column.
    auto shape = f.block({200, 200, 200}, f.world.root());
    shape->addBlock({200, 200, 200}, {1, 0, 0});
    // The blocks then cover x from -0.5 to 0.5 and from 0.5 to 1.5, which puts their seam at 0.5,
    // straight ahead of the camera.
    shape->setLocalPosition({-0.5, 0, 0});
    if (grid) shape->setDrawFlags(kDrawBlockGrid);
    RgbaImage img = f.frame();
    RgbaColor middle = img.at(15, 20), seam = img.at(20, 20);
    if (grid) {
      EXPECT_LT(seam.r, middle.r * 0.9) << "the seam between the blocks is outlined";
    } else {
      // Without the grid both blocks have the same colour, normal and light, so the seam must be
      // exactly as bright as the rest.
      EXPECT_EQ(seam, middle);
    }
    EXPECT_GT(middle.r, 100);
  }
}

TEST(RendererTest, InnerFacesBetweenSeeThroughBlocksCanBeSkipped) {
  // Two half-transparent blocks one behind the other: their inner face is a layer of its own
  // unless skipped.
  RgbaColor seen[2];
  for (int skip = 0; skip < 2; ++skip) {
    RenderFixture f;
    Sky& sky = f.world.require<Sky>();
    // Against black the red value depends on the blocks alone. For an unshaded red of 255 at alpha
    // 128, one layer would give 128 and two about 191.
    sky.sky.horizonColor = sky.sky.skyColor = sky.sky.abyssColor = {0, 0, 0};
    auto shape = f.block({255, 0, 0, 128}, f.world.root());
    // The second block is directly behind the first, so the line of sight crosses the face where
    // they meet.
    shape->addBlock({255, 0, 0, 128}, {0, 0, 1});
    if (skip) shape->setDrawFlags(kDrawSkipInnerSeeThroughFaces);
    seen[skip] = f.frame().at(20, 20);
  }
  EXPECT_GT(seen[0].r, seen[1].r);  // one red layer less over the black sky
  EXPECT_GT(seen[1].r, 40);
}

TEST(RendererTest, BlockEditsShowInTheNextFrame) {
  RenderFixture f;
  auto shape = f.block({255, 0, 0}, f.world.root());
  // This first frame makes the renderer build and keep the block's faces, which the edits below
  // must then replace.
  EXPECT_GT(f.frame().at(20, 20).r, 100);
  shape->replaceBlock({0, 0, 0}, {0, 255, 0});  // the kept faces are those of the old colour
  RgbaColor recoloured = f.frame().at(20, 20);
  EXPECT_EQ(recoloured.r, 0);
  EXPECT_GT(recoloured.g, 100);
  // This changes a colour without touching a block, so kept faces have to follow the palette as
  // well as the blocks.
  shape->palette().setColor(shape->block({0, 0, 0})->paletteIndex, {0, 0, 255});
  EXPECT_GT(f.frame().at(20, 20).b, 100);
  // One removal and one addition leave the block count the same, so a count alone could not reveal
  // this edit.
  shape->removeBlock({0, 0, 0});
  shape->addBlock({255, 255, 0}, {0, 1, 0});  // above the view's centre
  EXPECT_TRUE(pixelNear(f.frame(), 20, 20, {137, 222, 229}, 12));
}

}  // namespace
}  // namespace oblar

namespace oblar {
namespace {

TEST(RendererTest, OpaquePanelOverTheWorldShowsAloneAndASeeThroughTexelLetsItThrough) {
  for (bool seeThroughTexel : {false, true}) {
    RenderFixture f;
    auto wall = f.block({255, 0, 0}, f.world.root());
    wall->setLocalScale({40, 40, 1});
    wall->setLocalPosition({-20, -20, 0});
    f.world.mainCamera()->setLocalPosition({0, 0, -3});
    RgbaImage tex(2, 2);
    // Only the last texel, at the bottom right, changes. Alpha 254 lets 1/255 of the wall through,
    // so a panel may hide what is behind it only if every texel is fully opaque.
    for (int i = 0; i < 4; ++i) tex.set(i % 2, i / 2, {0, 0, 200, i == 3 && seeThroughTexel ? 254 : 255});
    // The quad covers the whole screen, so with an opaque image nothing of the world can show
    // around it.
    f.quad(f.uiRoot, 0, 0, RenderFixture::kSize, RenderFixture::kSize, RgbaColor::white())->setImage(encodePng(tex));
    RgbaImage withWall = f.frame();
    wall->removeFromParent();
    // The frames are compared exactly, because a difference of one step would pass within
    // pixelNear's default tolerance of 2.
    EXPECT_EQ(withWall.pixels == f.frame().pixels, !seeThroughTexel) << seeThroughTexel;
  }
}

}  // namespace
}  // namespace oblar
