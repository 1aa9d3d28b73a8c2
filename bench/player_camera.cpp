// A frame of third-person placement beside the two bare ray casts it makes, and a rotation
// write on a player (yaw kept, upright guard) beside one on a plain scene object.
#include <benchmark/benchmark.h>

#include <memory>

#include "bundle/bundle.hpp"
#include "platform/camera.hpp"
#include "platform/map_shape.hpp"
#include "platform/platform.hpp"
#include "platform/ray.hpp"
#include "platform/world.hpp"
#include "play/camera_modes.hpp"
#include "play/player.hpp"

namespace {

using namespace oblar;

// A 32 x 32 floor with a wall behind the player, and the player built by the module.
struct Scene {
  Platform platform{std::make_unique<ManualWallClock>()};
  World world{platform};
  LocalEvent& bus = world.require<LocalEvent>();
  PlayerPtr player;

  Scene() {
    bundle::addAvatarItems(platform.appBundle());
    world.require<PlayerModule>();
    for (int x = 0; x < 32; ++x) {
      for (int z = 0; z < 32; ++z) world.map()->addBlock(RgbaColor(90, 160, 90), {x, 0, z});
    }
    for (int x = 0; x < 32; ++x) world.map()->addBlock(RgbaColor(150, 150, 150), {x, 4, 2});
    player = std::dynamic_pointer_cast<Player>(world.require<Players>().arrive({1, "me", "", true}));
    world.root()->addChild(player);
    player->setPhysicsKind(PhysicsKind::Disabled);
    player->setPosition({80, 5, 80});
  }
};

void BM_ThirdPersonFrame(benchmark::State& state) {
  Scene s;
  const Args tick{Value(1.0 / 60)};
  for (auto _ : state) s.bus.Send(LocalEvent::Name::Tick, tick);
  benchmark::DoNotOptimize(s.world.mainCamera()->position());
}
BENCHMARK(BM_ThirdPersonFrame);

// The two casts of that frame alone: up from the top of the box, then backwards.
void BM_ThirdPersonBareRays(benchmark::State& state) {
  Scene s;
  const CollisionGroups groups = s.world.map()->collisionGroups();
  const Vec3 start = s.player->position() + Vec3(0, 14.5, 0);
  const Vec3 back = s.world.mainCamera()->backward();
  std::size_t hits = 0;
  for (auto _ : state) {
    hits += SceneRay(start, Vec3::up()).cast(*s.world.root(), groups).has_value();
    hits += SceneRay(start + Vec3(0, 3, 0), back).cast(*s.world.root(), groups).has_value();
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_ThirdPersonBareRays);

void BM_PlayerRotationWrite(benchmark::State& state) {
  Scene s;
  double yaw = 0;
  for (auto _ : state) {
    s.player->setRotation(EulerRotation(0.1, yaw += 0.001, 0.05));
  }
  benchmark::DoNotOptimize(s.player->rotation());
}
BENCHMARK(BM_PlayerRotationWrite);

void BM_PlainRotationWrite(benchmark::State& state) {
  Scene s;
  auto object = SceneObject::create("plain");
  s.world.root()->addChild(object);
  double yaw = 0;
  for (auto _ : state) {
    object->setRotation(EulerRotation(0.1, yaw += 0.001, 0.05));
  }
  benchmark::DoNotOptimize(object->rotation());
}
BENCHMARK(BM_PlainRotationWrite);

}  // namespace
