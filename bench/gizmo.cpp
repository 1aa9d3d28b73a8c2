// Gizmos run on every pointer move: a move drag step, a rotate press over the 48 ring sides
// and a rotate drag step, each beside the bare ray casts and plane hits it makes, so the
// gizmo's own cost reads as a ratio.
#include "editor/gizmo.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "platform/platform.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

// A target at the origin seen from 50 units behind along +Z, and a gizmo on it.
struct Scene {
  Platform platform{std::make_unique<ManualWallClock>()};
  World world{platform};
  SceneObjectPtr target = SceneObject::create("target");
  std::shared_ptr<Gizmo> gizmo = world.require<GizmoModule>().create();

  explicit Scene(int mode) {
    world.root()->addChild(target);
    world.mainCamera()->setPosition({0, 0, -50});
    gizmo->setMode(mode);
    gizmo->setObject(target);
  }
  PointerInput along(double x, double y) const {
    PointerInput e(world, {0.5, 0.5}, {}, true, 1);
    e.ray = SceneRay({x, y, -50}, {0, 0, 1});
    return e;
  }
  // A point inside the first side of the Z ring, swept round by `sweep`.
  PointerInput onRing(double sweep) const {
    const double a = -std::numbers::pi / 2 + std::numbers::pi / 16 + sweep;
    return along(6.2 * std::cos(a), 6.2 * std::sin(a));
  }
};

void BM_MoveDragStep(benchmark::State& state) {
  Scene s(gizmo::Move);
  s.gizmo->down(s.along(5, 0));
  const PointerInput a = s.along(6, 0), b = s.along(7, 0);
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.gizmo->drag((flip = !flip) ? a : b));
  }
}
BENCHMARK(BM_MoveDragStep);

// The two plane hits of a move drag step.
void BM_MoveDragPlaneHits(benchmark::State& state) {
  Scene s(gizmo::Move);
  s.gizmo->down(s.along(5, 0));
  const auto& move = *s.gizmo->_gizmos.move;
  const SceneRay a = s.along(6, 0).ray, b = s.along(7, 0).ray;
  bool flip = false;
  for (auto _ : state) {
    auto h1 = move.p->hit((flip = !flip) ? a : b);
    benchmark::DoNotOptimize(move.p2->hit(SceneRay(*h1, move.p2->normal)));
  }
}
BENCHMARK(BM_MoveDragPlaneHits);

void BM_RotateDown(benchmark::State& state) {
  Scene s(gizmo::Rotate);
  const PointerInput e = s.onRing(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.gizmo->down(e));
    s.gizmo->up(e);
  }
}
BENCHMARK(BM_RotateDown);

// The 48 casts of a rotate press, one against each side of each ring.
void BM_RotateDownRayCasts(benchmark::State& state) {
  Scene s(gizmo::Rotate);
  const SceneRay ray = s.onRing(0).ray;
  std::vector<SceneObjectPtr> sides;
  for (int axis = gizmo::X; axis <= gizmo::Z; ++axis)
    for (const auto& side : s.gizmo->_gizmos.rotate->handles[axis]->object->children()) sides.push_back(side);
  for (auto _ : state) {
    for (const auto& side : sides) benchmark::DoNotOptimize(ray.castAgainst(*side));
  }
  state.counters["casts"] = double(sides.size());
}
BENCHMARK(BM_RotateDownRayCasts);

void BM_RotateDragStep(benchmark::State& state) {
  Scene s(gizmo::Rotate);
  s.gizmo->down(s.onRing(0));
  const PointerInput a = s.onRing(0.2), b = s.onRing(0.4);
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.gizmo->drag((flip = !flip) ? a : b));
  }
}
BENCHMARK(BM_RotateDragStep);

// The one plane hit of a rotate drag step.
void BM_RotateDragPlaneHit(benchmark::State& state) {
  Scene s(gizmo::Rotate);
  s.gizmo->down(s.onRing(0));
  const auto& rotate = *s.gizmo->_gizmos.rotate;
  const SceneRay a = s.onRing(0.2).ray, b = s.onRing(0.4).ray;
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rotate.p->hit((flip = !flip) ? a : b));
  }
}
BENCHMARK(BM_RotateDragPlaneHit);

}  // namespace
