// `play player [--camera third|first|satellite] [--png FILE [--scale N]]`: the seeded user
// nova arrives as the local player on a small map, dressed from the web service and holding
// an axe, seen through a camera mode; prints the camera's and the player's transforms. The
// local web service runs in-process unless OBLAR_API_ADDR names one.
#include <fmt/format.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/play_sandbox.hpp"
#include "app/sandbox_service.hpp"
#include "bundle/bundle.hpp"
#include "devserver/devserver.hpp"
#include "platform/camera.hpp"
#include "platform/map_shape.hpp"
#include "platform/realtime_driver.hpp"
#include "platform/render_png.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/shape_item.hpp"
#include "platform/world.hpp"
#include "play/camera_modes.hpp"
#include "play/player.hpp"

namespace oblar::sandbox {

namespace {

constexpr double kWaitSeconds = 10;

// The local web service on a free port with a fresh seeded database, removed afterwards.

// A grass floor of 12 x 12 blocks with a low stone wall and a pillar.
void buildMap(MapShape& map) {
  for (int x = 0; x < 12; ++x) {
    for (int z = 0; z < 12; ++z) map.addBlock((x + z) % 2 ? RgbaColor(96, 168, 80) : RgbaColor(88, 156, 74), {x, 0, z});
  }
  for (int x = 2; x < 10; ++x) map.addBlock(RgbaColor(150, 150, 160), {x, 1, 10});
  for (int y = 1; y < 4; ++y) map.addBlock(RgbaColor(170, 120, 90), {9, y, 7});
}

std::string describe(const SceneObject& o) {
  const Vec3 p = o.position();
  const EulerRotation r = o.rotation();
  return fmt::format("position ({:.2f}, {:.2f}, {:.2f}) rotation ({:.3f}, {:.3f}, {:.3f})", p.x, p.y, p.z, r.x, r.y,
                     r.z);
}

int usage() {
  fmt::print(stderr, "usage: play player [--camera third|first|satellite] [--png FILE [--scale N]]\n");
  return 2;
}

}  // namespace

int runPlayer(const Args& args) {
  std::string png;
  std::string mode = "third";
  double scale = 2;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--png" && i + 1 < args.size()) {
      png = args[++i];
    } else if (args[i] == "--scale" && i + 1 < args.size()) {
      scale = std::atof(args[++i].c_str());
    } else if (args[i] == "--camera" && i + 1 < args.size()) {
      mode = args[++i];
    } else {
      return usage();
    }
  }
  if (mode != "third" && mode != "first" && mode != "satellite") return usage();

  SandboxService service;
  const std::string origin = service.origin();

  Platform platform;
  // The official wearables come from the bundle, the seed's own from the service's item files.
  service.connect(platform);

  World world(platform);
  world.console().setEcho(true);
  world.screen().setSize(960, 540);
  auto& renderer = world.require<Renderer>();
  auto& bus = world.require<LocalEvent>();
  world.require<PlayerModule>();
  auto& modes = world.require<CameraModes>();
  buildMap(*world.map());
  fmt::print("web service at {}\n", origin);

  bool loaded = false;
  auto listener = bus.Listen(LocalEvent::Name::AvatarLoaded, [&loaded](const oblar::Args&) { loaded = true; });
  auto player = std::dynamic_pointer_cast<Player>(world.require<Players>().arrive({1, "nova", "", true}));
  world.root()->addChild(player);
  player->setPosition({32, 6, 28});
  player->setRotation(EulerRotation(0, 0.6, 0));
  if (auto axe = bundle::seededItemContent("brick.stone_axe")) player->EquipRightHand(buildRootShape(*axe, false));

  auto camera = world.mainCamera();
  CameraModeConfig config;
  config.target = SceneObjectPtr(player);
  if (mode == "first") {
    modes.setFirstPerson(config);
  } else if (mode == "satellite") {
    camera->setRotation(EulerRotation(0.6, 0.9, 0));
    config.distance = 70;
    modes.setSatellite(config);
  }

  RealTimeDriver driver(world);
  driver.run(kWaitSeconds, [&] { return loaded; });
  driver.run(0.5);
  fmt::print("avatar: {}\n", loaded ? "loaded" : "not loaded");
  fmt::print("camera ({}): {}\n", mode, describe(*camera));
  fmt::print("player: {}\n", describe(*player));
  if (auto block = player->BlockUnderneath(); block && *block) {
    fmt::print("block underneath: ({}, {}, {})\n", (*block)->coords.x, (*block)->coords.y, (*block)->coords.z);
  }

  if (png.empty()) return 0;
  try {
    writePngFile(png, renderer.renderFrame(scale > 0 ? scale : 2));
  } catch (const std::runtime_error& e) {
    fmt::print(stderr, "play player: {}\n", e.what());
    return 1;
  }
  fmt::print("wrote {}\n", png);
  return 0;
}

}  // namespace oblar::sandbox
