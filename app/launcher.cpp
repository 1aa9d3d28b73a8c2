#include "app/launcher.hpp"

#include <iostream>
#include <variant>

#include "content/creations.hpp"
#include "content/gallery.hpp"
#include "content/menu_alert.hpp"
#include "content/profile.hpp"
#include "content/worlds.hpp"
#include "core/localevent.hpp"
#include "editor/item_editor.hpp"
#include "platform/accounts.hpp"
#include "platform/map_shape.hpp"
#include "platform/players.hpp"
#include "platform/renderer.hpp"
#include "platform/world.hpp"
#include "play/controls.hpp"
#include "play/menu_link.hpp"
#include "play/player.hpp"
#include "shell/chat.hpp"
#include "shell/menu.hpp"
#include "shell/oblar.hpp"
#include "shell/shell_links.hpp"
#include "ui/uikit.hpp"

namespace oblar::app {

namespace {

// The item editor's player: dynamic, with the player's collision box, colliding with the map's
// group; the editor places its own camera.
PlayerObjectPtr makePlayer(const PlayerInfo& info) {
  auto p = PlayerObject::create(info);
  p->setCollisionBox(AxisBox{Vec3(-4.5, 0, -4.5), Vec3(4.5, 29, 4.5)});
  p->setPhysicsKind(PhysicsKind::Dynamic);
  p->setCollidesWithGroups(CollisionGroups{MapShape::kCollisionGroup});
  return p;
}

constexpr int kPreloadFrames = 600;

}  // namespace

void Launcher::install(World& world) {
  const SystemAccess& access = platform_.systemAccess();
  world.console().setEcho(true);
  if (drawn_) {
    renderer_ = &world.require<Renderer>();
    world.text().metric = renderer_->fontMetric();
  }
  // The launcher loads the kit with the platform's privilege (the clipboard reads need it).
  world.require<UIKit>(access);
  // The Creations screen the menu opens ("⚔️ My Items", "🌎 My Worlds").
  world.require<ShellLinks>().creations = [&world, &access](UIKitInstance& ui) -> ModalContentPtr {
    return world.require<Creations>(access).createModalContent({.uikit = &ui});
  };
  // The Gallery's details open their author's profile and show failures in the menu's alert.
  world.require<ShellLinks>().gallery = [&world, &access](UIKitInstance& ui) -> ModalContentPtr {
    GalleryConfig config{.uikit = &ui};
    config.createProfile = authorProfile(world, access);
    config.alert = menuAlert(world, access);
    return world.require<Gallery>().createModalContent(config);
  };
  world.require<ShellLinks>().worlds = [&world, &access](UIKitInstance& ui) -> ModalContentPtr {
    return world.require<Worlds>(access).createModalContent({.uikit = &ui});
  };
  // The menu's profile modal shows the local user's profile.
  world.require<ShellLinks>().profile = [&world, &access](UIKitInstance& ui) -> ModalContentPtr {
    return world.require<ProfileModule>(access).create(ProfileConfig{.uikit = &ui});
  };
  world.require<MenuLink>().setLoader([&access](World& w) {
    w.require<MenuModule>(access);
    w.require<ChatModule>(access);
  });
  world.require<Players>().setFactory(makePlayer);
}

World& Launcher::fresh(WorldKind kind) {
  renderer_ = nullptr;
  world_.reset();
  world_ = std::make_unique<World>(platform_);
  kind_ = kind;
  install(*world_);
  return *world_;
}

PlayerInfo Launcher::localPlayer() const {
  const auto user = platform_.accounts().storedUser();
  return {1, user ? user->username : "...", user ? user->userId : "...", true};
}

World& Launcher::startEditor(const EditItemRequest& request) {
  World& world = fresh(WorldKind::ItemEditor);
  world.runGuarded([&] { launchItemEditor(world, request, localPlayer()); });
  return world;
}

World& Launcher::start(WorldKind kind, const std::string& worldID) {
  (void)worldID;
  World& world = fresh(kind);
  // The local player is the player module's, with its avatar and third person.
  world.require<PlayerModule>();
  if (kind == WorldKind::Hub) {
    world.require<Oblar>();
    bool loaded = false;
    world.require<WorldServices>().preloadItems([&] { loaded = true; });
    for (int i = 0; i < kPreloadFrames && !loaded; ++i) world.step(1.0 / 60);
  }
  if (world.hooks().onStart) {
    world.runGuarded([&] { world.hooks().onStart(); });
  } else {
    world.require<Controls>();
  }
  world.require<Players>().arrive(localPlayer());
  return world;
}

void Launcher::comingSoon() {
  if (!world_) return;
  AlertConfig config;
  config.message = "Coming soon!";
  if (auto* menu = world_->loaded<MenuModule>()) menu->showAlert(config);
}

bool Launcher::serveRequests() {
  for (auto& request : platform_.launchService().take()) {
    if (std::holds_alternative<QuitRequest>(request)) return false;
    if (std::holds_alternative<GoHomeRequest>(request)) {
      start(WorldKind::Hub);
    } else if (auto* join = std::get_if<JoinWorldRequest>(&request)) {
      start(WorldKind::Joined, join->worldID);
    } else if (auto* edit = std::get_if<EditItemRequest>(&request)) {
      startEditor(*edit);
    } else {
      // Editing a world and the code screens are not part of this build.
      comingSoon();
    }
  }
  return true;
}

}  // namespace oblar::app
