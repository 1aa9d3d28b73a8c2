/*
 * Checks the path from projection matrices through triangle setup and filling to finished pixels.
 * Most drawing tests place a quad with the UI-like view, draw it into a small target and probe the
 * resulting image, where rows count from the top while UI y counts from the bottom. Two tests call
 * triangle setup directly, to compare the filled spans with a plain per-pixel reference and to
 * look at the corners that clipping leaves. Depth and colour build up in a target, so tests that
 * compare cases make a new one for each.
 */
#include "platform/render_raster.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render_draw.hpp"
#include "render_probe.hpp"

namespace oblar {
namespace {

using testing::pixelNear;
using testing::uiAt;
using testing::uiView;

// Builds a quad with no image that shows one side only; tests that need the back visible set
// doubleSided themselves.
QuadItem flat(const Mat4& model, double w, double h, RgbaColor c) {
  return QuadItem{model, w, h, {}, Color4::from(c), nullptr, false};
}

TEST(RenderMathTest, ProjectionsPlaceAxisAndEdges) {
  // A 90 degree field of view gives a half height equal to the depth, so at depth 10 the top edge
  // is at y = 10 and, with aspect 2, the right edge at x = 20. Depth runs from 0 at the near plane
  // to 1 at the far plane.
  Mat4 p = perspectiveProjection(M_PI / 2, 2.0, 1, 101);
  Vec4 centre = p * Vec4{0, 0, 1, 1};  // on the near plane
  EXPECT_NEAR(centre.z / centre.w, 0, 1e-12);
  Vec4 far = p * Vec4{0, 0, 101, 1};
  EXPECT_NEAR(far.z / far.w, 1, 1e-12);
  Vec4 top = p * Vec4{0, 10, 10, 1};  // 45 degrees up: the top edge
  EXPECT_NEAR(top.y / top.w, 1, 1e-12);
  Vec4 right = p * Vec4{20, 0, 10, 1};  // aspect 2: twice as wide
  EXPECT_NEAR(right.x / right.w, 1, 1e-12);

  Mat4 o = orthographicProjection(200, 100, 0, 1000);
  // Half of 200 by 100 is 100 by 50, so this is the lower right corner on the far plane. An
  // orthographic projection leaves w at 1, so no division is needed.
  Vec4 corner = o * Vec4{100, -50, 1000, 1};
  EXPECT_NEAR(corner.x, 1, 1e-12);
  EXPECT_NEAR(corner.y, -1, 1e-12);
  EXPECT_NEAR(corner.z, 1, 1e-12);
}

TEST(RenderMathTest, InverseUndoesATransform) {
  // The axes have lengths 2, 3 and 1 and the scale is uneven, so an inverse that merely transposed
  // the rotation part would fail.
  Mat4 m = Mat4::translation({3, -2, 7}) * Mat4::fromAxes({0, 0, 2}, {0, 3, 0}, {-1, 0, 0}, {}) *
           Mat4::scaling({1, 2, 0.5});
  Mat4 id = m * m.inverted();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(id.m[i][j], i == j ? 1 : 0, 1e-12);
  }
  Vec3 p = m.transformPoint({1, 2, 3});
  Vec3 back = m.inverted().transformPoint(p);
  EXPECT_NEAR(back.x, 1, 1e-12);
  EXPECT_NEAR(back.z, 3, 1e-12);
}

TEST(RasterTest, QuadCoversPixelsWhoseCentresItHolds) {
  RenderTarget t(10, 10);
  RenderView view = uiView(10, 10);
  // The quad spans columns 2 to 5. Its top edge at UI y 5.5 runs exactly through the centres of
  // image row 4, so the count also shows that a top edge owns the centres lying on it.
  drawQuadItem(t, view, flat(uiAt(10, 10, 2, 3, 5), 4, 2.5, {255, 0, 0}), t.bounds());
  RgbaImage img = t.toImage();
  int covered = 0;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) covered += img.at(x, y).a > 0;
  }
  // UI y 3 to 5.5 holds pixel-centre rows 4.5 and 5.5 from the bottom, image rows 4 to 6.
  EXPECT_EQ(covered, 4 * 3);
  EXPECT_TRUE(pixelNear(img, 2, 6, {255, 0, 0}));
  EXPECT_TRUE(pixelNear(img, 5, 4, {255, 0, 0}));
  EXPECT_TRUE(pixelNear(img, 6, 5, RgbaColor::transparent()));
  EXPECT_TRUE(pixelNear(img, 3, 3, RgbaColor::transparent()));
}

// Rows are walked over their covered span only: the same pixels as testing every pixel centre
// of the box against the three edges, for wide, thin, huge and pixel-centred triangles.
TEST(RasterTest, SpansCoverThePixelsEachCentreTestGives) {
  const PixelRect all{0, 0, 48, 40};
  std::uint32_t seed = 7;
  // A fixed seed makes each run try the same triangles. The product wraps at 32 bits, and the
  // shift drops the low bits, which vary least in such a generator.
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  // Pixel positions on a grid of halves (centres and edges) or anywhere, sometimes far out.
  auto coord = [&](int side) {
    const std::uint32_t kind = next() % 4;
    // For a side of 48 this gives -4 to 47.5 in steps of a half, so corners often fall on pixel
    // centres and edges, where ties must be settled. Kind 3 reaches 7300 pixels out, and the other
    // two kinds stay within 10 pixels of the target.
    if (kind == 0) return (double(next() % (2 * side + 8)) - 8) / 2;
    if (kind == 3) return (double(next() % 2001) - 1000) * 7.3;
    return double(next() % 100000) / 100000 * (side + 20) - 10;
  };
  int drawn = 0;
  for (int i = 0; i < 400; ++i) {
    RasterVertex v[3];
    for (auto& c : v) {
      const double px = coord(all.x1), py = coord(all.y1);
      // The y axis is flipped because clip space points up and rows count down. With w = 1 and
      // depth 0.5 neither perspective nor the depth planes move the corners.
      c.clip = {px / all.x1 * 2 - 1, 1 - py / all.y1 * 2, 0.5, 1};  // lands on pixel (px, py)
      c.colour = {1, 0, 0, 1};
    }
    std::vector<ScreenTriangle> tris;
    setupTriangle(RasterState{all, all, nullptr, false, false}, v[0], v[1], v[2], all, tris);
    for (const ScreenTriangle& t : tris) {
      RenderTarget spans(all.x1, all.y1), each(all.x1, all.y1);
      rasterizeTriangle(spans, t, all);
      auto holds = [&](const ScreenTriangle::Corner& a, const ScreenTriangle::Corner& b, bool owns, double px,
                       double py) {
        // The sign tells which side of the edge a to b the point is on. With a = (0, 0), b = (10,
        // 0) and the point (5, 5) it is 50, inside. Exactly zero means on the edge, which counts
        // only if this triangle owns it, so that neighbours do not both draw the pixel.
        const double w = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
        return w > 0 || (w == 0 && owns);
      };
      for (int y = t.box.y0; y < t.box.y1; ++y) {
        for (int x = t.box.x0; x < t.box.x1; ++x) {
          const double px = x + 0.5, py = y + 0.5;
          // Edge i lies opposite corner i, so owns[0] goes with the edge from corner 1 to corner
          // 2.
          if (holds(t.v[1], t.v[2], t.owns[0], px, py) && holds(t.v[2], t.v[0], t.owns[1], px, py) &&
              holds(t.v[0], t.v[1], t.owns[2], px, py)) {
            each.blend(x, y, {1, 0, 0, 1});
          }
        }
      }
      ASSERT_EQ(spans.toImage().pixels, each.toImage().pixels) << "triangle " << i;
      ++drawn;
    }
  }
  // Guards against an empty pass: if setup produced no triangles, the comparison above would never
  // run.
  EXPECT_GT(drawn, 100);
}

TEST(RasterTest, TranslucentQuadBlendsEveryPixelOnce) {
  RenderTarget t(16, 16);
  t.fill(t.bounds(), {0, 0, 1, 1});
  RenderView view = uiView(16, 16);
  // Alpha 128 is about 0.502, so one blend gives red 128 and blue 127. A pixel drawn twice would
  // show about red 191 and blue 63.
  drawQuadItem(t, view, flat(uiAt(16, 16, 0, 0, 5), 16, 16, {255, 0, 0, 128}), t.bounds());
  RgbaImage img = t.toImage();
  for (int i = 0; i < 16; ++i) {
    // The shared diagonal is drawn by one triangle only.
    EXPECT_TRUE(pixelNear(img, i, 15 - i, {128, 0, 127}));
    EXPECT_TRUE(pixelNear(img, i, i, {128, 0, 127}));
  }
}

TEST(RasterTest, NearerSurfaceWinsWhateverTheOrder) {
  for (bool nearFirst : {true, false}) {
    RenderTarget t(8, 8);
    RenderView view = uiView(8, 8);
    QuadItem nearQ = flat(uiAt(8, 8, 0, 0, 10), 8, 8, {0, 255, 0});
    QuadItem farQ = flat(uiAt(8, 8, 0, 0, 20), 8, 8, {255, 0, 0});
    drawQuadItem(t, view, nearFirst ? nearQ : farQ, t.bounds());
    // When the farther quad comes second, the depth stored by the first draw has to reject it.
    drawQuadItem(t, view, nearFirst ? farQ : nearQ, t.bounds());
    EXPECT_TRUE(pixelNear(t.toImage(), 4, 4, {0, 255, 0})) << nearFirst;
  }
}

TEST(RasterTest, ScissorAndViewportBoundDrawing) {
  RenderTarget t(10, 10);
  RenderView view = uiView(10, 10);
  // The rectangle's upper bounds are exclusive: columns 2 to 4 and rows 2 and 3 are drawn.
  drawQuadItem(t, view, flat(uiAt(10, 10, 0, 0, 5), 10, 10, {255, 255, 255}), {2, 2, 5, 4});
  RgbaImage img = t.toImage();
  EXPECT_TRUE(pixelNear(img, 2, 2, RgbaColor::white()));
  EXPECT_TRUE(pixelNear(img, 4, 3, RgbaColor::white()));
  EXPECT_TRUE(pixelNear(img, 5, 3, RgbaColor::transparent()));
  EXPECT_TRUE(pixelNear(img, 2, 4, RgbaColor::transparent()));

  // A view on the right half maps its whole view there.
  RenderTarget half(10, 10);
  ViewProjection p{true, 0, 10, 10, 0, 100};
  RenderView right(Mat4::identity(), p, {5, 0, 10, 10});
  // The view is 10 units wide but its rectangle only 5 pixels, so this quad from -5 to 5 is
  // squeezed into columns 5 to 9.
  drawQuadItem(half, right, flat(Mat4::translation({-5, -5, 1}), 10, 10, {0, 0, 255}), half.bounds());
  EXPECT_TRUE(pixelNear(half.toImage(), 4, 5, RgbaColor::transparent()));
  EXPECT_TRUE(pixelNear(half.toImage(), 5, 5, {0, 0, 255}));
}

TEST(RasterTest, SingleSidedQuadShowsOnlyItsFront) {
  RenderView view = uiView(8, 8);
  for (bool flipped : {false, true}) {
    RenderTarget t(8, 8);
    Mat4 model = uiAt(8, 8, 0, 0, 5);
    // Negating x and z together is a half turn, not a mirroring, so the back faces the camera. The
    // quad now extends to the left, so it starts at x = 8 to cover the same pixels.
    if (flipped) model = uiAt(8, 8, 8, 0, 5) * Mat4::fromAxes({-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {});
    QuadItem q = flat(model, 8, 8, {255, 255, 0});
    drawQuadItem(t, view, q, t.bounds());
    EXPECT_EQ(t.toImage().at(4, 4).a, flipped ? 0 : 255);
    q.doubleSided = true;
    drawQuadItem(t, view, q, t.bounds());
    EXPECT_EQ(t.toImage().at(4, 4).a, 255);
  }
}

TEST(RasterTest, TriangleCrossingTheCameraPlaneIsClipped) {
  RenderTarget t(20, 20);
  ViewProjection p;
  p.fieldOfView = M_PI / 2;
  p.near = 1;
  p.far = 100;
  RenderView view(Mat4::identity(), p, t.bounds());
  // A floor under the camera reaching from behind it into the distance.
  QuadItem floor =
      flat(Mat4::translation({-50, -1, -50}) * Mat4::fromAxes({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {}), 100, 150,
           {200, 200, 200});
  // Which side of the floor faces the camera must not matter here, as the test is about clipping.
  floor.doubleSided = true;
  drawQuadItem(t, view, floor, t.bounds());
  RgbaImage img = t.toImage();
  // The centre of row 19 looks down by 9.5/10 of the depth, so it meets the floor one unit below
  // at depth 1/0.95, about 1.05, just past the near plane.
  EXPECT_TRUE(pixelNear(img, 10, 19, {200, 200, 200}));          // below the horizon
  EXPECT_TRUE(pixelNear(img, 10, 2, RgbaColor::transparent()));  // above it
}

// Triangles wholly between the depth planes keep their corners as given; the others are cut.
TEST(RasterTest, SetupKeepsTrianglesBetweenTheDepthPlanesAndCutsTheRest) {
  const PixelRect bounds{0, 0, 20, 20};
  const RasterState state{bounds, bounds, nullptr, true, true};
  auto at = [](double x, double y, double z, double w) {
    RasterVertex v;
    // Multiplying by w means that the later division gives back x, y and z. Each corner gets a
    // different w, which lets the checks tell the corners apart.
    v.clip = {x * w, y * w, z * w, w};
    v.colour = {1, 0, 0, 1};
    return v;
  };
  const double nan = std::nan("");
  struct Case {
    const char* name;
    double z[3];
    std::size_t triangles;  // screen triangles set up
    bool asGiven;           // the first one's corners are the given ones
  };
  // Both planes count as inside. Cutting one corner off a triangle leaves four corners, hence two
  // triangles, and a corner that is not a number must discard the whole triangle.
  const Case cases[] = {
      {"inside", {0.2, 0.5, 0.9}, 1, true},
      {"on the near plane", {0, 0, 0}, 1, true},
      {"on the far plane", {1, 1, 1}, 1, true},
      {"beyond the far plane", {1.001, 1.001, 1.001}, 0, false},
      {"behind the near plane", {-0.1, -0.2, -0.3}, 0, false},
      {"one corner beyond the far plane", {0.5, 0.5, 1.5}, 2, false},
      {"one corner behind the near plane", {0.5, 0.5, -0.5}, 2, false},
      {"a corner not a number", {0.5, 0.5, nan}, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<ScreenTriangle> out;
    // On 20 pixels, x = -0.5 lands at (0.5 / 2) * 20 = 5 and y = -0.5 at (1.5 / 2) * 20 = 15. The
    // top corner lands at (10, 5).
    setupTriangle(state, at(-0.5, -0.5, c.z[0], 2), at(0.5, -0.5, c.z[1], 3), at(0, 0.5, c.z[2], 4), bounds, out);
    ASSERT_EQ(out.size(), c.triangles) << c.name;
    if (!c.asGiven) continue;
    // Clockwise on screen: the second and third corners swap.
    EXPECT_DOUBLE_EQ(out[0].v[0].x, 5) << c.name;
    EXPECT_DOUBLE_EQ(out[0].v[0].y, 15) << c.name;
    EXPECT_DOUBLE_EQ(out[0].v[0].z, c.z[0]) << c.name;
    EXPECT_DOUBLE_EQ(out[0].v[0].invW, 0.5) << c.name;
    EXPECT_DOUBLE_EQ(out[0].v[1].x, 10) << c.name;
    EXPECT_DOUBLE_EQ(out[0].v[1].y, 5) << c.name;
    EXPECT_DOUBLE_EQ(out[0].v[2].invW, 1.0 / 3) << c.name;
  }
}

TEST(RasterTest, TextureIsSampledAcrossTheQuad) {
  RgbaImage tex(2, 2);
  tex.set(0, 0, {255, 0, 0});  // top left
  tex.set(1, 0, {0, 255, 0});  // top right
  tex.set(0, 1, {0, 0, 255});  // bottom left
  tex.set(1, 1, {255, 255, 255});
  RenderTarget t(8, 8);
  QuadItem q = flat(uiAt(8, 8, 0, 0, 5), 8, 8, RgbaColor::white());
  q.image = std::make_shared<RgbaImage>(tex);
  drawQuadItem(t, uiView(8, 8), q, t.bounds());
  RgbaImage img = t.toImage();
  // This pixel's centre lies 0.125 texels from the texture's edge, outside the corner texel's
  // centre at 0.5, so the neighbouring texels should not mix in.
  EXPECT_TRUE(pixelNear(img, 0, 0, {255, 0, 0}));
  EXPECT_TRUE(pixelNear(img, 7, 0, {0, 255, 0}));
  EXPECT_TRUE(pixelNear(img, 0, 7, {0, 0, 255}));
  EXPECT_TRUE(pixelNear(img, 7, 7, {255, 255, 255}));
}

TEST(RasterTest, QuadScreenRectMatchesCoverage) {
  RenderView view = uiView(20, 10, 2);
  QuadItem q = flat(uiAt(20, 10, 3, 2, 5), 4, 5, RgbaColor::white());
  // At scale 2 the view is 40 by 20 pixels. UI x 3 to 7 becomes 6 to 14, and y 2 to 7 becomes rows
  // 20 - 14 = 6 to 20 - 4 = 16.
  EXPECT_EQ(quadScreenRect(view, q), (PixelRect{6, 6, 14, 16}));
}

}  // namespace
}  // namespace oblar
