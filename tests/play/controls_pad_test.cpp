/*
 * Tests the touch pad and action buttons, first through the free functions for direction, tilt,
 * placement and tile blocks, then on a live Controls object in a fixture world. Pad and button
 * steps call the activation methods directly with screen points, a pointer index and an event
 * kind. The result tells whether the event was taken, and the hooks write what they receive into
 * the fixture's log, which take() returns and empties. A press makes its pointer the holder until
 * that pointer's release, so the order of steps matters. The layout and icon tests change hooks,
 * pointer, keyboard, menu or config and read the element nodes afterwards.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "core/ease.hpp"
#include "platform/text_label.hpp"
#include "platform/voxel_shape.hpp"
#include "tests/play/controls_fixture.hpp"

namespace oblar {
namespace {

using testing::ControlsFixture;
using C = Controls;
using controls::PadEvent;

constexpr double kDeg = std::numbers::pi / 180;

// Angles start at the left and pass down, right and up: 0 is left, 90 down, 180 right, 270 up.
// Straight sectors span 50 degrees and diagonal ones 40. An upper bound belongs to the sector it
// closes, so 25 is still left while 25.001 is already left-down. The left sector wraps around,
// from just above 335 through 360 to 25.
TEST(ControlsPad, SectorsAndTheirBounds) {
  struct Case {
    double degrees;
    Vec2 direction;
  } cases[] = {
      {0.001, {-1, 0}}, {25, {-1, 0}},  {25.001, {-1, -1}}, {65, {-1, -1}}, {65.001, {0, -1}}, {115, {0, -1}},
      {155, {1, -1}},   {180, {1, 0}},  {205, {1, 0}},      {245, {1, 1}},  {270, {0, 1}},     {295, {0, 1}},
      {335, {-1, 1}},   {335.001, {-1, 0}}, {360, {-1, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(controls::dirPadDirection(c.degrees * kDeg), c.direction) << c.degrees;
  }
}

TEST(ControlsPad, TiltFollowsTheDirection) {
  struct Case {
    Vec2 direction;
    Vec3 tilt;
  } cases[] = {
      {{0, 1}, {0.4, 0, 0}},
      {{1, 0}, {0, -0.4, 0}},
      {{1, 1}, {0.28284, -0.28284, 0}},
      {{-1, -1}, {-0.28284, 0.28284, 0}},
  };
  for (const auto& c : cases) {
    const Vec3 t = controls::dirPadTilt(c.direction);
    EXPECT_NEAR(t.x, c.tilt.x, 1e-5);
    EXPECT_NEAR(t.y, c.tilt.y, 1e-5);
    EXPECT_NEAR(t.z, c.tilt.z, 1e-5);
  }
}

// The reference member is initialised from fx, so fx has to stay declared before it.
struct ControlsPadTest : ::testing::Test {
  ControlsFixture fx;
  Controls& controls = fx.controls();
  // The pad at full scale: 115 points square at (40, 40).
  const Vec2 c{97.5, 97.5};
  // Half of the 115 point side. A corner is therefore 57.5 * 1.414, about 81.3 points, from the
  // centre.
  const double h = 57.5;

  void SetUp() override { fx.setPadAndActionHooks(); }
  // Goes straight to the pad and skips the bus, so no other listener can take the event first.
  bool pad(Vec2 p, PadEvent kind, int index = 1) { return controls._activateDirPad(p.x, p.y, index, kind); }
};

// Reach is a circle, not the square: 81.3 points out at the corner is refused, 67.5 points out
// beside the square is taken. A press in the dead zone is taken too, so the pointer holds the pad,
// but it reports no direction. The rows put the dead zone's edge somewhere between 10 and 17
// points.
TEST_F(ControlsPadTest, ReachAndDeadZone) {
  struct Case {
    const char* name;
    Vec2 at;
    bool taken;
    const char* log;
  } cases[] = {
      {"a corner of the square lies on the reach circle", c + Vec2(h, h), false, ""},
      {"beside the square but inside the circle", c + Vec2(h + 10, 0), true, "pad(1,0)"},
      {"inside the dead zone", c + Vec2(10, 0), true, ""},
      {"just outside the dead zone", c + Vec2(0, 17), true, "pad(0,1)"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(pad(k.at, PadEvent::Down), k.taken);
    EXPECT_EQ(fx.take(), k.log);
    // Frees the pad for the next row. The take after it drops the pad(0,0) that a release can log,
    // which would otherwise show up in the next row's expectation.
    pad(k.at, PadEvent::Up);
    fx.take();
  }
}

TEST_F(ControlsPadTest, TheDeadZoneKeepsTheLastDirectionUntilTheRelease) {
  EXPECT_TRUE(pad(c + Vec2(5, 0), PadEvent::Down));
  EXPECT_FALSE(pad(c + Vec2(40, 0), PadEvent::Down, 2)) << "held by another pointer";
  EXPECT_FALSE(pad(c + Vec2(40, 0), PadEvent::Drag, 2)) << "not the holder";
  EXPECT_TRUE(pad(c + Vec2(40, 0), PadEvent::Drag));
  EXPECT_TRUE(pad(c + Vec2(0, 3), PadEvent::Drag));
  EXPECT_TRUE(pad(c + Vec2(500, 300), PadEvent::Drag)) << "a holder's drag is taken anywhere";
  // Only two of the four taken events reach the hook. The press at 5 points and the drag back to 3
  // points lie in the dead zone and log nothing, the latter leaving the direction at right. The
  // drag to (500, 300) is 31 degrees above right, which falls in the up-right sector and arrives
  // as a unit vector.
  EXPECT_EQ(fx.take(), "pad(1,0) pad(0.7071,0.7071)");
  EXPECT_NEAR(controls.DirectionalPadValues().x, std::sqrt(0.5), 1e-12);
  EXPECT_FALSE(pad(c, PadEvent::Up, 2));
  EXPECT_TRUE(pad(c, PadEvent::Up));
  EXPECT_EQ(fx.take(), "pad(0,0)");
  EXPECT_EQ(controls.DirectionalPadValues(), Vec2());
}

// The hook fires on each drag, but the haptic and the arrow colours follow the sector. The first
// three points lie within 3 degrees of right, so they share one haptic and log pad(1,0) three
// times. The move to 45 degrees brings the second haptic and lights two arrows.
TEST_F(ControlsPadTest, OneHapticAndOneArrowChangePerSector) {
  const auto& arrows = controls.element(C::DirPad).arrows;
  auto lit = [&] {
    std::string s;
    for (const auto& a : arrows) s += a->palette().color(1) == controls.config().iconOnColor ? '1' : '0';
    return s;  // up, down, right, left
  };
  pad(c + Vec2(30, 0), PadEvent::Down);
  pad(c + Vec2(35, 1), PadEvent::Drag);
  pad(c + Vec2(40, -2), PadEvent::Drag);
  EXPECT_EQ(fx.device.haptics, 1);
  EXPECT_EQ(lit(), "0010");
  pad(c + Vec2(30, 30), PadEvent::Drag);
  EXPECT_EQ(fx.device.haptics, 2);
  EXPECT_EQ(lit(), "1010");
  EXPECT_EQ(fx.take(), "pad(1,0) pad(1,0) pad(1,0) pad(0.7071,0.7071)");
  pad(c, PadEvent::Up);
  EXPECT_EQ(lit(), "0000");
}

TEST_F(ControlsPadTest, ThePadTiltsAndSettlesBack) {
  const auto& pivot = controls.element(C::DirPad).node->pivot();
  pad(c + Vec2(0, 40), PadEvent::Down);
  // The tilt is animated, so it is read only after 0.3 seconds of frames, by which time it has to
  // be at its final value.
  fx.run(0.3);
  EXPECT_NEAR(pivot->localRotation().x, 0.4, 1e-9);
  EXPECT_NEAR(pivot->localRotation().y, 0, 1e-9);
  pad(c, PadEvent::Up);
  fx.run(0.3);
  EXPECT_NEAR(pivot->localRotation().x, 0, 1e-9);
}

// Unlike a pad drag, a button drag is refused even when it comes from the holder. Refused calls
// log nothing, so the whole sequence leaves one press and one release.
TEST_F(ControlsPadTest, ButtonsTakePressesInsideAndLetGoOfTheirHolder) {
  const auto& b2 = controls.element(C::Action2);
  fx.world.pointer().hide();  // shows buttons 2 and 3
  const Vec3 pos = b2.node->pos();
  const Vec2 corner(pos.x + b2.node->Width(), pos.y + b2.node->Height());
  EXPECT_FALSE(controls._activateActionBtn(2, corner.x + 0.01, corner.y, 1, PadEvent::Down));
  EXPECT_TRUE(controls._activateActionBtn(2, corner.x, corner.y, 1, PadEvent::Down)) << "edges included";
  EXPECT_NEAR(b2.node->pivot()->localScale().x, 0.95, 1e-12);
  EXPECT_EQ(std::dynamic_pointer_cast<VoxelShape>(b2.icon)->palette().color(1), controls.config().iconOnColor);
  EXPECT_FALSE(controls._activateActionBtn(2, corner.x, corner.y, 2, PadEvent::Down)) << "already held";
  EXPECT_FALSE(controls._activateActionBtn(2, corner.x, corner.y, 1, PadEvent::Drag));
  EXPECT_FALSE(controls._activateActionBtn(2, 0, 0, 2, PadEvent::Up));
  EXPECT_TRUE(controls._activateActionBtn(2, 0, 0, 1, PadEvent::Up)) << "released anywhere";
  EXPECT_EQ(b2.node->pivot()->localScale(), Vec3::one());
  EXPECT_EQ(fx.take(), "a2 a2r");
}

TEST_F(ControlsPadTest, InactiveOrHiddenElementsTakeNothing) {
  fx.menu.setActive(true);
  EXPECT_FALSE(pad(c + Vec2(30, 0), PadEvent::Down));
  // The menu has to be inactive again here, or the refusal below would not show that hiding alone
  // is enough.
  fx.menu.setActive(false);
  fx.world.hooks().onDirPad = nullptr;  // hides the pad
  EXPECT_FALSE(pad(c + Vec2(30, 0), PadEvent::Down));
}

// Visibility rules, layout and icons.

TEST(ControlsLayout, GroupsAreScaledToFit) {
  // Each group has its own scale, at most 1 here, which also shrinks its margins. The pad is 115
  // points wide at full scale; the buttons span 180, from 40 to 220 points off the corner. On the
  // landscape phone the pad keeps its size, while button 1 shrinks to 90 * 147.5 / 180 = 73.75
  // points.
  struct Case {
    const char* name;
    Vec2 screen;
    SafeArea insets;
    bool mobile;
    double padScale, buttonScale;
    Vec2 padPos, button1Pos;
  } cases[] = {
      {"landscape phone", {812, 375}, {}, true, 1, 147.5 / 180, {40, 40}, {812 - 40 * 147.5 / 180 - 90 * 147.5 / 180, 40 * 147.5 / 180}},
      {"portrait phone", {375, 812}, {}, true, 110.0 / 115, 110.0 / 180, {40 * 110.0 / 115, 40 * 110.0 / 115},
       {375 - 130 * 110.0 / 180, 40 * 110.0 / 180}},
      {"safe insets", {1280, 720}, {10, 20, 30, 40}, true, 1, 1, {70, 60}, {1280 - 40 - 130, 60}},
      {"a computer places its hidden elements", {1280, 720}, {}, false, 1, 1, {40, 40}, {1280 - 130, 40}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ControlsFixture fx(k.mobile, k.screen);
    // In the row with insets the second value lifts both groups by 20, the third moves the pad
    // right by 30 and the fourth moves the buttons left by 40.
    fx.world.screen().setSafeArea(k.insets);
    auto& controls = fx.controls();
    fx.setPadAndActionHooks();
    const auto& pad = *controls.element(C::DirPad).node;
    const auto& b1 = *controls.element(C::Action1).node;
    EXPECT_NEAR(pad.Width(), 115 * k.padScale, 1e-9);
    EXPECT_NEAR(b1.Width(), 90 * k.buttonScale, 1e-9);
    EXPECT_NEAR(pad.pos().x, k.padPos.x, 1e-9);
    EXPECT_NEAR(pad.pos().y, k.padPos.y, 1e-9);
    EXPECT_NEAR(b1.pos().x, k.button1Pos.x, 1e-9);
    EXPECT_NEAR(b1.pos().y, k.button1Pos.y, 1e-9);
    EXPECT_EQ(pad.isVisible(), k.mobile);
  }
}

TEST(ControlsLayout, PlacesAtFullScale) {
  // Sizes and offsets count cells of 5 points at scale 1. A negative x offset runs from the
  // screen's right edge to the element's right edge: size 18 at -8 gives 2000 - 40 - 90 = 1870.
  const auto placed = controls::placeGroup({{18, {-8, 8}}, {16, {-28, 12}}, {16, {-12, 28}}}, true, {2000, 1000}, {});
  ASSERT_EQ(placed.positions.size(), 3u);
  EXPECT_EQ(placed.scale, 1);
  // Right edges 40, 140 and 60 points in from the right; bottoms 40, 60 and 140 points up.
  EXPECT_EQ(placed.positions[0], Vec2(2000 - 40 - 90, 40));
  EXPECT_EQ(placed.positions[1], Vec2(2000 - 140 - 80, 60));
  EXPECT_EQ(placed.positions[2], Vec2(2000 - 60 - 80, 140));
}

TEST(ControlsLayout, VisibilityRules) {
  ControlsFixture fx;
  auto& controls = fx.controls();
  auto& hooks = fx.world.hooks();
  // One digit per element, in the order pad, button 1, button 2, button 3.
  auto shown = [&] {
    std::string s;
    for (auto id : {C::DirPad, C::Action1, C::Action2, C::Action3}) s += controls.element(id).node->isVisible() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(shown(), "1000") << "the platform's own pad hook";
  hooks.onDirPad = [](double, double) {};
  hooks.onAction1 = [] {};
  hooks.onAction2 = [] {};
  hooks.onAction3 = [] {};
  EXPECT_EQ(shown(), "1100") << "the pointer is shown";
  fx.world.pointer().hide();
  EXPECT_EQ(shown(), "1111");
  hooks.onAction2 = nullptr;
  // Assigning a release hook does not update the visibility by itself, yet the next refresh counts
  // it and shows button 2 without a press hook.
  hooks.onAction2Release = [] {};
  EXPECT_EQ(shown(), "1101") << "a release hook is no trigger";
  controls.refresh();
  EXPECT_EQ(shown(), "1111");
  fx.world.input().showVirtualKeyboard(300);
  EXPECT_EQ(shown(), "0000");
  fx.world.input().hideVirtualKeyboard();
  fx.menu.setActive(true);
  EXPECT_EQ(shown(), "1111") << "menu activity leaves them shown";
  fx.menu.setActive(false);
  controls.turnOff();
  EXPECT_EQ(shown(), "0000");
  controls.turnOn();
  EXPECT_EQ(shown(), "1111");
}

// Writing to the config moves nothing until refresh: x stays at 8 cells, 40 points, and then
// becomes 10 cells, 50 points.
TEST(ControlsLayout, LayoutChangesTakeEffectAtTheNextRefresh) {
  ControlsFixture fx;
  auto& controls = fx.controls();
  controls.config().layout.dirpad.pos = Vec2(10, 8);
  EXPECT_EQ(controls.element(C::DirPad).node->pos().x, 40);
  controls.refresh();
  EXPECT_EQ(controls.element(C::DirPad).node->pos().x, 50);
  EXPECT_EQ(controls.element(C::DirPad).node->pos().y, 40);
}

TEST(ControlsIcons, SetButtonIcon) {
  ControlsFixture fx;
  auto& controls = fx.controls();
  // Button 1 is shown only once it has a hook, and a hidden element would not take the press
  // further down.
  fx.setPadAndActionHooks();
  const auto& b1 = controls.element(C::Action1);
  controls.setButtonIcon("ACTION1", Value("⬆️"));
  ASSERT_EQ(b1.shape->childCount(), 1u);
  auto label = std::dynamic_pointer_cast<TextLabel>(b1.shape->child(0));
  ASSERT_TRUE(label);
  EXPECT_EQ(b1.icon, label);
  EXPECT_EQ(label->text(), "⬆️");
  EXPECT_EQ(label->color(), controls.config().iconOffColor);
  EXPECT_EQ(label->backgroundColor(), RgbaColor::transparent());
  // Half of the button's 18 cells, so the label sits in the middle.
  EXPECT_EQ(label->localPosition(), Vec3(9, 9, -50));
  EXPECT_EQ(label->localScale(), Vec3(5, 5, 5));
  EXPECT_EQ(label->layers(), b1.shape->layers());
  EXPECT_TRUE(label->isUnlit());
  const Vec2 at = fx.centre(C::Action1);
  fx.down(1, at);
  EXPECT_EQ(label->color(), controls.config().iconOnColor);
  fx.up(1, at);
  EXPECT_EQ(label->color(), controls.config().iconOffColor);

  controls.setButtonIcon("dirpad", Value(3));
  EXPECT_EQ(controls.element(C::DirPad).shape->childCount(), 0u) << "a non-text icon leaves it blank";
  EXPECT_FALSE(controls.element(C::DirPad).icon);
  // An unknown name is ignored without an error, and button 2 keeps its icon.
  controls.setButtonIcon("action4", Value("x"));
  EXPECT_EQ(controls.element(C::Action2).shape->childCount(), 1u);
}

TEST(ControlsIcons, BuiltInIconsAndArrows) {
  ControlsFixture fx;
  auto& controls = fx.controls();
  const auto& pad = controls.element(C::DirPad);
  EXPECT_EQ(pad.shape->drawFlags(), unsigned(kDrawSkipInnerSeeThroughFaces));
  EXPECT_EQ(controls.element(C::Action1).shape->drawFlags(), 0u);
  struct Arrow {
    Vec3 at;
    double roll;
  } arrows[] = {{{11.5, 19, -1}, 0}, {{11.5, 4, -1}, 1}, {{19, 11.5, -1}, 1.5}, {{4, 11.5, -1}, 0.5}};
  // The arrows come as up, down, right, left. Each has its pivot at the middle of its base, 7.5
  // cells from the pad's centre at 11.5, and is rolled to point outwards.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(pad.arrows[i]->localPosition(), arrows[i].at) << i;
    EXPECT_NEAR(pad.arrows[i]->localRotation().z, arrows[i].roll * std::numbers::pi, 1e-12) << i;
    EXPECT_EQ(pad.arrows[i]->pivot(), Vec3(1.5, 0, 0));
    EXPECT_EQ(pad.arrows[i]->typeName(), "VoxelShape");
  }
  // Button n shows n bars, 4 blocks high and one column apart: for 3 that is 12 blocks in a width
  // of 5. The cast relies on the button ids being 1 to 3.
  for (int n = 1; n <= 3; ++n) {
    auto bars = std::dynamic_pointer_cast<VoxelShape>(controls.element(static_cast<C::ElementId>(n)).icon);
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->blockCount(), std::size_t(4 * n));
    EXPECT_EQ(bars->size(), Vec3(2 * n - 1, 4, 1));
    EXPECT_EQ(bars->pivot(), bars->size() * 0.5);
    EXPECT_EQ(bars->palette().color(1), controls.config().iconOffColor);
  }
}

TEST(ControlsIcons, TileBlocks) {
  const RgbaColor frame(200, 200, 200, 180), fill(255, 255, 255, 180);
  struct Case {
    int n;
    bool filled;
    std::vector<std::pair<BlockCoords, int>> cells;  // palette index, 0 for empty
  } cases[] = {
      {5, true, {{{0, 0, 0}, 0}, {{4, 4, 0}, 0}, {{1, 0, 0}, 1}, {{1, 1, 0}, 1}, {{3, 3, 0}, 1}, {{2, 2, 0}, 2},
                 {{2, 1, 0}, 2}, {{0, 2, 0}, 1}}},
      {23, true, {{{0, 22, 0}, 0}, {{1, 21, 0}, 1}, {{21, 1, 0}, 1}, {{11, 11, 0}, 2}, {{22, 11, 0}, 1}}},
      {13, false, {{{0, 0, 0}, 0}, {{1, 1, 0}, 1}, {{6, 6, 0}, 0}, {{2, 1, 0}, 0}, {{6, 0, 0}, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    auto tile = controls::makeTile(c.n, frame, c.filled ? std::optional(fill) : std::nullopt);
    for (const auto& [at, index] : c.cells) EXPECT_EQ(tile->paletteIndexAt(at), index) << at.x << "," << at.y;
    EXPECT_EQ(tile->palette().color(1), frame);
    if (c.filled) {
      EXPECT_EQ(tile->palette().color(2), fill);
    }
    // The four corner cells are empty and the cells diagonally inside them belong to the frame,
    // which rounds the tile. The frame is thus 4 * (n - 2) + 4 blocks: 16 for n = 5, and the fill
    // adds 5 to reach 25 - 4 = 21.
    const std::size_t outline = 4 * std::size_t(c.n) - 4;
    EXPECT_EQ(tile->blockCount(), c.filled ? std::size_t(c.n * c.n - 4) : outline);
    EXPECT_EQ(tile->size(), Vec3(c.n, c.n, 1));
  }
}

}  // namespace
}  // namespace oblar
