// One PointerDrag through the bus turning the profile's avatar preview (the UI kit's drag
// routing, then the profile's listener), beside the same rotation written to a bare object.
// The ratio of the two is what the bus and the screen add to a drag.
#include <benchmark/benchmark.h>

#include <memory>

#include "bundle/bundle.hpp"
#include "content/profile.hpp"
#include "core/localevent.hpp"
#include "platform/input.hpp"
#include "platform/players.hpp"
#include "platform/scene_object.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "play/avatar.hpp"
#include "play/ui_avatar.hpp"
#include "ui/modal.hpp"
#include "ui/uikit.hpp"

namespace {

using namespace oblar;

struct Bench {
  Platform platform;
  std::unique_ptr<World> world;
  ProfileContentPtr profile;
  std::shared_ptr<Modal> modal;

  Bench() {
    bundle::addBuiltInItems(platform.appBundle());
    world = std::make_unique<World>(platform);
    world->screen().setSize(1000, 600);
    world->require<UIKit>();
    // The offline web client: the body is the template's, its record never comes.
    world->require<Players>().setAvatarLoader([this](const PlayerObjectPtr& p) {
      auto body = world->require<AvatarModule>().get(p->userID());
      p->addChild(body);
      setAvatarBody(*p, body);
    });
    world->require<Players>().arrive({1, "me", "00000000-0000-4000-8000-00000000000f", true});
    profile = world->require<ProfileModule>(platform.systemAccess()).create();
    modal = world->require<ModalModule>().create(
        profile, [] { return 800.0; }, [] { return 500.0; }, [](Modal& m, bool) { m.node()->setPos(0, 0); });
    for (int i = 0; i < 5; ++i) world->step(1.0 / 60);
  }
};

void BM_ProfileDrag(benchmark::State& state) {
  Bench b;
  if (!b.profile->avatarNode()->body() || !b.profile->listening()) state.SkipWithError("no preview to turn");
  auto& bus = b.world->require<LocalEvent>();
  auto right = std::make_shared<PointerInput>(*b.world, Vec2(0.9, 0.9), Vec2(1, 0.5), true, 1);
  auto left = std::make_shared<PointerInput>(*b.world, Vec2(0.9, 0.9), Vec2(-1, -0.5), true, 1);
  const Args toRight{Value(right)}, toLeft{Value(left)};
  bool flip = false;
  for (auto _ : state) {
    bus.Send(LocalEvent::Name::PointerDrag, (flip = !flip) ? toRight : toLeft);
  }
  benchmark::DoNotOptimize(b.profile->avatarRot());
}

void BM_BareRotation(benchmark::State& state) {
  auto pivot = SceneObject::create("pivot");
  EulerRotation angles(0, 3.14159265358979323846, 0);
  bool flip = false;
  for (auto _ : state) {
    const double d = (flip = !flip) ? 1 : -1;
    angles = profile::dragRotation(angles, d, 0.5 * d);
    pivot->setLocalRotation(EulerRotation(angles.x, 0, 0) * EulerRotation(0, angles.y, 0));
  }
  benchmark::DoNotOptimize(pivot->localRotation());
}

BENCHMARK(BM_ProfileDrag);
BENCHMARK(BM_BareRotation);

}  // namespace
