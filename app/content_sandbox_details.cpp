// The details screens of the content sandbox: a grid cell is released as a user would, and
// its details are pushed on the grid's modal.
#include <fmt/format.h>

#include "app/content_sandbox.hpp"
#include "content/item_details.hpp"
#include "content/item_grid.hpp"
#include "content/profile.hpp"
#include "content/world_details.hpp"

namespace oblar::content_sandbox {

namespace {

void sandboxAlert(const std::string& message) { fmt::print("alert: {}\n", message); }

// The author buttons open the author's profile.
ProfileFactory authorProfile(Session& s) {
  Session* session = &s;
  return [session](const ProfileRequest& r) -> ModalContentPtr {
    auto& profiles = session->world->require<ProfileModule>(session->platform.systemAccess());
    return profiles.create(ProfileConfig{
        .isLocal = false, .userID = r.userID, .username = r.username, .uikit = r.uikit ? r.uikit : &session->systemUI()});
  };
}

// A content that takes the whole size its modal offers.
void takeOfferedSize(const ModalContentPtr& content) {
  content->idealReducedContentSize = [](UINode& node, double w, double h) -> std::optional<Vec2> {
    node.setWidth(w);
    node.setHeight(h);
    return Vec2(w, h);
  };
}

ModalContentPtr itemContent(Session& s, const GridCellPtr& cell, DetailsMode mode) {
  auto content = s.world->require<ModalModule>().createContent();
  content->title = "Item";
  content->icon = "⚔️";
  auto view = s.world->require<ItemDetailsModule>().create(
      {.mode = mode, .uikit = &s.systemUI(), .createProfile = authorProfile(s), .alert = sandboxAlert});
  view->content = content;
  content->node = view->node();
  takeOfferedSize(content);
  view->loadCell(cell);
  return content;
}

ModalContentPtr worldContent(Session& s, const GridCellPtr& cell, DetailsMode mode) {
  auto screen = s.world->require<WorldDetailsModule>().create(
      {.title = cell->title.value_or(""),
       .mode = mode,
       .uikit = &s.systemUI(),
       .createProfile = authorProfile(s),
       .alert = sandboxAlert});
  std::weak_ptr<WorldDetails> weak = screen;
  screen->onContentUpdate = [weak](const WorldRecord& world) {
    if (auto s = weak.lock()) s->title = world.title;
    fmt::print("new title: {}\n", world.title.value_or(""));
  };
  takeOfferedSize(screen);
  screen->loadCell(cell);
  return screen;
}

}  // namespace

void openDetailsOnPress(Session& s, const ModalContentPtr& gridContent, ItemGrid& grid, DetailsMode mode) {
  Session* session = &s;
  std::weak_ptr<ModalContent> weak = gridContent;
  grid.onOpen = [session, weak, mode](ItemGrid&, const GridCellPtr& cell) {
    auto owner = weak.lock();
    if (!owner) return;
    if (cell->type == "item") owner->push(itemContent(*session, cell, mode));
    if (cell->type == "world") owner->push(worldContent(*session, cell, mode));
  };
}

std::shared_ptr<Modal> showDetails(Session& s, bool items, DetailsMode mode) {
  ItemGridPtr grid;
  auto modal = showGrid(s, items, mode, &grid);
  if (!modal || !grid) return nullptr;
  GridCellPtr cell;
  for (const auto& c : grid->cells()) {
    // A world with a thumbnail shows it; an item with a description shows more.
    if (!c->loaded) continue;
    if (!cell || (!items && c->thumbnail && !cell->thumbnail)) cell = c;
  }
  if (!cell) return nullptr;
  cell->frame->press();
  cell->frame->release();
  if (modal->contentStack().size() < 2) return nullptr;
  s.pump([] { return false; }, 1.5);  // the answers and the item load
  s.run(0.6);
  return modal;
}

}  // namespace oblar::content_sandbox
