// An item opened from the Gallery: its details in explore mode.
#include "content/gallery.hpp"
#include "content/item_details.hpp"
#include "platform/world.hpp"

namespace oblar {

void GalleryScreen::openItem(ItemGrid& grid, const GridCellPtr& cell) {
  if (config_.onOpen) {
    // Called through a copy, so the callback stays valid even if it destroys the screen while
    // running.
    auto open = config_.onOpen;
    return open(grid, cell);
  }
  if (!cell || !getModalIfContentIsActive()) return;
  auto details = world_.require<ItemDetailsModule>().create(
      {.mode = DetailsMode::Explore, .uikit = &ui(), .createProfile = config_.createProfile, .alert = config_.alert});
  auto content = world_.require<ModalModule>().createContent();
  content->title = "Item";
  content->icon = "⚔️";
  content->node = details->node();
  // The author button pushes its profile onto this content. The details hold it weakly, while the
  // content holds their node and the node keeps the details alive.
  details->content = content;
  content->idealReducedContentSize = [](UINode&, double width, double height) -> std::optional<Vec2> {
    return Vec2(width, height);
  };
  details->loadCell(cell);
  push(content);
}

}  // namespace oblar
