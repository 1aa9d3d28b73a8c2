/*
 * Builds the creations screen: a grid of the local player's own items or worlds, a pager, a button
 * that opens a creation form, and tabs that steer both. Choosing a tab changes the grid's
 * categories and type, then setNew records what the button creates, so grid and button stay in
 * step. Forms and details set gridNeedRefresh, which makes the next activation download the list
 * instead of calling refresh. Handlers hold the screen or grid weakly.
 */
#include "content/creations.hpp"

#include <exception>

#include "platform/files.hpp"
#include "platform/platform.hpp"
#include "platform/players.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "platform/world_services.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

using creations::What;

namespace {

const std::vector<std::string> kWearables{"hair", "jacket", "pants", "boots"};
const std::vector<std::string> kPlain{"null"};

}  // namespace

Creations::Creations(World& world, const SystemAccess& access) : world_(world), access_(access) {
  world.platform().checkSystemAccess(access, "creations");
}

CreationsScreenPtr Creations::createModalContent(const CreationsConfig& config) {
  UIKitInstance& ui = config.uikit ? *config.uikit : world_.require<UIKit>().sharedUI();
  // build calls self(), which needs a shared_ptr already owning the object, so that work cannot
  // move into the constructor.
  auto screen = CreationsScreenPtr(new CreationsScreen(world_, access_, ui));
  screen->build();
  return screen;
}

CreationsScreen::CreationsScreen(World& world, const SystemAccess& access, UIKitInstance& ui)
    : world_(world), access_(access), ui_(ui.shared_from_this()), theme_(world.require<UITheme>().current) {}

CreationsScreen::~CreationsScreen() = default;

std::shared_ptr<CreationsScreen> CreationsScreen::self() {
  return std::static_pointer_cast<CreationsScreen>(shared_from_this());
}

UIKitInstance& CreationsScreen::ui() const {
  auto ui = ui_.lock();
  if (!ui) throw ScriptError("creations: the UI instance is gone");
  return *ui;
}

void CreationsScreen::build() {
  // No local player leaves username_ empty; the repo then stays unset and each tab's type becomes
  // "none".
  if (const auto& local = world_.require<Players>().localPlayer()) username_ = local->username();
  // Without a username there is no repository to list: the grid fetches nothing.
  auto kind = [this](const char* type) { return username_.empty() ? std::string("none") : std::string(type); };
  ItemGridConfig config;
  config.minBlocks = 1;
  if (!username_.empty()) config.repo = username_;
  config.categories = kPlain;
  config.type = kind("items");
  config.fetchDelay = creations::kFetchDelay;
  config.uikit = &ui();
  grid_ = world_.require<ItemGridModule>().create(config);

  std::weak_ptr<CreationsScreen> weak = self();
  title = creations::kTitle;
  icon = creations::kIcon;
  node = grid_->node();

  pager_ = world_.require<Pages>().create(&ui());
  std::weak_ptr<ItemGrid> weakGrid = grid_;
  linkPager(grid_, pager_);
  grid_->onOpen = [weak](ItemGrid&, const GridCellPtr& cell) {
    auto s = weak.lock();
    if (!s) return;
    try {
      s->openCell(cell);
    } catch (const std::exception& e) {
      s->world_.console().print(std::string("❌ ") + e.what());
    }
  };
  setBottomCenter({pager_->node()});

  newButton_ = ui().createButton(creations::kNewItem);
  newButton_->setColor(theme_->colorPositive);
  // newWhat_ is read at release, not captured, so this one handler follows whichever tab was
  // chosen last.
  newButton_->setOnRelease([weak] {
    auto s = weak.lock();
    if (!s) return;
    try {
      s->push(s->createNewContent(s->newWhat_));
    } catch (const std::exception& e) {
      s->world_.console().print(std::string("❌ ") + e.what());
    }
  });
  setBottomRight({newButton_});

  auto tab = [weak, kind](const char* label, const char* shortLabel, std::vector<std::string> categories,
                          const char* type, What what) {
    ModalTab t;
    t.label = label;
    t.shortLabel = shortLabel;
    // kind(type) runs here, while the tab is built, so the type stays fixed to the username found
    // at build. The Worlds tab sends "worlds", or "none" without a username.
    t.action = [weak, categories, type = kind(type), what](UINode&) {
      auto s = weak.lock();
      if (!s || !s->grid_) return;
      s->grid_->setCategories(categories, type);
      s->setNew(what);
    };
    return t;
  };
  tabs = {tab("⚔️ Items", "⚔️", kPlain, "items", What::Item),
          tab("👕 Wearables", "👕", kWearables, "items", What::Wearable),
          tab("🌎 Worlds", "🌎", kPlain, "worlds", What::World)};

  idealReducedContentSize = [weakGrid](UINode& n, double width, double height) -> std::optional<Vec2> {
    auto g = weakGrid.lock();
    if (!g || g->removed()) return std::nullopt;
    n.setWidth(width);
    n.setHeight(height);
    // The size is read after refresh, so a change that refresh makes to the node is included.
    g->refresh();
    return n.size();
  };
  // Pending requests and timers stop when the content is no longer active; didBecomeActive sets
  // the grid going again.
  willResignActive = [weakGrid](ModalContent&) {
    if (auto g = weakGrid.lock()) g->cancelRequestsAndTimers();
  };
  didBecomeActive = [weak](ModalContent&) {
    auto s = weak.lock();
    if (!s || !s->grid_ || s->grid_->removed()) return;
    // The flag is cleared before the download, so a creation that finishes later can set it again
    // for the next activation.
    if (s->gridNeedRefresh) {
      s->gridNeedRefresh = false;
      s->grid_->getItems();
    } else {
      s->grid_->refresh();
    }
  };
}

void CreationsScreen::setNew(What what) {
  // Stored before the button check, so the choice is kept even when the button is gone.
  newWhat_ = what;
  if (!newButton_ || newButton_->isRemoved()) return;
  switch (what) {
    case What::Item:
      newButton_->setText(creations::kNewItem);
      break;
    case What::Wearable:
      newButton_->setText(creations::kNewWearable);
      break;
    case What::World:
      newButton_->setText(creations::kNewWorld);
      break;
  }
}

CreationFormPtr CreationsScreen::createNewContent(What what, std::optional<std::string> original) {
  // Only items can be duplicated: a wearable or world passed with an original becomes a plain new
  // form.
  if (what != What::Item) original.reset();
  auto form = CreationFormPtr(new CreationForm(world_, access_, ui(), what, std::move(original), self()));
  form->build();
  return form;
}

// Exceptions end up on the console, so the Edit button's handler calls this without a try block of
// its own.
void CreationsScreen::launchEditor(const std::string& itemFullName, const std::optional<std::string>& category) {
  try {
    world_.require<WorldServices>().launchItemEditor(access_, itemFullName, category);
  } catch (const std::exception& e) {
    world_.console().print(std::string("❌ ") + e.what());
  }
}

void CreationsScreen::exportItem(const GridCell& cell) {
  World& world = world_;
  try {
    // Just repo and name are read from the cell, and absent ones become empty strings. The
    // callback prints nothing when it gets no error.
    world_.require<FileAccess>().exportItem(cell.repo.value_or(""), cell.name.value_or(""), "vox",
                                            [&world](std::optional<std::string> error) {
                                              if (error) world.console().print("Error: " + *error);
                                            });
  } catch (const std::exception& e) {
    world_.console().print(std::string("Error: ") + e.what());
  }
}

}  // namespace oblar
