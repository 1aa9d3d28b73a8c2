// The screens of the content sandbox.
#include <fmt/format.h>

#include <algorithm>

#include "app/content_sandbox.hpp"
#include "content/item_grid.hpp"

namespace oblar::content_sandbox {

namespace {

// A grid that takes the whole size its modal offers.
ModalContentPtr gridContent(World& world, const ItemGridPtr& grid, bool items) {
  auto content = world.require<ModalModule>().createContent();
  content->title = items ? "Gallery" : "Worlds";
  content->icon = items ? "🗺️" : "🗺";
  content->node = grid->node();
  std::weak_ptr<ItemGrid> weak = grid;
  content->idealReducedContentSize = [weak](UINode& node, double w, double h) -> std::optional<Vec2> {
    auto g = weak.lock();
    if (!g) return std::nullopt;
    node.setWidth(w);
    node.setHeight(h);
    g->refresh();
    return node.size();
  };
  return content;
}

bool settled(const ItemGrid& grid) {
  if (grid.entries().empty()) return false;
  return std::all_of(grid.cells().begin(), grid.cells().end(), [&](const GridCellPtr& c) {
    if (!c->frame->isVisible()) return true;
    return c->loaded;
  });
}

bool thumbnailsShown(const ItemGrid& grid) {
  return std::all_of(grid.cells().begin(), grid.cells().end(), [&](const GridCellPtr& c) {
    return !c->frame->isVisible() || c->type != "world" || c->thumbnail;
  });
}

ItemGridPtr makeGrid(Session& s, bool items) {
  ItemGridConfig config;
  config.uikit = &s.systemUI();
  if (items) {
    config.categories = std::vector<std::string>{"null"};
  } else {
    config.type = "worlds";
    config.worldsFilter = "recent";
  }
  return s.world->require<ItemGridModule>().create(config);
}

}  // namespace

std::shared_ptr<Modal> showGrid(Session& s, bool items, DetailsMode mode, ItemGridPtr* out) {
  auto grid = makeGrid(s, items);
  if (out) *out = grid;
  grid->onPaginationChange = [](int page, int nbPages) { fmt::print("page {} of {}\n", page, nbPages); };
  auto content = gridContent(*s.world, grid, items);
  openDetailsOnPress(s, content, *grid, mode);
  auto modal = s.showModal(content);
  if (!s.pump([&] { return settled(*grid); })) fmt::print("the grid did not settle\n");
  // A world without thumbnail keeps its icon: give the others a moment.
  if (!items) s.pump([&] { return thumbnailsShown(*grid); }, 2);
  s.run(0.6);  // previews turn a little
  fmt::print("{} entries, {} cells of {:g} points\n", grid->entries().size(), grid->cells().size(),
             grid->cellSize().value_or(0));
  return modal;
}

}  // namespace oblar::content_sandbox
