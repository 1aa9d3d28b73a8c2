/*
 * Checks that leaving out covered draw entries never changes the frames drawn here, and that the
 * expected entries are the ones marked. Each test fills one draw list per camera, in the order the
 * cameras draw, and hands them to leftOut. That draws the passes twice through drawFrame, once
 * whole and once after skipCovered, compares the pixels and returns the covered marks. A mark set
 * wrongly can therefore fail on the flags, on the image, or on both.
 */
#include "platform/render_cover.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/render_lighting.hpp"
#include "render_probe.hpp"

namespace oblar {
namespace {

using testing::uiAt;
using testing::uiView;

// The screen is 64 by 48, so its middle is (32, 24); the sizes and positions in the cases below
// are worked out from it.
constexpr int kW = 64;
constexpr int kH = 48;

struct Pass {
  RenderView view;
  DrawList list;
};

// The camera stands at z = -10 and looks along +Z, so something at world z = 0 is 10 away and a
// smaller z is nearer.
RenderView worldView() {
  ViewProjection p;
  p.fieldOfView = M_PI / 3;
  p.near = 0.1;
  p.far = 100;
  return RenderView(Mat4::translation({0, 0, -10}), p, {0, 0, kW, kH});
}

// World and UI each get a camera and a list of their own. Tests put the world pass first, because
// passes are drawn in vector order and a later one lands on top.
Pass worldPass() { return {worldView(), {}}; }
Pass uiPass() { return {uiView(kW, kH), {}}; }

const PixelRect kAll{0, 0, kW, kH};

// A UI quad from (x, y) in points (rows from the bottom), `depth` from the camera.
QuadItem uiQuad(double x, double y, double w, double h, const RgbaColor& c, double depth) {
  return QuadItem{uiAt(kW, kH, x, y, depth), w, h, {}, Color4::from(c), nullptr, true};
}

Mat4 turnedZ(double a) {
  return Mat4::fromAxes({std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}, {});
}

// Three blocks in an L: with `at` = (-1, -1, 0) they reach from -1 to 1 in x and y and from 0 to 1
// in z, round the middle of the world view.
BlockBatch shape(const Vec3& at, const RgbaColor& c, bool seeThrough = false, bool highlighted = false) {
  BlockBatch b{Mat4::translation(at), {{0, 0, 0, c}, {1, 0, 0, c}, {0, 1, 0, c}}, false};
  b.seeThrough = seeThrough;
  b.highlighted = highlighted;
  return b;
}

// Draws the passes as a frame does, over a sky, each camera over fresh depth; with `skip`, what
// skipCovered marks is left out.
RgbaImage drawFrame(std::vector<Pass> passes, bool skip, std::vector<bool>* covered = nullptr) {
  // The passes come in by value because skipCovered marks the entries through the pointers below.
  // The caller's lists stay unmarked, so leftOut can draw the same passes again.
  RenderTarget target(kW, kH);
  RasterJob job(target.bounds());
  if (skip) {
    // These pointers reach into `passes`, which must not grow or shrink until skipCovered has
    // returned.
    std::vector<CoverPass> covering;
    for (Pass& p : passes) covering.push_back({&p.view, &p.list});
    skipCovered(covering, target.bounds());
  }
  static TextRasterizer text;
  job.sky(passes.front().view, skyColours(nullptr));
  for (const Pass& p : passes) {
    // Clearing depth before each camera lets the UI draw over the world whatever depth the world
    // left behind. It is also why a cover in one pass is not judged by depths from another.
    job.clearDepth(p.view.viewport());
    drawList(job, p.view, p.list, SceneLighting{}, text);
    if (covered) {
      for (const auto& e : p.list.entries()) covered->push_back(e.covered);
    }
  }
  job.run(target, 1);
  return target.toImage();
}

// The entries left out (in pass and insertion order), after checking that the frame is the
// one drawing everything gives.
std::vector<bool> leftOut(const std::vector<Pass>& passes) {
  // The marks are collected from the second drawing only, the one where skipCovered ran.
  std::vector<bool> covered;
  RgbaImage all = drawFrame(passes, false);
  RgbaImage some = drawFrame(passes, true, &covered);
  EXPECT_EQ(all.pixels, some.pixels);
  return covered;
}

TEST(RenderCoverTest, OpaqueUiQuadOverTheWorldLeavesItOut) {
  const RgbaColor grey{90, 90, 90};
  struct Case {
    const char* name;
    QuadItem panel;
    PixelRect scissor;
    // The turned square does fill the screen: it reaches |dx| + |dy| = 80 / sqrt(2) = 56.6 from
    // the middle, and a screen corner is at 32 + 24 = 56. The expected answer is still false, so a
    // cover may be passed over even when it would hide everything.
    bool covers;
  } cases[] = {
      {"full screen", uiQuad(0, 0, kW, kH, grey, 500), kAll, true},
      {"a panel round them", uiQuad(4, 2, 56, 44, grey, 500), kAll, true},
      {"larger than the screen", uiQuad(-30, -30, kW + 60, kH + 60, grey, 500), kAll, true},
      {"alpha 254", uiQuad(0, 0, kW, kH, {90, 90, 90, 254}, 500), kAll, false},
      {"turned", QuadItem{uiAt(kW, kH, 32, 24, 500) * turnedZ(M_PI / 4), 80, 80, {0.5, 0.5}, Color4::from(grey)},
       kAll, false},
      {"in another scissor", uiQuad(0, 0, kW, kH, grey, 500), {0, 0, 20, 48}, false},
      {"beyond the far plane", uiQuad(0, 0, kW, kH, grey, 2000), kAll, false},
  };
  for (const Case& c : cases) {
    std::vector<Pass> passes{worldPass(), uiPass()};
    // One entry of each sort goes underneath: a plain shape, a see-through one, a highlighted one
    // and a quad. The panel has to leave out all four or none, and is itself kept because nothing
    // lies over it.
    passes[0].list.add(shape({-1, -1, 0}, {200, 40, 40}), kAll);
    passes[0].list.add(shape({-2, 0, 1}, {40, 200, 40}, true), kAll);
    passes[0].list.add(shape({0, -2, 2}, {40, 40, 200}, false, true), kAll);
    passes[0].list.add(QuadItem{Mat4::translation({1, 1, -1}), 1, 1, {}, {1, 1, 0, 1}}, kAll);
    passes[1].list.add(c.panel, c.scissor);
    const bool w = c.covers;
    EXPECT_EQ(leftOut(passes), (std::vector<bool>{w, w, w, w, false})) << c.name;
  }
}

TEST(RenderCoverTest, UiNodesUnderLaterOpaqueNodes) {
  const RgbaColor red{255, 0, 0}, blue{0, 0, 255};
  // The node under test spans (10, 10)-(30, 20); its pixels are taken a pixel wider.
  const QuadItem node = uiQuad(10, 10, 20, 10, red, 500);
  // Both images look opaque at a glance; only the last texel of `almost`, at (1, 1), has alpha
  // 254.
  RgbaImage opaque(2, 2), almost(2, 2);
  for (int i = 0; i < 4; ++i) {
    opaque.set(i % 2, i / 2, {0, 200, 0});
    almost.set(i % 2, i / 2, {0, 200, 0, i == 3 ? 254 : 255});
  }
  // The quad reaches from (8, 8) to (32, 22), wide enough to cover the node, so the image alone
  // decides the case. The fully opaque image with the flag off is expected not to cover: the flag
  // counts, not the texels.
  auto textured = [&](const RgbaImage& img, bool flagged) {
    QuadItem q = uiQuad(8, 8, 24, 14, RgbaColor::white(), 400);
    q.image = std::make_shared<RgbaImage>(img);
    q.opaqueImage = flagged;
    return q;
  };
  // Widened by a pixel, the node takes (9, 9)-(31, 21). The first cover is exactly that rectangle,
  // while the second starts at x = 10 and misses column 9. At equal depth, or farther away at 600,
  // a cover of ample size does not count either.
  struct Case {
    const char* name;
    QuadItem cover;
    bool covers;
  } cases[] = {
      {"a pixel wider all round", uiQuad(9, 9, 22, 12, blue, 400), true},
      {"a pixel short on the left", uiQuad(10, 9, 21, 12, blue, 400), false},
      {"the same rectangle", uiQuad(10, 10, 20, 10, blue, 400), false},
      {"at the same depth", uiQuad(8, 8, 24, 14, blue, 500), false},
      {"drawn before it", uiQuad(8, 8, 24, 14, blue, 600), false},
      {"slightly turned", QuadItem{uiAt(kW, kH, 20, 15, 400) * turnedZ(0.05), 40, 30, {0.5, 0.5}, Color4::from(blue)},
       true},
      {"an opaque image", textured(opaque, true), true},
      {"an image not known opaque", textured(opaque, false), false},
      {"an image with one texel of alpha 254", textured(almost, false), false},
  };
  for (const Case& c : cases) {
    std::vector<Pass> passes{uiPass()};
    passes[0].list.add(node, kAll);
    passes[0].list.add(c.cover, kAll);
    EXPECT_EQ(leftOut(passes), (std::vector<bool>{c.covers, false})) << c.name;
  }
}

TEST(RenderCoverTest, CoversChainLabelsAndDepthInTheirCamera) {
  static TextRasterizer text;
  TextItem label;
  label.layout = text.layoutLines({"Hi"}, 8);
  label.colour = RgbaColor::white();
  label.background = {20, 20, 20};
  label.padding = 2;
  label.model = uiAt(kW, kH, 4, 4, 450);
  const QuadItem node = uiQuad(10, 10, 20, 10, {255, 0, 0}, 500);
  const QuadItem panel = uiQuad(0, 0, 40, kH, {0, 0, 255}, 300);
  // A chain: the node under a quad under the panel.
  {
    // The green quad is itself left out under the panel, and the node stays left out with it:
    // whatever hides a cover here also hides what lay beneath that cover.
    std::vector<Pass> passes{uiPass()};
    passes[0].list.add(node, kAll);
    passes[0].list.add(uiQuad(8, 8, 24, 14, {0, 255, 0}, 400), kAll);
    passes[0].list.add(panel, kAll);
    EXPECT_EQ(leftOut(passes), (std::vector<bool>{true, true, false})) << "chain";
  }
  // A label's opaque background covers what lies under it; a label lies under a panel.
  {
    TextItem big = label;
    big.size = {30, 20};
    big.model = uiAt(kW, kH, 6, 6, 400);
    TextItem small = label;
    small.model = uiAt(kW, kH, 44, 4, 450);
    std::vector<Pass> passes{uiPass()};
    passes[0].list.add(node, kAll);
    passes[0].list.add(big, kAll);
    passes[0].list.add(small, kAll);
    // This panel begins at x = 36. The small label at x = 44 lies under it, but the big one begins
    // at x = 6 and sticks out to the left, so it stays and hides the node.
    passes[0].list.add(uiQuad(36, 0, 28, kH, {0, 0, 255}, 300), kAll);
    EXPECT_EQ(leftOut(passes), (std::vector<bool>{true, false, true, false})) << "labels";
  }
  // A UI shape nearer than the panel spoils it where it overlaps; elsewhere the panel holds.
  for (double shapeX : {20.0, 50.0}) {
    std::vector<Pass> passes{uiPass()};
    // The cube is 4 points wide and spans y 30 to 34, clear of the node at y 10 to 20. At x = 20
    // it still stands before the panel (x 0 to 40), and the panel then hides nothing, not even the
    // node. At x = 50 it is beside the panel.
    BlockBatch near{uiAt(kW, kH, shapeX, 30, 100) * Mat4::scaling({4, 4, 4}), {{0, 0, 0, {250, 250, 0}}}, true};
    passes[0].list.add(near, kAll);
    passes[0].list.add(node, kAll);
    passes[0].list.add(panel, kAll);
    const bool apart = shapeX > 40;
    EXPECT_EQ(leftOut(passes), (std::vector<bool>{false, apart, false})) << "shape at " << shapeX;
  }
}

TEST(RenderCoverTest, DepthTestedWorldQuads) {
  // The quad spans x -4 to 4 and y -3 to 3 at z = -2, before the shapes at z = 0 and 1. A shape
  // moved to z = -4 is nearer still and pokes through the quad's picture, so both shapes must then
  // be drawn. The tilted quad runs from z = -2 to 2.8 across its width and cuts through the depth
  // of the shapes.
  const QuadItem front{Mat4::translation({-4, -3, -2}), 8, 6, {}, {0.5f, 0.5f, 0.5f, 1}};
  struct Case {
    const char* name;
    QuadItem cover;
    bool nearerShape;
    bool covers;
  } cases[] = {
      {"in front", front, false, true},
      {"behind", QuadItem{Mat4::translation({-4, -3, 5}), 12, 10, {}, {0.5f, 0.5f, 0.5f, 1}}, false, false},
      {"in front, a nearer shape within it", front, true, false},
      {"turned on screen", QuadItem{front.model * turnedZ(0.6), 8, 6, {}, {0.5f, 0.5f, 0.5f, 1}}, false, false},
      {"tilted back through the shapes", QuadItem{front.model * Mat4::fromAxes({0.8, 0, 0.6}, {0, 1, 0}, {-0.6, 0, 0.8}, {}), 8, 6, {},
                          {0.5f, 0.5f, 0.5f, 1}},
       false, false},
  };
  for (const Case& c : cases) {
    std::vector<Pass> passes{worldPass()};
    passes[0].list.add(shape({-1, -1, 0}, {200, 40, 40}), kAll);
    passes[0].list.add(shape({0.5, 0.5, c.nearerShape ? -4 : 1}, {40, 200, 40}), kAll);
    passes[0].list.add(c.cover, kAll);
    EXPECT_EQ(leftOut(passes), (std::vector<bool>{c.covers, c.covers && !c.nearerShape, false})) << c.name;
  }
  // A world quad covers nothing of a later camera.
  std::vector<Pass> passes{worldPass(), uiPass()};
  // The big quad is drawn before the UI camera clears the depth, so the UI quad lands on top of
  // it. That UI quad is too small to hide the big one in return, and both stay.
  passes[0].list.add(QuadItem{Mat4::translation({-50, -50, 0}), 100, 100, {}, {0.5f, 0.5f, 0.5f, 1}}, kAll);
  passes[1].list.add(uiQuad(10, 10, 20, 10, {255, 0, 0}, 500), kAll);
  EXPECT_EQ(leftOut(passes), (std::vector<bool>{false, false}));
}

TEST(RenderCoverTest, NothingToDrawIsLeftOutAndPartsStay) {
  std::vector<Pass> passes{worldPass(), uiPass()};
  // The shape is drawn round the middle of the screen, so a 4 by 4 scissor in the corner leaves
  // nothing of it. It is marked without any cover.
  passes[0].list.add(shape({-1, -1, 0}, {200, 40, 40}), {0, 0, 4, 4});  // its scissor far from it
  passes[0].list.add(shape({-1, -1, 0}, {200, 40, 40}), kAll);
  // The panel stops at x = 32, the middle column, and the shape reaches to both sides of it.
  passes[1].list.add(uiQuad(0, 0, 32, kH, {0, 0, 255}, 500), kAll);  // over its left part only
  EXPECT_EQ(leftOut(passes), (std::vector<bool>{true, false, false}));
  // A shape reaching behind the camera may touch its whole scissor: only a cover of all of it
  // leaves it out.
  for (double panelWidth : {double(kW), kW - 1.0}) {
    std::vector<Pass> around{worldPass(), uiPass()};
    // Scaled by 4, the block spans z -12 to -8 and so encloses the camera at z = -10. A panel of
    // 63 columns leaves one column open, which is enough to keep the block.
    around[0].list.add(BlockBatch{Mat4::translation({-2, -2, -12}) * Mat4::scaling({4, 4, 4}), {{0, 0, 0, {9, 9, 9}}}, false},
                       kAll);
    around[1].list.add(uiQuad(0, 0, panelWidth, kH, {0, 0, 255}, 500), kAll);
    EXPECT_EQ(leftOut(around), (std::vector<bool>{panelWidth == kW, false})) << panelWidth;
  }
}

}  // namespace
}  // namespace oblar
