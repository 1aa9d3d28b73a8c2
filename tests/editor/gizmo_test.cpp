/*
 * Drives the gizmo with hand-made rays, and once with real pointer events, and checks what happens
 * to its target. A setter builds the gizmo and setObject attaches the target; then down picks a
 * handle, drag changes the target relative to the state at the press, and up lets the handle go.
 * The active mode decides which sub-gizmo receives these calls. Expected values are mostly worked
 * out from a target at the origin, with presses at known distances along the handles.
 */
#include "editor/gizmo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/localevent.hpp"
#include "platform/camera.hpp"
#include "platform/screen.hpp"
#include "tests/support/near.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

using testing::near;
constexpr double kPi = std::numbers::pi;

// A plain target at the origin, seen by the main camera from 50 units behind along +Z, so
// the X and Y bars show and the Z bar (pointing at the viewer) hides.
struct GizmoTest : ::testing::Test, testing::WorldFixture {
  std::shared_ptr<Gizmo> gizmo = world.require<GizmoModule>().create();
  SceneObjectPtr target = SceneObject::create("target");

  // The target has to be in the scene, and the camera has to stand on the Z axis for the bars to
  // show and hide as described above.
  GizmoTest() {
    world.root()->addChild(target);
    world.mainCamera()->setPosition({0, 0, -50});
  }
  // The screen point is a fixed filler, since the ray is replaced right after. The direction is
  // normalised here, so callers may pass one of any length except zero.
  PointerInput event(const Vec3& origin, const Vec3& direction) const {
    PointerInput e(world, {0.5, 0.5}, {}, true, 1);
    e.ray = SceneRay(origin, direction.normalized());
    return e;
  }
  // A ray straight along +Z through (x, y).
  PointerInput along(double x, double y) const { return event({x, y, -50}, {0, 0, 1}); }
  // The object is null until the sub-gizmo is built, which counts as not in the scene.
  bool inScene(const SubGizmo& g) const { return g.gizmoObject && g.gizmoObject->isInScene(); }
};

TEST_F(GizmoTest, NothingWorksBeforeASetterBuiltIt) {
  const auto e = along(5, 0);
  EXPECT_FALSE(gizmo->initialised());
  EXPECT_FALSE(gizmo->down(e));
  EXPECT_FALSE(gizmo->drag(e));
  EXPECT_FALSE(gizmo->up(e));
  // Being built is not enough: without a target, the three calls must still report that they did
  // nothing.
  gizmo->setLayer(4);  // builds it, still without a target
  EXPECT_TRUE(gizmo->initialised());
  EXPECT_FALSE(gizmo->down(e));
  EXPECT_FALSE(gizmo->drag(e));
  EXPECT_FALSE(gizmo->up(e));
}

TEST_F(GizmoTest, BuildsOneCameraOnItsLayerAndDropsTheSubGizmosCameras) {
  gizmo->setLayer(4);
  ASSERT_TRUE(gizmo->gizmoCamera);
  EXPECT_EQ(gizmo->gizmoCamera->parent(), world.mainCamera());
  EXPECT_EQ(gizmo->gizmoCamera->layers(), RenderLayers({4}));
  // The loops count on Move to Scale and X to Z being consecutive values that also serve as
  // indices.
  for (int m = gizmo::Move; m <= gizmo::Scale; ++m) {
    SubGizmo& g = *gizmo->_gizmos[m];
    EXPECT_FALSE(g.gizmoCamera);
    for (int axis = gizmo::X; axis <= gizmo::Z; ++axis) {
      EXPECT_EQ(g.handles[axis]->axis, axis);
      EXPECT_EQ(g.handles[axis]->object->layers(), RenderLayers({4}));
    }
  }
  // Every side of every ring takes the layer.
  for (const auto& side : gizmo->_gizmos.rotate->handles[gizmo::Y]->object->children())
    EXPECT_EQ(side->layers(), RenderLayers({4}));
  EXPECT_EQ(gizmo->_gizmos.move->handles[gizmo::X]->object->children().size(), 0u);
}

TEST_F(GizmoTest, SetModeSwapsTheHandlesAndRefusesOtherValues) {
  gizmo->setObject(target);
  EXPECT_TRUE(inScene(*gizmo->_gizmos.move));
  gizmo->setMode(gizmo::Move);
  EXPECT_EQ(gizmo->activeGizmo, gizmo->_gizmos.move.get());

  // 4 is not a mode. The call logs an error and leaves both the mode and the active sub-gizmo as
  // they were.
  gizmo->setMode(4);
  EXPECT_EQ(lines().back(), "Error: parameter of gizmo:setMode is not a gizmo.Mode value");
  EXPECT_EQ(gizmo->mode, gizmo::Move);
  EXPECT_EQ(gizmo->activeGizmo, gizmo->_gizmos.move.get());

  gizmo->setMode(gizmo::Rotate);
  EXPECT_EQ(gizmo->mode, gizmo::Rotate);
  // The target is handed over, not shared: the old sub-gizmo leaves the scene and forgets its
  // object, so only one set of handles can react.
  EXPECT_FALSE(inScene(*gizmo->_gizmos.move));
  EXPECT_TRUE(inScene(*gizmo->_gizmos.rotate));
  EXPECT_EQ(gizmo->_gizmos.rotate->object(), target);
  EXPECT_EQ(gizmo->_gizmos.move->object(), nullptr);

  gizmo->setObject(nullptr);
  EXPECT_FALSE(inScene(*gizmo->_gizmos.rotate));
  EXPECT_EQ(gizmo->getObject(), nullptr);
}

TEST_F(GizmoTest, BarsHideWhenTheyPointAtTheViewerAndTurnTowardsIt) {
  gizmo->setObject(target);
  auto& move = *gizmo->_gizmos.move;
  EXPECT_FALSE(move.handles[gizmo::X]->object->isHidden());
  EXPECT_FALSE(move.handles[gizmo::Y]->object->isHidden());
  EXPECT_TRUE(move.handles[gizmo::Z]->object->isHidden());
  // Seen from the far side of X the X bar is turned to point at the viewer.
  world.mainCamera()->setPosition({40, 10, -30});
  // The handles follow the moved camera during a step, so the checks have to come after it. With
  // the camera at x = 40 the bar faces +X, at x = -40 it faces -X.
  world.step(1.0 / 60);
  EXPECT_TRUE(near(move.handles[gizmo::X]->object->forward(), {1, 0, 0}));
  world.mainCamera()->setPosition({-40, 10, -30});
  world.step(1.0 / 60);
  EXPECT_TRUE(near(move.handles[gizmo::X]->object->forward(), {-1, 0, 0}));
  // The camera no longer looks straight along Z, so this bar shows again.
  EXPECT_FALSE(move.handles[gizmo::Z]->object->isHidden());
  // The root sits at a shape's block centre.
  auto shape = EditableVoxelShape::create();
  // The blocks span 4 by 2 by 2, with the centre at (2, 1, 1). Less the pivot (1, 0, 0) and plus
  // the position (10, 0, 0), that gives (11, 1, 1).
  shape->addBlock(RgbaColor::red(), {0, 0, 0});
  shape->addBlock(RgbaColor::red(), {3, 1, 1});
  shape->setPivot({1, 0, 0});
  shape->setPosition({10, 0, 0});
  world.root()->addChild(shape);
  gizmo->setObject(shape);
  EXPECT_TRUE(near(move.gizmoObject->position(), {10 + 2 - 1, 1, 1}));
}

TEST_F(GizmoTest, MoveSnapFloorsTowardsNegativeInfinity) {
  gizmo->setSnap(gizmo::Move, 0.5);
  gizmo->setObject(target);
  struct Case {
    double shift, expected;
  };
  // With a step of 0.5 the shift is rounded down, not to the nearest step: 0.49 gives 0, 1.7 gives
  // 1.5, and -0.01 already gives -0.5.
  for (const Case c : {Case{0.49, 0}, Case{-0.01, -0.5}, Case{1.0, 1.0}, Case{1.7, 1.5}}) {
    // Back to the origin for each case, so the expected value is the shift alone.
    target->setPosition({});
    ASSERT_TRUE(gizmo->down(along(5, 0)));
    // NAN equals nothing, so the comparison below fails if onDrag is never called.
    double seen = NAN;
    gizmo->_gizmos.move->onDrag = [&](const Vec3& p) { seen = p.x; };
    EXPECT_TRUE(gizmo->drag(along(5 + c.shift, 0)));
    EXPECT_NEAR(target->position().x, c.expected, 1e-9) << c.shift;
    EXPECT_EQ(seen, target->position().x);
    EXPECT_TRUE(gizmo->up(along(5 + c.shift, 0)));
  }
}

TEST_F(GizmoTest, WorldMoveOfAYawedTargetFollowsTheWorldAxis) {
  // A quarter turn puts the target's own X axis along world Z, so a move that followed the
  // target's axis would show up in z instead of x.
  target->setRotation(EulerRotation(0, kPi / 2, 0));
  gizmo->setObject(target);
  ASSERT_TRUE(gizmo->down(along(5, 0)));
  EXPECT_EQ(gizmo->activeGizmo->selectedHandle->axis, gizmo::X);
  // The pointer goes from x = 5 to x = 8, a shift of 3; the 2 upwards is dropped.
  ASSERT_TRUE(gizmo->drag(along(8, 2)));  // off the axis: only X counts
  EXPECT_TRUE(near(target->position(), {3, 0, 0}));
  EXPECT_TRUE(near(gizmo->_gizmos.move->gizmoObject->position(), {3, 0, 0}));
}

TEST_F(GizmoTest, PressPicksXBeforeANearerZButTheNearestRing) {
  // Seen from above and in front, every handle shows and points along its positive axis.
  world.mainCamera()->setPosition({20, 20, 20});
  gizmo->setObject(target);
  struct Case {
    int mode;
    Vec3 first, second;  // the ray meets first, then second
    int expected;
  };
  // For Move the X bar wins in either order along the ray. For Rotate the same two points are met
  // in both orders, and the ring hit first wins each time.
  const Case cases[] = {
      {gizmo::Move, {0, 0, 5}, {5, 0, 0}, gizmo::X},  // Z nearer
      {gizmo::Move, {5, 0, 0}, {0, 0, 5}, gizmo::X},
      {gizmo::Rotate, {3, -5.5, 0}, {3, 0, -5.6}, gizmo::Z},  // Z ring nearer
      {gizmo::Rotate, {3, 0, -5.6}, {3, -5.5, 0}, gizmo::Y},  // Y ring nearer
  };
  for (const auto& c : cases) {
    gizmo->setMode(c.mode);
    const Vec3 d = (c.second - c.first).normalized();
    // The ray starts 20 units before the first point, so it meets both points in the order given.
    ASSERT_TRUE(gizmo->down(event(c.first - d * 20, d)));
    EXPECT_EQ(gizmo->activeGizmo->selectedHandle->axis, c.expected);
    EXPECT_TRUE(gizmo->up(event(c.first, d)));
    // The first up released the handle, so a second one has nothing to do and returns false.
    EXPECT_FALSE(gizmo->up(event(c.first, d)));
  }
}

TEST_F(GizmoTest, MissesAndGrazingRaysChangeNothing) {
  gizmo->setObject(target);
  EXPECT_FALSE(gizmo->down(along(30, 30)));
  // The press before it missed, so no handle is held and the drag is refused.
  EXPECT_FALSE(gizmo->drag(along(6, 0)));
  // A real press, so that the drag below fails because of its ray and not for want of a handle.
  // The ray starts in the drag plane and hardly leaves it, which gives no usable meeting point.
  ASSERT_TRUE(gizmo->down(along(5, 0)));
  int calls = 0;
  gizmo->_gizmos.move->onDrag = [&](const Vec3&) { ++calls; };
  // Along the drag plane (z = -0.5): it grazes.
  EXPECT_FALSE(gizmo->drag(event({0, 0, -0.5}, {1, 1e-9, 1e-8})));
  EXPECT_EQ(target->position(), Vec3());
  EXPECT_EQ(calls, 0);
}

TEST_F(GizmoTest, ScaleGrowsTowardsTheKnobAndNeverReachesZero) {
  gizmo->setMode(gizmo::Scale);
  gizmo->setObject(target);
  auto& scale = *gizmo->_gizmos.scale;
  ASSERT_TRUE(gizmo->down(along(5, 0)));
  // The scale grows by the distance dragged: 1 + (7 - 5) = 3 on X alone.
  EXPECT_TRUE(gizmo->drag(along(7, 0)));
  EXPECT_TRUE(near(target->localScale(), {3, 1, 1}));
  // With true the same change goes to every axis. It counts from the press, not from the last
  // drag: 1 + (8 - 5) = 4.
  EXPECT_TRUE(scale.drag(along(8, 0), true));
  EXPECT_TRUE(near(target->localScale(), {4, 4, 4}));
  // 1 + (-20 - 5) would be -24, so X stops at the minimum. Y and Z are back at 1, since each drag
  // starts again from the scale at the press.
  EXPECT_TRUE(gizmo->drag(along(-20, 0)));
  EXPECT_TRUE(near(target->localScale(), {ScaleGizmo::kMinScale, 1, 1}));
  gizmo->up(along(0, 0));
  // The knob takes presses too, and snaps by the step times the parent's scale.
  auto parent = SceneObject::create();
  world.root()->addChild(parent);
  parent->setLocalScale({2, 2, 2});
  parent->addChild(target);
  target->setLocalScale({1, 1, 1});
  target->setPosition({});
  // The parent's scale of 2 turns the step of 0.5 into 1.
  gizmo->setSnap(gizmo::Scale, 0.5);
  gizmo->setObject(target);
  // The press is 1.1 beside the axis. The drag then covers 2.5, which without a snap would make
  // the scale 3.5.
  ASSERT_TRUE(gizmo->down(along(10, 1.1)));
  EXPECT_TRUE(gizmo->drag(along(12.5, 1.1)));
  EXPECT_TRUE(near(target->localScale(), {3, 1, 1}));  // 3.5 floored to a step of 1
}

TEST_F(GizmoTest, RotateSnapAndTheTurnFollowsThePointer) {
  gizmo->setMode(gizmo::Rotate);
  gizmo->setObject(target);
  // A point inside the first side of the Z ring, which faces the viewer.
  const double a0 = -kPi / 2 + kPi / 16;
  auto at = [&](double sweep) { return along(6.2 * std::cos(a0 + sweep), 6.2 * std::sin(a0 + sweep)); };
  struct Case {
    double snap, sweep, expected;
  };
  // Snapped turns are rounded down to a step of pi / 16, about 0.19635: a sweep of 0.2 gives one
  // step and -0.01 gives one step back. A snap of 0 turns freely.
  const Case cases[] = {{kPi / 16, 0.2, 0.19635}, {kPi / 16, -0.01, -0.19635}, {0, 0, 0}, {0, 0.5, 0.4969}};
  for (const auto& c : cases) {
    // Set before the press, because the press fixes the rotation that the drag starts from.
    target->setRotation(EulerRotation());
    gizmo->setSnap(gizmo::Rotate, c.snap);
    ASSERT_TRUE(gizmo->down(at(0)));
    ASSERT_EQ(gizmo->activeGizmo->selectedHandle->axis, gizmo::Z);
    EulerRotation seen;
    gizmo->_gizmos.rotate->onDrag = [&](const EulerRotation& r) { seen = r; };
    ASSERT_TRUE(gizmo->drag(at(c.sweep)));
    // The target's right turns the way the pointer went round the ring.
    const Vec3 right = target->right();
    // After a turn about Z the right vector is (cos, sin) of the angle, so atan2 gives the angle
    // back with its sign.
    EXPECT_NEAR(std::atan2(right.y, right.x), c.expected, 1e-4) << c.snap << " " << c.sweep;
    EXPECT_TRUE(near(seen.asVec3(), target->rotation().asVec3()));
    gizmo->up(at(c.sweep));
  }
}

TEST_F(GizmoTest, ThePressRayTurnsByNothingWhereverTheTargetStands) {
  struct Case {
    Vec3 position;
    EulerRotation rotation;
    int orientation;
  };
  const Case cases[] = {{{12, -3, 7}, {0.3, 0.5, 0.1}, 1}, {{-40, 8, 30}, {-1.0, 2.0, 0.4}, 2}};
  for (const auto& c : cases) {
    target->setPosition(c.position);
    target->setRotation(c.rotation);
    // Moves with the target, so each case is seen from the same side and distance.
    world.mainCamera()->setPosition(c.position + Vec3(25, 20, -30));
    gizmo->setMode(gizmo::Rotate);
    gizmo->setOrientation(static_cast<gizmo::Orientation>(c.orientation));
    gizmo->setObject(target);
    bool pressed = false;
    // Tries the rings in turn until one takes the press, as some may be hidden from this
    // viewpoint.
    for (int axis = gizmo::X; axis <= gizmo::Z && !pressed; ++axis) {
      const auto& handle = *gizmo->_gizmos.rotate->handles[axis];
      if (handle.object->isHidden()) continue;
      auto side = std::dynamic_pointer_cast<VoxelShape>(handle.object->child(3));
      // A block fills the unit cube from its coordinates, so 0.5 on each axis is its centre; the
      // ray from the camera through it is sure to be aimed at the ring.
      const Vec3 centre = side->blockToWorld({0.5, 0.5, 0.5});
      const Vec3 d = (centre - world.mainCamera()->position()).normalized();
      const auto e = event(centre - d * 30, d);
      if (!gizmo->down(e)) continue;
      pressed = true;
      const Quaternion before = target->worldQuaternion();
      // The same ray as the press, so the pointer has not moved and the target must not turn.
      ASSERT_TRUE(gizmo->drag(e));
      const Quaternion after = target->worldQuaternion();
      // A quaternion and its negative are the same rotation, so the absolute value of the dot
      // product is compared: 1 means no turn.
      EXPECT_NEAR(
          std::fabs(before.w * after.w + before.x * after.x + before.y * after.y + before.z * after.z), 1,
          1e-9);
      gizmo->up(e);
    }
    // Without this the test would pass when no ring took the press.
    EXPECT_TRUE(pressed);
  }
}

TEST_F(GizmoTest, AxisVisibilityDetachesHandlesSoTheyTakeNoPress) {
  gizmo->setObject(target);
  // Acts on every mode, not only the active one: the rotate ring loses its parent while the move
  // bar stops taking presses.
  gizmo->setAxisVisibility(false, true, true);
  EXPECT_FALSE(gizmo->_gizmos.rotate->handles[gizmo::X]->object->parent());
  EXPECT_FALSE(gizmo->down(along(5, 0)));
  EXPECT_TRUE(gizmo->down(along(0, 5)));
  gizmo->up(along(0, 5));
  gizmo->setAxisVisibility(true, true, true);
  EXPECT_TRUE(gizmo->down(along(5, 0)));
  // The size factor scales the bars.
  gizmo->up(along(5, 0));
  gizmo->setGizmoScale(2);
  // At twice the size, 15 lies where 7.5 lies on a bar of normal size.
  EXPECT_TRUE(gizmo->down(along(15, 0)));
}

TEST_F(GizmoTest, RealPointerEventsDragTheTargetAlongTheAxis) {
  auto& bus = world.require<LocalEvent>();
  gizmo->setObject(target);
  // Keeps drag events from reaching the gizmo unless the press took a handle.
  bool held = false;
  bus.Listen(LocalEvent::Name::PointerDown, [&](const Args& args) {
    held = gizmo->down(*args.at(0).asObjectOf<PointerInput>());
    return held;
  });
  bus.Listen(LocalEvent::Name::PointerDrag,
             [&](const Args& args) { return held && gizmo->drag(*args.at(0).asObjectOf<PointerInput>()); });
  bus.Listen(LocalEvent::Name::PointerUp, [&](const Args& args) {
    held = false;
    return gizmo->up(*args.at(0).asObjectOf<PointerInput>());
  });
  // Where a point at depth 50 in front of the camera shows on the screen.
  const auto& screen = world.screen();
  // Half the height seen at depth 50 with a vertical field of view of 60 degrees, about 28.87
  // units.
  const double halfHeight = 50 * std::tan(kPi / 6);
  // Turns a world x at that depth into a screen position from 0 to 1, with 0.5 in the middle; the
  // aspect ratio widens the half height to the half width.
  auto screenX = [&](double x) { return 0.5 + 0.5 * x / (halfHeight * screen.width() / screen.height()); };
  world.input().pointerDown(pointer_index::MouseLeft, {screenX(5), 0.5});
  ASSERT_TRUE(held);
  for (double x : {6.0, 7.0, 8.0}) {
    world.input().pointerDrag(pointer_index::MouseLeft, {screenX(x), 0.5});
    // The bar's front face lies 0.5 in front of the axis.
    EXPECT_TRUE(near(target->position(), {(x - 5) * 49.5 / 50, 0, 0}, 1e-6)) << x;
  }
  world.input().pointerUp(pointer_index::MouseLeft, {screenX(8), 0.5});
  // The release has to reach the gizmo through the bus as well, or the handle would stay selected.
  EXPECT_FALSE(gizmo->activeGizmo->selectedHandle);
}

}  // namespace
}  // namespace oblar
