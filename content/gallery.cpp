/*
 * Builds the Gallery's screen, an item grid with a pager below it, and wraps it in a modal on
 * request. The UI instance is settled first, the given one or the shared one, and the grid, the
 * pager and the modal all use it. build() links the pager to the grid and sends a tapped cell to
 * openItem. The callbacks hold the screen and the grid weakly, so they do not keep either alive.
 */
#include "content/gallery.hpp"

#include <exception>

#include "platform/script.hpp"
#include "platform/world.hpp"

namespace oblar {

GalleryScreenPtr Gallery::createModalContent(const GalleryConfig& config) {
  UIKitInstance& ui = config.uikit ? *config.uikit : world_.require<UIKit>().sharedUI();
  auto screen = GalleryScreenPtr(new GalleryScreen(world_, ui, config));
  // Runs after the constructor because self() needs a shared_ptr that already owns the screen.
  screen->build();
  return screen;
}

std::shared_ptr<Modal> Gallery::create(Modal::SizeCallback maxWidth, Modal::SizeCallback maxHeight,
                                       Modal::PositionCallback position, const GalleryConfig& config) {
  UIKitInstance& ui = config.uikit ? *config.uikit : world_.require<UIKit>().sharedUI();
  GalleryConfig onInstance = config;
  // Fixes the instance in the copied config, so that content and modal cannot end up on different
  // ones.
  onInstance.uikit = &ui;
  return world_.require<ModalModule>().create(createModalContent(onInstance), std::move(maxWidth),
                                              std::move(maxHeight), std::move(position), &ui);
}

GalleryScreen::GalleryScreen(World& world, UIKitInstance& ui, GalleryConfig config)
    : world_(world), ui_(ui.shared_from_this()), config_(std::move(config)) {}

GalleryScreen::~GalleryScreen() = default;

std::shared_ptr<GalleryScreen> GalleryScreen::self() {
  return std::static_pointer_cast<GalleryScreen>(shared_from_this());
}

UIKitInstance& GalleryScreen::ui() const {
  auto ui = ui_.lock();
  if (!ui) throw ScriptError("gallery: the UI instance is gone");
  return *ui;
}

void GalleryScreen::build() {
  ItemGridConfig config;
  config.categories = std::vector<std::string>{"null"};
  config.uikit = &ui();
  grid_ = world_.require<ItemGridModule>().create(config);
  title = gallery::kTitle;
  icon = gallery::kIcon;
  node = grid_->node();

  std::weak_ptr<GalleryScreen> weak = self();
  std::weak_ptr<ItemGrid> weakGrid = grid_;
  pager_ = world_.require<Pages>().create(&ui());
  linkPager(grid_, pager_);
  grid_->onOpen = [weak](ItemGrid& grid, const GridCellPtr& cell) {
    auto s = weak.lock();
    if (!s) return;
    // The owner's onOpen too: no error goes on to the kit's press listener.
    try {
      s->openItem(grid, cell);
    } catch (const std::exception& e) {
      s->world_.console().print(std::string("❌ ") + e.what());
    }
  };
  setBottomCenter({pager_->node()});
  // The grid refreshes only after the node has its new size, and the size is read back last, so
  // the modal gets what the node really took.
  idealReducedContentSize = [weakGrid](UINode& n, double width, double height) -> std::optional<Vec2> {
    n.setWidth(width);
    n.setHeight(height);
    auto g = weakGrid.lock();
    if (g && !g->removed()) g->refresh();
    return n.size();
  };
}

}  // namespace oblar
