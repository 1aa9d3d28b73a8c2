/*
 * Draws small scenes into a RenderTarget and compares single pixels with colours worked out by
 * hand. Most tests put items in a DrawList, pass it to drawList with a view and a SceneLighting,
 * and read the image back; the others call sceneLighting or drawSky directly. Together they cover
 * shading and fog, depth, draw order, clipping and text. The last test instead compares whole
 * frames drawn through a RasterJob with different thread counts.
 */
#include "platform/render_draw.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render_lighting.hpp"
#include "render_probe.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

using testing::pixelNear;
using testing::uiAt;
using testing::uiView;

// A perspective camera at `eye` looking along +Z.
RenderView frontView(const Vec3& eye, int size) {
  ViewProjection p;
  p.fieldOfView = M_PI / 3;
  p.near = 0.1;
  p.far = 100;
  return RenderView(Mat4::translation(eye), p, {0, 0, size, size});
}

// The colour value expected after shading, cut off at 255 and rounded: 200 at k = 0.75 gives 150.
double scaled(int c, double k) { return std::round(std::min(255.0, c * k)); }

TEST(RenderDrawTest, BlockSeenFromTheFrontIsShadedByItsFace) {
  SceneLighting standard;
  SceneLighting headOn;
  headOn.direction = {0, 0, 1};
  headOn.intensity = 0.5;
  headOn.ambient = {0.25f, 0.25f, 0.25f, 1};
  SceneLighting foggy = headOn;
  foggy.fog = FogRange{{0, 0, 0, 1}, 1, 5};  // the face is 3 away: halfway into black fog
  // The front face looks along -Z, so the cosine of the light on it is 0.6 / 1.233 = 0.487. With
  // 0.4 ambient and 0.6 direct light, k is 0.4 + 0.6 x 0.487 = 0.692.
  const double standardK = 0.4 + 0.6 * 0.6 / Vec3(-0.4, -1, 0.6).length();
  struct Case {
    const char* name;
    SceneLighting light;
    bool unlit;
    // Head-on light gives 0.25 + 0.5 = 0.75. For fog the face is (3 - 1) / (5 - 1) = 0.5 of the
    // way in, and half of 0.75 mixed with black is 0.375. The unlit case uses the head-on light
    // too, to show that it is ignored.
    double k;
  } cases[] = {{"standard", standard, false, standardK},
               {"head-on", headOn, false, 0.75},
               {"unlit", headOn, true, 1},
               {"fog", foggy, false, 0.375}};
  for (const Case& c : cases) {
    RenderTarget t(32, 32);
    DrawList list;
    BlockBatch batch{Mat4::identity(), {{0, 0, 0, {200, 100, 40}}}, c.unlit};
    list.add(batch, t.bounds());
    TextRasterizer text;
    drawList(t, frontView({0.5, 0.5, -3}, 32), list, c.light, text);
    RgbaImage img = t.toImage();
    // From 3 away the face is about 9 pixels wide in the middle of the 32, so (16, 16) is on the
    // block and (1, 1) is empty background.
    EXPECT_TRUE(pixelNear(img, 16, 16, {scaled(200, c.k), scaled(100, c.k), scaled(40, c.k)})) << c.name;
    EXPECT_TRUE(pixelNear(img, 1, 1, RgbaColor::transparent())) << c.name;
  }
}

TEST(RenderDrawTest, NearerBlockHidesTheOneBehindAndTopFacesCatchTheLight) {
  RenderTarget t(32, 32);
  DrawList list;
  // The far blue block is listed before the near red one in the same batch.
  list.add(BlockBatch{Mat4::identity(), {{0, 0, 5, {0, 0, 255}}, {0, 0, 0, {255, 0, 0}}}, false}, t.bounds());
  SceneLighting light;
  light.direction = {0, -1, 0};
  light.ambient = {0.2f, 0.2f, 0.2f, 1};
  light.intensity = 0.8;
  TextRasterizer text;
  // From above and in front: the front face in ambient light only, the top face lit fully.
  ViewProjection p;
  p.fieldOfView = M_PI / 3;
  // The camera is above and in front of the red block and looks down at 45 degrees, so its top and
  // front faces are both in view.
  Mat4 camera = Mat4::translation({0.5, 3, -2}) *
                Mat4::fromAxes({1, 0, 0}, Vec3(0, 1, 1).normalized(), Vec3(0, -1, 1).normalized(), {});
  RenderView view(camera, p, t.bounds());
  drawList(t, view, list, light, text);
  RgbaImage img = t.toImage();
  // Projecting a point of each face finds its pixel, so the test holds no pixel positions that
  // would go stale if the camera above were moved.
  Vec3 top = clipToPixel(view.worldToClip() * Vec4{0.5, 1, 0.5, 1}, t.bounds());
  Vec3 front = clipToPixel(view.worldToClip() * Vec4{0.5, 0.3, 0, 1}, t.bounds());
  EXPECT_TRUE(pixelNear(img, static_cast<int>(top.x), static_cast<int>(top.y), {255, 0, 0}));
  // Light falling straight down misses the front face and leaves the ambient 0.2 x 255 = 51. The
  // top face gets 0.2 + 0.8 = 1, its full red.
  EXPECT_TRUE(pixelNear(img, static_cast<int>(front.x), static_cast<int>(front.y), {51, 0, 0}));
}

TEST(RenderDrawTest, LightingComesFromTheSkySettingsAndTheSun) {
  testing::WorldFixture f;
  Sky& sky = f.world.require<Sky>();
  // Sky light is pure red and the sun pure blue, so each one's share of the ambient light can be
  // read from its own channel.
  sky.sky.lightColor = {255, 0, 0};
  sky.ambientLight = {0.25, 0.5};
  sky.fog.on = false;
  SceneLighting l = sceneLighting(&sky, SunLight{{0, -2, 0}, {0, 0, 255}, 0.8}, true);
  // The sun's direction goes in with length 2 and has to come out with length 1.
  EXPECT_NEAR(l.direction.y, -1, 1e-12);
  EXPECT_FLOAT_EQ(l.ambient.r, 0.5f);  // sky light 1 x 2 x 0.25
  EXPECT_FLOAT_EQ(l.ambient.b, 0.4f);  // sun 1 x 0.8 x 0.5
  EXPECT_FALSE(l.fog);
  sky.fog.on = true;
  EXPECT_TRUE(sceneLighting(&sky, std::nullopt, true).fog);
  EXPECT_FALSE(sceneLighting(&sky, std::nullopt, false).fog);  // only for the main camera
  // Without a sky or a sun the lighting falls back to defaults: the expected green is 180 / 255 x
  // 0.2 + 0.2, about 0.341.
  SceneLighting defaults = sceneLighting(nullptr, std::nullopt, false);
  EXPECT_EQ(defaults.intensity, 1);
  EXPECT_NEAR(defaults.ambient.g, 180 / 255.0 * 0.2 + 0.2, 1e-6);
  EXPECT_EQ(skyColours(nullptr).sky.toRgba(), RgbaColor(0, 168, 255));
}

TEST(RenderDrawTest, SkyRunsFromAbyssThroughHorizonToSky) {
  // An odd size puts the centre of pixel (4, 4) exactly on the horizon. With an even size no row
  // would sit there to show pure white.
  RenderTarget t(9, 9);
  ViewProjection p;
  p.fieldOfView = M_PI / 2;
  drawSky(t, RenderView(Mat4::identity(), p, t.bounds()), {{0, 0, 1, 1}, {1, 1, 1, 1}, {1, 0, 0, 1}});
  RgbaImage img = t.toImage();
  EXPECT_TRUE(pixelNear(img, 4, 4, RgbaColor::white()));
  RgbaColor top = img.at(4, 0), bottom = img.at(4, 8);
  EXPECT_EQ(top.b, 255);
  EXPECT_LT(top.r, 200);  // towards blue
  EXPECT_EQ(bottom.r, 255);
  EXPECT_LT(bottom.b, 200);  // towards red
  // Rows 0 and 8 look equally far above and below the horizon, so white must have faded by the
  // same amount towards blue and towards red.
  EXPECT_EQ(top.r, bottom.b);
}

TEST(RenderDrawTest, QuadOverAnotherWithAlpha) {
  RenderTarget t(20, 20);
  DrawList list;
  // Inserted nearest first: the list draws from the farthest.
  list.add(QuadItem{uiAt(20, 20, 5, 5, 10), 10, 10, {}, {1, 0, 0, 0.5f}, nullptr, false}, t.bounds());
  list.add(QuadItem{uiAt(20, 20, 0, 0, 20), 20, 20, {}, {0, 0, 1, 1}, nullptr, false}, t.bounds());
  TextRasterizer text;
  drawList(t, uiView(20, 20), list, SceneLighting{}, text);
  RgbaImage img = t.toImage();
  // Half red over blue gives about 128 and 127. The red quad spans 5 to 15, so the pixel at (2, 2)
  // shows the blue alone.
  EXPECT_TRUE(pixelNear(img, 10, 10, {128, 0, 127}));
  EXPECT_TRUE(pixelNear(img, 2, 2, {0, 0, 255}));
}

TEST(RenderDrawTest, ClippedChildStaysInsideItsParent) {
  RenderTarget t(40, 40);
  // At 2 pixels a point, 20 points fill the 40 pixels. The parent's 5 to 15 points become pixels
  // 10 to 30 both ways, and the child, clipped to that, keeps columns 20 to 30 and rows 10 to 20.
  RenderView view = uiView(20, 20, 2);
  QuadItem parent{uiAt(20, 20, 5, 5, 10), 10, 10, {}, {1, 1, 1, 1}, nullptr, false};
  QuadItem child{uiAt(20, 20, 10, 10, 9.9), 20, 20, {}, {0, 1, 0, 1}, nullptr, false};
  PixelRect clip = quadScreenRect(view, parent);
  DrawList list;
  list.add(parent, t.bounds());
  list.add(child, clip);
  TextRasterizer text;
  drawList(t, view, list, SceneLighting{}, text);
  RgbaImage img = t.toImage();
  EXPECT_TRUE(pixelNear(img, 25, 15, {0, 255, 0}));              // UI (12.5, 12.5): child inside the parent
  EXPECT_TRUE(pixelNear(img, 15, 25, {255, 255, 255}));          // parent outside the child
  EXPECT_TRUE(pixelNear(img, 35, 5, RgbaColor::transparent()));  // child beyond the parent
  // One column past the parent's right edge at 30, where an unclipped child would still paint
  // green.
  EXPECT_TRUE(pixelNear(img, 31, 10, RgbaColor::transparent()));
}

TEST(RenderDrawTest, TextLabelFillsItsBoxAndInksInsideIt) {
  RenderTarget t(200, 60);
  TextRasterizer text;
  TextItem label;
  label.model = uiAt(200, 60, 10, 50, 10);
  label.layout = text.layout("Hello", 20);
  label.colour = RgbaColor::white();
  label.background = {0, 0, 0};
  label.padding = 4;
  label.anchor = {0, 1};  // top left at UI (10, 50)
  DrawList list;
  list.add(label, t.bounds());
  drawList(t, uiView(200, 60), list, SceneLighting{}, text);
  RgbaImage img = t.toImage();
  // The box is measured by textBox and not written as numbers, because its size depends on the
  // font's metrics.
  auto [lo, hi] = textBox(label);
  int right = 10 + static_cast<int>(hi.x - lo.x);
  int bottom = 10 + static_cast<int>(hi.y - lo.y);  // image rows, the box's top at row 10
  EXPECT_TRUE(pixelNear(img, 10, 10, {0, 0, 0}));
  EXPECT_TRUE(pixelNear(img, right - 1, bottom - 1, {0, 0, 0}));
  EXPECT_TRUE(pixelNear(img, right + 1, 12, RgbaColor::transparent()));
  EXPECT_TRUE(pixelNear(img, 12, bottom + 1, RgbaColor::transparent()));
  EXPECT_TRUE(pixelNear(img, 9, 12, RgbaColor::transparent()));
  int ink = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      // White text on black has grey edges; only pixels at least half bright count as ink.
      if (img.at(x, y).r < 128) continue;
      ++ink;
      // The box starts at 10 and the padding is 4, so ink may begin at 14. On the right it may run
      // two pixels into the padding.
      EXPECT_TRUE(x >= 14 && x < right - 2 && y >= 14 && y < bottom - 4) << x << "," << y;
    }
  }
  // Without this a label that drew no letters would pass, since the loop would have nothing to
  // check.
  EXPECT_GT(ink, 50);
}

// Large batches are set up in slices on several threads; the frame must be the one a single
// thread draws in order (see-through faces blend in order, so any reordering shows).
TEST(RenderDrawTest, LargeBatchesDrawTheSameOnOneThreadAndOnMany) {
  std::vector<RenderBlock> blocks;
  for (int x = 0; x < 18; ++x) {
    for (int y = 0; y < 18; ++y) {
      for (int z = 0; z < 18; ++z) {
        // Dropping every block whose sum divides by 4 riddles the cube with holes, which exposes
        // inner faces and brings both face lists over the size asserted below. The upper half, y
        // from 9, is half transparent.
        if ((x * 7 + y * 3 + z) % 4 == 0) continue;
        blocks.push_back({x, y, z, RgbaColor(x * 14, y * 14, z * 14, y >= 9 ? 128 : 255)});
      }
    }
  }
  auto faces = std::make_shared<BlockFaces>(visibleFaces(blocks));
  ASSERT_GT(faces->opaque.size(), 4096u);  // set up in parts
  ASSERT_GT(faces->seeThrough.size(), 4096u);
  const Mat4 model = Mat4::fromAxes({std::cos(0.4), 0, -std::sin(0.4)}, {0, 1, 0}, {std::sin(0.4), 0, std::cos(0.4)},
                                    {-9, -9, 4});
  RenderWorkers workers(8);
  // Everything but the worker pool and the faces is made afresh for each call, so the frames
  // differ only in the thread count.
  auto draw = [&](int threads) {
    RenderTarget t(128, 128);
    RasterJob job(t.bounds());
    job.useWorkers(&workers, threads);
    DrawList list;
    list.add(QuadItem{Mat4::translation({-2, -2, 30}), 4, 4, {}, {0, 0, 1, 1}, nullptr, true}, t.bounds());
    BlockBatch opaque{model, {}, false, faces};
    // The same faces are drawn a second time, 3 to the side, so the two batches overlap on screen
    // and their order matters as well.
    BlockBatch seeThrough{Mat4::translation({3, 0, 0}) * model, {}, false, faces, true};
    list.add(opaque, t.bounds());
    list.add(seeThrough, t.bounds());
    list.add(QuadItem{Mat4::translation({-1, -1, 2}), 1, 1, {}, {1, 0, 0, 0.5f}, nullptr, true}, t.bounds());
    TextRasterizer text;
    drawList(job, frontView({0, 0, -8}, 128), list, SceneLighting{}, text);
    job.run(t, threads);
    return t.toImage();
  };
  RgbaImage one = draw(1);
  for (int threads : {2, 8}) EXPECT_TRUE(one.pixels == draw(threads).pixels) << threads << " threads";
  std::size_t drawn = 0;
  // Every fourth byte from index 3 is an alpha. An eighth of the bytes is half of the pixels, 8192
  // of 16384, so matching but nearly empty frames cannot pass.
  for (std::size_t i = 3; i < one.pixels.size(); i += 4) drawn += one.pixels[i] != 0;
  EXPECT_GT(drawn, one.pixels.size() / 8);
}

}  // namespace
}  // namespace oblar
