/*
 * Assembles the worlds browser from an item grid, a pager and two filter tabs, and opens launch
 * links on the device. `Worlds` checks access once and makes screens; each screen then wires its
 * parts together in `build`. Control passes from a tab to the grid's filter, and from a tapped
 * cell to `openWorld`. The modal's activity hooks stop and resume the grid's work.
 */
#include "content/worlds.hpp"

#include <exception>

#include "core/api_url.hpp"
#include "platform/device_bridge.hpp"
#include "platform/platform.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

// Only the ID is encoded; the address is used as given, so it must not carry a query already.
std::string worlds::launchLink(std::string_view webApp, std::string_view worldID) {
  return std::string(webApp) + "?worldID=" + percentEncode(worldID);
}

// The access is kept by reference here and in each screen, so it must outlive them.
Worlds::Worlds(World& world, const SystemAccess& access) : world_(world), access_(access) {
  world.platform().checkSystemAccess(access, "worlds");
}

WorldsScreenPtr Worlds::createModalContent(const WorldsConfig& config) {
  UIKitInstance& ui = config.uikit ? *config.uikit : world_.require<UIKit>().sharedUI();
  // The screen must be owned by a shared pointer before `build`, which takes weak pointers to it.
  auto screen = WorldsScreenPtr(new WorldsScreen(world_, access_, ui));
  screen->build();
  return screen;
}

WorldsScreen::WorldsScreen(World& world, const SystemAccess& access, UIKitInstance& ui)
    : world_(world), access_(access), ui_(ui.shared_from_this()), theme_(world.require<UITheme>().current) {}

WorldsScreen::~WorldsScreen() = default;

std::shared_ptr<WorldsScreen> WorldsScreen::self() { return std::static_pointer_cast<WorldsScreen>(shared_from_this()); }

UIKitInstance& WorldsScreen::ui() const {
  auto ui = ui_.lock();
  if (!ui) throw ScriptError("worlds: the UI instance is gone");
  return *ui;
}

void WorldsScreen::build() {
  ItemGridConfig config;
  config.type = "worlds";
  config.worldsFilter = "featured";
  config.fetchDelay = worlds::kFetchDelay;
  config.ignoreCategoryOnSearch = true;
  config.uikit = &ui();
  grid_ = world_.require<ItemGridModule>().create(config);
  title = worlds::kTitle;
  icon = worlds::kIcon;
  node = grid_->node();

  std::weak_ptr<WorldsScreen> weak = self();
  std::weak_ptr<ItemGrid> weakGrid = grid_;
  pager_ = world_.require<Pages>().create(&ui());
  linkPager(grid_, pager_);
  grid_->onOpen = [weak](ItemGrid&, const GridCellPtr& cell) {
    auto s = weak.lock();
    if (!s) return;
    // A failure while opening is printed here and does not travel on into the grid that made the
    // call.
    try {
      s->openWorld(cell);
    } catch (const std::exception& e) {
      s->world_.console().print(std::string("❌ ") + e.what());
    }
  };
  setBottomCenter({pager_->node()});

  auto tab = [weakGrid](const char* label, const char* shortLabel, const char* filter) {
    ModalTab t;
    t.label = label;
    t.shortLabel = shortLabel;
    // Capturing the bare `filter` pointer is enough because the callers pass string literals,
    // which live as long as the program.
    t.action = [weakGrid, filter](UINode&) {
      if (auto g = weakGrid.lock()) g->setWorldsFilter(std::string(filter));
    };
    return t;
  };
  tabs = {tab("🏆 Featured", "🏆", "featured"), tab("✨ New", "✨", "recent")};

  // Applies the offered size first, then lays the grid out, and answers with the size the node
  // really has, which may differ from the offer.
  idealReducedContentSize = [weakGrid](UINode& n, double width, double height) -> std::optional<Vec2> {
    n.setWidth(width);
    n.setHeight(height);
    auto g = weakGrid.lock();
    if (g && !g->removed()) g->refresh();
    return n.size();
  };
  // Pairs with the hook below: requests and timers stop when the screen loses the front, and the
  // refresh brings the grid up to date on return.
  willResignActive = [weakGrid](ModalContent&) {
    if (auto g = weakGrid.lock()) g->cancelRequestsAndTimers();
  };
  didBecomeActive = [weakGrid](ModalContent&) {
    if (auto g = weakGrid.lock(); g && !g->removed()) g->refresh();
  };
}

void WorldsScreen::launch(const std::string& worldID) {
  try {
    world_.platform().deviceBridge().openLink(worlds::launchLink(world_.platform().webAppAddress(), worldID));
  } catch (const std::exception& e) {
    world_.console().print(std::string("❌ ") + e.what());
  }
}

}  // namespace oblar
