// The app's launcher: builds the world the platform is asked for (the hub first), runs its
// frames and serves its launch requests by ending the world and starting the next: Home the
// hub, joining a world the platform's map with the shell, editing an item the editor world,
// quitting. What this build cannot serve (code, world editing) keeps the world and shows
// "Coming soon!".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/players.hpp"
#include "platform/world_services.hpp"

namespace oblar {

class Platform;
class Renderer;
class World;

namespace app {

enum class WorldKind { Hub, Joined, ItemEditor };

// Starts worlds on a platform whose web client and items are already installed.
class Launcher {
 public:
  explicit Launcher(Platform& platform, bool drawn = false) : platform_(platform), drawn_(drawn) {}

  // Ends the current world (if any) and builds a new one of that kind, up to its start hook
  // and the arrival of the local player.
  World& start(WorldKind kind, const std::string& worldID = {});
  // Ends the current world and starts the item editor on the request's item.
  World& startEditor(const EditItemRequest& request);
  World* world() const { return world_.get(); }
  WorldKind kind() const { return kind_; }
  // The renderer of the current world, when the launcher draws.
  Renderer* renderer() const { return renderer_; }

  // Takes the platform's launch requests after a frame: gives false once the app should quit.
  bool serveRequests();

 private:
  void install(World& world);
  World& fresh(WorldKind kind);
  PlayerInfo localPlayer() const;
  void comingSoon();

  Platform& platform_;
  bool drawn_;
  std::unique_ptr<World> world_;
  Renderer* renderer_ = nullptr;
  WorldKind kind_ = WorldKind::Hub;
};

}  // namespace app
}  // namespace oblar
