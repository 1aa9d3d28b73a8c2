// The screens of the content sandbox.
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/content_sandbox.hpp"
#include "content/creations.hpp"
#include "content/gallery.hpp"
#include "content/item_grid.hpp"
#include "content/server_list.hpp"
#include "content/world_details.hpp"
#include "content/worlds.hpp"
#include "core/system_api.hpp"
#include "platform/players.hpp"

namespace oblar::content_sandbox {

namespace {

// A grid that takes the whole size its modal offers.
ModalContentPtr gridContent(World& world, const ItemGridPtr& grid, bool items) {
  auto content = world.require<ModalModule>().createContent();
  content->title = items ? "Gallery" : "Worlds";
  content->icon = items ? "🗺️" : "🗺";
  content->node = grid->node();
  // The callback holds the grid weakly, so storing it in the content does not lengthen the grid's
  // life; once the grid is gone it answers with no size.
  std::weak_ptr<ItemGrid> weak = grid;
  content->idealReducedContentSize = [weak](UINode& node, double w, double h) -> std::optional<Vec2> {
    auto g = weak.lock();
    if (!g) return std::nullopt;
    // The offered size goes on the node first, so that refresh() already finds it there; the
    // answer is read back from the node afterwards.
    node.setWidth(w);
    node.setHeight(h);
    g->refresh();
    return node.size();
  };
  return content;
}

// An empty list counts as not settled, so a wait goes on until at least one entry has come. Hidden
// cells are passed over: with two visible loaded cells and a hidden unloaded one the answer is
// true.
bool settled(const ItemGrid& grid) {
  if (grid.entries().empty()) return false;
  return std::all_of(grid.cells().begin(), grid.cells().end(), [&](const GridCellPtr& c) {
    if (!c->frame->isVisible()) return true;
    return c->loaded;
  });
}

// Holds up only on visible world cells without a thumbnail. With item cells alone, or with no
// cells, the answer is true at once.
bool thumbnailsShown(const ItemGrid& grid) {
  return std::all_of(grid.cells().begin(), grid.cells().end(), [&](const GridCellPtr& c) {
    return !c->frame->isVisible() || c->type != "world" || c->thumbnail;
  });
}

ItemGridPtr makeGrid(Session& s, bool items) {
  ItemGridConfig config;
  config.uikit = &s.systemUI();
  if (items) {
    // The category is the text "null", not an absent value; the type and the worlds filter keep
    // their defaults in this branch.
    config.categories = std::vector<std::string>{"null"};
  } else {
    config.type = "worlds";
    config.worldsFilter = "recent";
  }
  return s.world->require<ItemGridModule>().create(config);
}

// Settles a screen's grid: its list, the previews of the shown page and, for worlds, the
// thumbnails; then lets the previews turn a little.
void settle(Session& s, const ItemGrid& grid, bool worlds) {
  // A grid that does not settle is only reported: the counts below are still printed and the
  // caller still gets its modal.
  if (!s.pump([&] { return settled(grid); })) fmt::print("the grid did not settle\n");
  // The result is dropped on purpose, since a world may have no thumbnail at all and would never
  // meet the condition.
  if (worlds) s.pump([&] { return thumbnailsShown(grid); }, 2);
  s.run(0.6);
  fmt::print("{} entries, {} cells\n", grid.entries().size(), grid.cells().size());
}

// The modal must have at least one content on its stack, as back() on an empty one is undefined.
ModalContentPtr top(const Modal& modal) { return modal.contentStack().back(); }

// The local player the screens read the username from.
void arrive(Session& s, const std::string& username) {
  s.world->require<Players>().arrive({1, username, s.userId, true});
}

// A few creations of the user through the privileged client: a plain item, a copy of a
// seeded one, a hair and a world.
void makeCreations(Session& s) {
  auto& sys = s.world->require<SystemApi>(s.platform.systemAccess());
  // The callbacks capture this local by reference and count every answer, failed or not, so the
  // total says that the calls ended and not that they succeeded.
  int answers = 0;
  auto item = [&](ItemDraftFields fields) {
    sys.createItem(fields, [&](std::optional<ApiError> err, std::optional<ItemRecord>) {
      if (err) fmt::print("createItem: {}\n", err->message);
      ++answers;
    });
  };
  item({.name = "first_block"});
  item({.name = "my_lantern", .original = "nova.lantern"});
  item({.name = "my_teapot", .original = "ada.teapot"});
  item({.name = "spiky_hair", .category = "hair"});
  sys.createWorld({.title = "Sandbox World"}, [&](std::optional<ApiError> err, std::optional<WorldRecord>) {
    if (err) fmt::print("createWorld: {}\n", err->message);
    ++answers;
  });
  // Four items and one world make five. A creation added above must raise this number too: with
  // six calls the count could pass from 4 to 6 between two checks and never be seen equal to 5.
  if (!s.pump([&] { return answers == 5; })) fmt::print("the creations did not answer\n");
}

}  // namespace

std::shared_ptr<Modal> showWorlds(Session& s) {
  auto screen = s.world->require<Worlds>(s.platform.systemAccess()).createModalContent({.uikit = &s.systemUI()});
  auto modal = s.showModal(screen);
  settle(s, *screen->grid(), true);
  return modal;
}

std::shared_ptr<Modal> showGallery(Session& s) {
  // Unlike Worlds and Creations, the Gallery is required without the platform's system access.
  auto screen = s.world->require<Gallery>().createModalContent({.uikit = &s.systemUI()});
  auto modal = s.showModal(screen);
  settle(s, *screen->grid(), false);
  return modal;
}

// Worlds, then the first featured world with a thumbnail, then its servers.
std::shared_ptr<Modal> showServers(Session& s) {
  auto screen = s.world->require<Worlds>(s.platform.systemAccess()).createModalContent({.uikit = &s.systemUI()});
  auto modal = s.showModal(screen);
  settle(s, *screen->grid(), true);
  // The cell is chosen by its title alone. The loop does not stop at a match, so among several
  // cells with that title the last one wins.
  GridCellPtr sky;
  for (const auto& c : screen->grid()->cells()) {
    if (c->title == "Sky Islands") sky = c;
  }
  if (!sky) throw std::runtime_error("Sky Islands is not listed");
  screen->openWorld(sky);
  s.run(0.1);
  auto details = top(*modal);
  // If the top content is still the Worlds screen, openWorld() put nothing over it. The check on
  // bottomCenter() guards the [0] below.
  if (details.get() == screen.get() || details->bottomCenter().empty()) throw std::runtime_error("no world details");
  details->bottomCenter()[0]->release();
  s.run(0.1);
  // The cast is unchecked: it relies on the first bottom button of the details opening the server
  // list on the same modal.
  auto list = std::static_pointer_cast<ServerList>(top(*modal));
  if (!s.pump([&] { return !list->rows().empty(); })) fmt::print("no server rows\n");
  s.run(0.1);
  for (const auto& r : list->rows()) fmt::print("row \"{}\"\n", r.text->Text());
  return modal;
}

std::shared_ptr<Modal> showCreations(Session& s, const std::string& username) {
  arrive(s, username);
  // The creations are made before the screen is built, so that its first listing can already
  // include them, and after arrive(), which brings in the user who owns them.
  makeCreations(s);
  auto screen = s.world->require<Creations>(s.platform.systemAccess()).createModalContent({.uikit = &s.systemUI()});
  auto modal = s.showModal(screen);
  settle(s, *screen->grid(), false);
  return modal;
}

std::shared_ptr<Modal> showNewWearable(Session& s, const std::string& username) {
  arrive(s, username);
  auto screen = s.world->require<Creations>(s.platform.systemAccess()).createModalContent({.uikit = &s.systemUI()});
  // The second tab is chosen by hand, before the modal is shown: the flag marks it and the action
  // is called directly, with the screen's node as its argument. The screen must have at least two
  // tabs.
  screen->tabs[1].selected = true;
  screen->tabs[1].action(*screen->node);
  auto modal = s.showModal(screen);
  s.run(0.3);
  screen->newButton()->release();
  s.run(0.1);
  // The new button's release must have put the creation form on top by now, because this cast does
  // not check the type.
  auto form = std::static_pointer_cast<CreationForm>(top(*modal));
  form->nextCategory();
  form->input()->setText("Red Coat");
  // Frames run between the typing and the print, so that the button and message texts are read
  // after the form has had time to react to the name.
  s.run(0.6);
  fmt::print("form \"{}\", message \"{}\"\n", form->createButton()->Text(), form->message()->Text());
  return modal;
}

std::shared_ptr<Modal> showGrid(Session& s, bool items, DetailsMode mode, ItemGridPtr* out) {
  auto grid = makeGrid(s, items);
  // The grid is handed out before any frame runs, so a caller that passes a pointer also shares
  // ownership of it; null means that the caller does not want it.
  if (out) *out = grid;
  // Set before the modal is shown, so that page changes during the first layout are printed as
  // well.
  grid->onPaginationChange = [](int page, int nbPages) { fmt::print("page {} of {}\n", page, nbPages); };
  auto content = gridContent(*s.world, grid, items);
  openDetailsOnPress(s, content, *grid, mode);
  auto modal = s.showModal(content);
  if (!s.pump([&] { return settled(*grid); })) fmt::print("the grid did not settle\n");
  // A world without thumbnail keeps its icon: give the others a moment.
  if (!items) s.pump([&] { return thumbnailsShown(*grid); }, 2);
  s.run(0.6);  // previews turn a little
  // A grid that has no cell size yet is printed as 0 points.
  fmt::print("{} entries, {} cells of {:g} points\n", grid->entries().size(), grid->cells().size(),
             grid->cellSize().value_or(0));
  return modal;
}

}  // namespace oblar::content_sandbox
