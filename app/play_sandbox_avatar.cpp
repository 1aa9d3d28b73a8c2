// `play avatar [--png FILE [--scale N]]`: two seeded users' avatars, dressed and coloured from
// the web service, standing in the world, with their heads and one whole-avatar preview on the
// shared UI. The local web service runs in-process unless OBLAR_API_ADDR names one; items come
// from its item files, uncached.
#include <fmt/format.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/play_sandbox.hpp"
#include "app/sandbox_service.hpp"
#include "devserver/devserver.hpp"
#include "platform/camera.hpp"
#include "platform/realtime_driver.hpp"
#include "platform/render_png.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "play/equipments.hpp"
#include "play/ui_avatar.hpp"

namespace oblar::sandbox {

namespace {

constexpr double kWaitSeconds = 10;
const char* const kUsers[] = {"nova", "pixel"};

// The local web service on a free port with a fresh seeded database, removed afterwards.

std::string describe(const AvatarBody& body) {
  std::string worn;
  if (const auto* table = Equipments::equipmentsOf(body)) {
    for (const auto& [slot, shape] : *table) worn += fmt::format(" {}={}", slot, shape->name());
  }
  return worn.empty() ? " (no wearables)" : worn;
}

}  // namespace

int runAvatar(const Args& args) {
  std::string png;
  double scale = 2;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--png" && i + 1 < args.size()) {
      png = args[++i];
    } else if (args[i] == "--scale" && i + 1 < args.size()) {
      scale = std::atof(args[++i].c_str());
    } else {
      fmt::print(stderr, "usage: play avatar [--png FILE [--scale N]]\n");
      return 2;
    }
  }

  SandboxService service;
  const std::string origin = service.origin();

  Platform platform;
  // The official wearables come from the bundle, the seed's own from the service's item files.
  service.connect(platform);

  World world(platform);
  world.console().setEcho(true);
  world.screen().setSize(960, 540);
  auto& renderer = world.require<Renderer>();
  auto& avatar = world.require<AvatarModule>();
  auto& views = world.require<UIAvatar>();
  auto& ui = world.require<UIKit>().sharedUI();
  fmt::print("web service at {}\n", origin);

  // The two bodies stand side by side, turned to face the camera.
  std::vector<AvatarBodyPtr> bodies;
  int loaded = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    auto stand = SceneObject::create(std::string(kUsers[i]) + "_stand");
    stand->setLocalPosition({i == 0 ? -13.0 : 13.0, 0, 0});
    stand->setLocalRotation(EulerRotation(0, std::numbers::pi + (i == 0 ? 0.35 : -0.35), 0));
    world.root()->addChild(stand);
    auto body = avatar.get(kUsers[i]);
    body->didLoad = [&loaded, user = std::string(kUsers[i])](std::optional<std::string> err, const AvatarBodyPtr& b) {
      ++loaded;
      fmt::print("{}: {}\n", user, err ? *err : "dressed:" + describe(*b));
    };
    stand->addChild(body);
    bodies.push_back(body);
  }
  auto camera = world.mainCamera();
  camera->setPosition({0, 15, -62});
  camera->setRotation(EulerRotation(0.08, 0, 0));

  // Heads on the top left, a whole avatar on the right.
  std::vector<UIAvatarNodePtr> heads;
  for (std::size_t i = 0; i < 2; ++i) {
    heads.push_back(views.getHead(kUsers[i], 72));
    heads.back()->node()->setPos(Vec2(20 + 92.0 * i, 540 - 92));
  }
  auto backdrop = ui.createFrame(RgbaColor(0, 0, 0, 90));
  backdrop->setSize(Vec2(220, 220));
  backdrop->setPos(Vec2(960 - 230, 30));
  auto preview = views.get("nova", 200);
  preview->node()->setParent(UINodePtr(backdrop));
  preview->node()->setPos(Vec2(10, 10));

  RealTimeDriver driver(world);
  driver.run(kWaitSeconds, [&] { return loaded == 2 && heads[0]->head() && heads[1]->head() && preview->body(); });
  driver.run(0.3);
  for (std::size_t i = 0; i < 2; ++i) fmt::print("{} head: {}\n", kUsers[i], heads[i]->head() ? "shown" : "missing");
  fmt::print("nova preview: {}\n", preview->body() ? "shown" : "missing");

  if (png.empty()) return 0;
  try {
    writePngFile(png, renderer.renderFrame(scale > 0 ? scale : 2));
  } catch (const std::runtime_error& e) {
    fmt::print(stderr, "play avatar: {}\n", e.what());
    return 1;
  }
  fmt::print("wrote {}\n", png);
  return 0;
}

}  // namespace oblar::sandbox
