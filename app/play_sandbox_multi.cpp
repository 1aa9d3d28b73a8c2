// `play multi [--png FILE [--scale N]]`: two worlds joined by the loopback network. In world A
// the local player "ann" walks a curve and looks down; world B shows her copy, carried by
// `multi`, where she walked, beside B's own player "bob" at the spawn. The picture is world B.
#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/play_sandbox.hpp"
#include "bundle/bundle.hpp"
#include "platform/camera.hpp"
#include "platform/map_shape.hpp"
#include "platform/network.hpp"
#include "platform/render_png.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "play/avatar.hpp"
#include "play/multi.hpp"

namespace oblar::sandbox {

namespace {

constexpr double kDt = 1.0 / 60;

// A play world: a floor of map blocks, players in its physics wearing template avatars.
struct PlayWorld {
  ManualWallClock* clock = new ManualWallClock(1'700'000'000'000);
  Platform platform{std::unique_ptr<WallClock>(clock)};
  World world{platform};
  Players& players = world.require<Players>();
  Multi& multi = world.require<Multi>();

  PlayWorld() {
    bundle::addBuiltInItems(platform.appBundle());
    world.screen().setSize(960, 540);
    for (int x = -6; x < 6; ++x) {
      for (int z = -4; z < 14; ++z) {
        world.map()->addBlock((x + z) % 2 ? RgbaColor(96, 160, 96) : RgbaColor(80, 140, 80), {x, 0, z});
      }
    }
    players.setFactory([](const PlayerInfo& info) {
      auto p = PlayerObject::create(info);
      p->setPhysicsKind(PhysicsKind::Dynamic);
      p->setCollisionBox(AxisBox({-4, 0, -4}, {4, 12, 4}));
      p->setCollisionGroups({2});
      p->setCollidesWithGroups({1, 3});
      return p;
    });
    players.setAvatarLoader([this](const PlayerObjectPtr& p) {
      auto body = world.require<AvatarModule>().get(p->username());
      p->addChild(body);
      setAvatarBody(*p, body);
      world.announce(LocalEvent::Name::AvatarLoaded, {Value(p)});
    });
  }
  void frame() {
    clock->advance(17);
    world.step(kDt);
  }
};

}  // namespace

int runMulti(const Args& args) {
  std::string png;
  double scale = 1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--png" && i + 1 < args.size()) {
      png = args[++i];
    } else if (args[i] == "--scale" && i + 1 < args.size()) {
      scale = std::atof(args[++i].c_str());
    } else {
      fmt::print(stderr, "usage: play multi [--png FILE [--scale N]]\n");
      return 2;
    }
  }

  LoopbackNetwork net;
  PlayWorld a;
  PlayWorld b;
  const int annID = net.join(a.world, "ann", "ua");
  net.join(b.world, "bob", "ub");
  a.frame();
  b.frame();
  auto ann = a.players.localPlayer();
  auto bob = b.players.localPlayer();
  auto copy = b.players.playerList().find(annID);
  if (!ann || !bob || !copy) throw std::runtime_error("the players did not arrive");
  ann->setPosition({-10, 5, 0});
  bob->setPosition({12, 5, 0});
  bob->setRotation(EulerRotation(0, -1.2, 0));

  // Ann walks forward, turning right, and looks down.
  a.players.walk(0, 1);
  playerHead(*ann)->setLocalRotation(EulerRotation(0.5, 0, 0));
  for (int i = 0; i < 60; ++i) {
    ann->setRotation(EulerRotation(0, 0.02 * i, 0));
    a.players.walk(0, 1);
    a.frame();
    b.frame();
  }
  a.players.walk(0, 0);
  for (int i = 0; i < 30; ++i) {
    a.frame();
    b.frame();
  }
  auto print = [](std::string_view who, const SceneObject& o) {
    const Vec3 p = o.position();
    fmt::print("{}: ({:.2f}, {:.2f}, {:.2f}) yaw {:.2f}\n", who, p.x, p.y, p.z, o.rotation().y);
  };
  print("ann in A", *ann);
  print("ann in B", *copy);
  print("bob in B", *bob);
  fmt::print("ann's head pitch: A {:.2f}, B {:.2f}\n", playerHead(*ann)->rotation().x, playerHead(*copy)->rotation().x);

  auto camera = b.world.mainCamera();
  camera->setPosition({-85, 45, 20});
  camera->setRotation(EulerRotation(0.3, 1.5, 0));
  if (png.empty()) return 0;
  try {
    writePngFile(png, b.world.require<Renderer>().renderFrame(scale > 0 ? scale : 1));
  } catch (const std::runtime_error& e) {
    fmt::print(stderr, "play multi: {}\n", e.what());
    return 1;
  }
  fmt::print("wrote {}\n", png);
  return 0;
}

}  // namespace oblar::sandbox
