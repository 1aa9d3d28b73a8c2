// The Worlds browser: the published worlds in a featured and a new list. A tapped world opens
// its details with "Servers" (its server list) and "Launch" (its web launch link).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/item_grid.hpp"
#include "ui/modal.hpp"
#include "ui/pages.hpp"
#include "ui/uikit.hpp"

namespace oblar {

class World;
class SystemAccess;
struct Theme;

struct WorldsConfig {
  // The shared instance when null.
  UIKitInstance* uikit = nullptr;
};

namespace worlds {

inline constexpr const char* kTitle = "Worlds";
inline constexpr const char* kIcon = "🗺";
inline constexpr const char* kServers = "Servers";
inline constexpr const char* kLaunch = "Launch";
inline constexpr double kFetchDelay = 0.22;

// The web app's launch link of a world: the address, "?worldID=" and the ID percent-encoded.
std::string launchLink(std::string_view webApp, std::string_view worldID);

}  // namespace worlds

class WorldsScreen : public ModalContent {
 public:
  ~WorldsScreen();

  const ItemGridPtr& grid() const { return grid_; }
  const std::shared_ptr<PagesNode>& pager() const { return pager_; }

  // The grid's onOpen: the world's details with "Servers" and "Launch", pushed on this screen.
  void openWorld(const GridCellPtr& cell);
  // Opens the world's launch link; a refusal is printed.
  void launch(const std::string& worldID);

 private:
  friend class Worlds;
  WorldsScreen(World& world, const SystemAccess& access, UIKitInstance& ui);
  void build();
  std::shared_ptr<WorldsScreen> self();
  UIKitInstance& ui() const;

  World& world_;
  const SystemAccess& access_;
  std::weak_ptr<UIKitInstance> ui_;
  std::shared_ptr<const Theme> theme_;
  ItemGridPtr grid_;
  std::shared_ptr<PagesNode> pager_;
};
using WorldsScreenPtr = std::shared_ptr<WorldsScreen>;

class Worlds {
 public:
  static constexpr std::string_view kName = "worlds";
  // The server lists it opens join worlds, which needs the privileged interface.
  Worlds(World& world, const SystemAccess& access);

  WorldsScreenPtr createModalContent(const WorldsConfig& config = {});

 private:
  World& world_;
  const SystemAccess& access_;
};

}  // namespace oblar
