// World and server services: joining and leaving worlds, launching the item editor, the code
// of a world, quitting, chat commands with their history, server facts, the launch
// environment and the world configuration.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/voxel_file.hpp"

namespace oblar {

class World;
class SystemAccess;
class VoxelShape;

// What a world asks of the launcher. The launcher (the app, or a test) takes the requests and
// builds the next world.
struct JoinWorldRequest {
  std::string worldID;
  std::optional<std::string> serverAddress;  // absent: a new server
};
struct GoHomeRequest {};
struct EditItemRequest {
  std::string itemFullName;
  std::string category;  // "" for a plain item
};
struct EditWorldRequest {
  std::string worldID;
};
struct EditWorldCodeRequest {
  std::string worldID;
};
// The code of the world that is running, for editing or for reading.
struct OpenCurrentCodeRequest {
  bool edit = false;
};
struct QuitRequest {};
using LaunchRequest = std::variant<JoinWorldRequest, GoHomeRequest, EditItemRequest, EditWorldRequest,
                                   EditWorldCodeRequest, OpenCurrentCodeRequest, QuitRequest>;

class LaunchService {
 public:
  void request(LaunchRequest r) { requests_.push_back(std::move(r)); }
  const std::vector<LaunchRequest>& requests() const { return requests_; }
  // Hands over and forgets the requests made so far.
  std::vector<LaunchRequest> take() { return std::exchange(requests_, {}); }

 private:
  std::vector<LaunchRequest> requests_;
};

// What a world was started with: the item the editor edits and its category.
struct LaunchEnvironment {
  std::string itemFullName;
  std::string itemCategory;  // "" for a plain item
};

// Items the platform loads before the world starts. An entry is an item reference, a bare
// item name, or kEditedItem, which stands for the launch environment's item.
struct PreloadedItems {
  static constexpr std::string_view kEditedItem = "%item_name%";
  // The repository of a bare item name.
  static constexpr std::string_view kDefaultRepository = "official";
  std::vector<std::string> names;
};

struct WorldConfig {
  PreloadedItems preloadedItems;
  bool chatAvailable = true;
};

struct ServerFacts {
  bool developmentMode = false;
  bool localUserIsAuthor = false;
  std::string serverLink;
};

// Entered commands, newest first: entry 1 is the last one added.
class CommandHistory {
 public:
  static constexpr std::size_t kMaxEntries = 100;
  void add(std::string command);
  std::size_t count() const { return entries_.size(); }
  // The entry at a position counted from 1; absent outside 1..count.
  std::optional<std::string> entry(std::size_t position) const;

 private:
  std::deque<std::string> entries_;
};

class WorldServices {
 public:
  static constexpr std::string_view kName = "world_services";
  using CommandHandler = std::function<void(const std::string& command)>;

  explicit WorldServices(World& world);

  // World launching, through the platform's launch service; each needs the privileged interface.
  void joinWorld(const SystemAccess& access, const std::string& worldID,
                 const std::optional<std::string>& serverAddress = std::nullopt);
  void goHome(const SystemAccess& access);
  void launchItemEditor(const SystemAccess& access, const std::string& itemFullName,
                        const std::optional<std::string>& category = std::nullopt);
  void editWorld(const SystemAccess& access, const std::string& worldID);
  void editWorldCode(const SystemAccess& access, const std::string& worldID);
  void editCode(const SystemAccess& access);
  void readCode(const SystemAccess& access);
  void quit(const SystemAccess& access);

  // Chat commands (the text without its slash). The handler is the platform's command runner.
  CommandHistory& commandHistory(const SystemAccess& access);
  void runCommand(const SystemAccess& access, const std::string& command);
  void setCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }
  // Developer flags.
  bool commandsAllowed() const { return commandsAllowed_; }
  void setCommandsAllowed(bool on) { commandsAllowed_ = on; }
  bool collidersShown() const { return collidersShown_; }
  void setCollidersShown(bool on) { collidersShown_ = on; }

  const ServerFacts& serverFacts() const { return serverFacts_; }
  void setServerFacts(ServerFacts facts) { serverFacts_ = std::move(facts); }

  const LaunchEnvironment& launchEnvironment() const { return launch_; }
  void setLaunchEnvironment(LaunchEnvironment env) { launch_ = std::move(env); }

  // Set by the world script when it is loaded. Raises a ScriptError for a preloaded name that
  // is not an item reference, a bare item name or the edited-item placeholder.
  const WorldConfig& worldConfig() const { return config_; }
  void setWorldConfig(WorldConfig config);
  // The preloaded names with the placeholder replaced by the edited item (skipped when the
  // launch gave none).
  std::vector<std::string> preloadedItemNames() const;

  // Loads every preloaded item through the item store, a bare name from the default
  // repository. `done` runs from the frame loop once every load has answered (at once when
  // there is nothing to load); an item that could not be loaded stays absent.
  void preloadItems(std::function<void()> done);
  // A preloaded item by its name in `preloadedItemNames`; null when it is not loaded.
  const VoxelItemData* preloadedItem(std::string_view name) const;
  // A new shape tree built from a preloaded item (`buildRootShape`); null when it is not
  // loaded.
  std::shared_ptr<VoxelShape> preloadedShape(std::string_view name, bool editable = false) const;

 private:
  void launch(const SystemAccess& access, std::string_view op, LaunchRequest request);

  World& world_;
  LaunchEnvironment launch_;
  WorldConfig config_;
  ServerFacts serverFacts_;
  CommandHistory history_;
  CommandHandler commandHandler_;
  std::map<std::string, VoxelItemData, std::less<>> preloaded_;
  bool commandsAllowed_ = false;
  bool collidersShown_ = false;
};

// A world ID as the launcher takes it: 1 to 64 letters, digits, '-' or '_'.
bool isValidWorldID(std::string_view id);
// A server address: 1 to 255 printable characters without spaces.
bool isValidServerAddress(std::string_view address);

}  // namespace oblar
