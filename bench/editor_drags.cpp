// The editor's drags run on every pointer move: a step of the place gizmo with `savePOI` (the
// item worn in the hand) and a step of a collision-box corner gizmo with the corner rule and
// `updateCollider`, each beside the bare gizmo drag, so each reads as a ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bundle/bundle.hpp"
#include "core/localevent.hpp"
#include "editor/item_editor.hpp"
#include "platform/accounts.hpp"
#include "platform/camera.hpp"
#include "platform/input.hpp"
#include "platform/item_store.hpp"
#include "platform/platform.hpp"
#include "platform/ray.hpp"
#include "platform/shape_item.hpp"
#include "platform/world.hpp"
#include "play/player.hpp"

namespace {

using namespace oblar;

std::shared_ptr<EditableVoxelShape> cube(int side) {
  auto s = EditableVoxelShape::create();
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y)
      for (int z = 0; z < side; ++z) s->addBlock(RgbaColor(200, 200, 200), {x, y, z});
  return s;
}

// An editor world on an 8³ item, the local player wearing a body of named parts.
struct Editor {
  Platform platform{std::make_unique<ManualWallClock>()};
  std::shared_ptr<MemoryItemSource> items = std::make_shared<MemoryItemSource>();
  std::unique_ptr<World> world;
  ItemEditor* editor = nullptr;

  Editor() {
    bundle::addEditorItems(platform.appBundle());
    platform.setItemSource(items);
    platform.accounts().storeCredentials(platform.systemAccess(), {"u1", "t", "bench"});
    items->store(*ItemReference::parse("bench.item"), writeVoxelFile(*shapeItemData(*cube(8)).item));
    world = std::make_unique<World>(platform);
    world->require<PlayerModule>();
    world->require<Players>().setAvatarLoader([this](const PlayerObjectPtr& p) {
      double x = 0;
      for (auto name : item_editor::kBodyParts) {
        auto part = cube(2);
        part->setName(std::string(name));
        p->addChild(part);
        part->setLocalPosition({x, 10, 0});
        x += 4;
      }
      world->require<LocalEvent>().Send(LocalEvent::Name::AvatarLoaded, {Value(SceneObjectPtr(p))});
    });
    editor = &launchItemEditor(*world, {"bench.item", ""}, PlayerInfo{1, "bench", "u1", true});
    for (int i = 0; i < 3; ++i) world->step(1.0 / 60);
  }

  // A pointer event whose ray runs from the camera through `at`, nudged by `offset` sideways.
  PointerInput towards(const Vec3& at, double offset = 0) const {
    PointerInput e(*world, {0.5, 0.5}, {}, true, pointer_index::MouseLeft);
    const Vec3 from = world->mainCamera()->position();
    const Vec3 d = at + Vec3(offset, offset, 0) - from;
    e.ray = SceneRay(from, d * (1 / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)));
    return e;
  }
  // Presses the X handle of the gizmo's active sub-gizmo through the editor's down hook.
  Vec3 press(Gizmo& g) {
    const Vec3 handle = g.activeGizmo->handles[gizmo::X]->object->position();
    editor->down(towards(handle));
    return handle;
  }
};

// The place gizmo, move mode, on the worn item; every step rewrites the hand point.
void placeDrag(benchmark::State& state, bool withPoint) {
  Editor f;
  auto& e = *f.editor;
  e.setMode(item_editor::points, std::nullopt);
  f.world->step(1.0 / 60);
  const Vec3 handle = f.press(*e.placeGizmo);
  if (!e.placeGizmoCapturedPointer) state.SkipWithError("the place gizmo's handle was not hit");
  int i = 0;
  for (auto _ : state) {
    const auto step = f.towards(handle, 0.01 * (i++ % 100));
    if (withPoint) {
      e.drag(step);
    } else {
      e.placeGizmo->drag(step);
    }
  }
}
void BM_PlaceGizmoStepWithSavePOI(benchmark::State& state) { placeDrag(state, true); }
void BM_PlaceGizmoStepBare(benchmark::State& state) { placeDrag(state, false); }
BENCHMARK(BM_PlaceGizmoStepWithSavePOI);
BENCHMARK(BM_PlaceGizmoStepBare);

// The min corner gizmo of the collision box; every step runs the corner rule and updateCollider.
void cornerDrag(benchmark::State& state, bool withCollider) {
  Editor f;
  auto& e = *f.editor;
  e.setMode(std::nullopt, item_editor::select);
  e.setCollisionBox();
  f.world->step(1.0 / 60);
  const Vec3 handle = f.press(*e.colliderMinGizmo);
  if (!e.colliderMinGizmoCapturedPointer) state.SkipWithError("the corner gizmo's handle was not hit");
  int i = 0;
  for (auto _ : state) {
    const auto step = f.towards(handle, 0.01 * (i++ % 100));
    if (withCollider) {
      e.drag(step);
    } else {
      e.colliderMinGizmo->drag(step);
    }
  }
}
void BM_CornerStepWithUpdateCollider(benchmark::State& state) { cornerDrag(state, true); }
void BM_CornerStepBare(benchmark::State& state) { cornerDrag(state, false); }
BENCHMARK(BM_CornerStepWithUpdateCollider);
BENCHMARK(BM_CornerStepBare);

}  // namespace
