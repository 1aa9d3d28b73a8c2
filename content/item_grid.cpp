/*
 * Shows items or worlds as pages of cells inside one UI frame, with optional search. A fetch first
 * empties the grid; its answer passes through applyAnswer() to setGridEntries(), and refresh()
 * then sizes the grid, rebuilds the cells and starts timers that fill them one after another.
 * Filling a cell may start a further load for its shape or thumbnail. The frame owns the grid,
 * while callbacks hold grid and cells weakly and check that they still exist. Changing filter or
 * page cancels running requests and timers before new work starts.
 */
#include "content/item_grid.hpp"

#include <cmath>

#include "core/api.hpp"
#include "core/localevent.hpp"
#include "platform/item_store.hpp"
#include "platform/platform.hpp"
#include "platform/render_png.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "ui/pages.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {
// Keeps the grid alive as long as its frame's scene object.
struct GridHolder {
  std::shared_ptr<ItemGrid> grid;
};
// The x and z angles stay fixed; the y turn is replaced by clock_ wherever the tilt is used.
constexpr EulerRotation kPreviewTilt{-0.1, 0, -0.2};
// In front of a shape node's depth in its cell.
constexpr double kStripZ = -uikit::UI_FAR / 2 - 1;
}  // namespace

ItemGridPtr ItemGridModule::create(const ItemGridConfig& config) {
  if (config.repo && config.repo->empty()) {
    throw ScriptError("item_grid:create(config): config.repo must be a non-empty string, or nil");
  }
  UIKitInstance& ui = config.uikit ? *config.uikit : world_.require<UIKit>().sharedUI();
  // Construction has two steps because build() calls shared_from_this(), which needs a shared_ptr
  // that already owns the grid. Inside the constructor it would throw.
  auto grid = ItemGridPtr(new ItemGrid(world_, ui, config));
  grid->build();
  return grid;
}

ItemGrid::ItemGrid(World& world, UIKitInstance& ui, ItemGridConfig config)
    : world_(world),
      ui_(ui.shared_from_this()),
      theme_(world.require<UITheme>().current),
      config_(std::move(config)) {}

// Covers a grid that dies without its frame's onRemove having run. After onRemove the lists are
// empty and the listener is null, so this does nothing more.
ItemGrid::~ItemGrid() {
  for (auto& r : requests_) r.cancel();
  for (auto& t : fillTimers_) t.cancel();
  searchTimer_.cancel();
  if (tickListener_) tickListener_->Remove();
}

// Gives null both when the frame object is gone and when it still exists but was removed. The
// guards in the other methods rest on this through removed().
std::shared_ptr<FrameNode> ItemGrid::node() const {
  auto n = node_.lock();
  return n && !n->isRemoved() ? n : nullptr;
}

bool ItemGrid::removed() const { return node() == nullptr; }

// The UI instance is held weakly, so a grid that outlives it gets a ScriptError here instead of a
// dangling reference.
UIKitInstance& ItemGrid::ui() const {
  auto ui = ui_.lock();
  if (!ui) throw ScriptError("item_grid: the UI instance is gone");
  return *ui;
}

// Empty until a refresh() has found a frame large enough to lay out.
std::optional<double> ItemGrid::cellSize() const {
  if (!layout_) return std::nullopt;
  return layout_->cellSize;
}

void ItemGrid::build() {
  auto frame = ui().createFrame();
  node_ = frame;
  // The frame's object holds the grid strongly, while node_ points back weakly, so that pair forms
  // no cycle. A caller may drop its ItemGridPtr and the grid goes on working.
  frame->object()->emplaceExtension<GridHolder>(GridHolder{shared_from_this()});
  std::weak_ptr<ItemGrid> weak = weak_from_this();
  // A caller may still hold the grid after its frame is removed, so requests, timers and the tick
  // stop here and don't wait for the destructor.
  frame->onRemove = [weak](UINode&) {
    auto g = weak.lock();
    if (!g) return;
    g->cancelRequestsAndTimers();
    if (g->tickListener_) g->tickListener_->Remove();
    g->tickListener_.reset();
  };
  // Built before the first fetch, because refresh() takes the bar's height into the layout.
  if (config_.searchBar) buildSearchRow();
  tickListener_ = world_.require<LocalEvent>().Listen(LocalEvent::Name::Tick, [weak](const Args& args) {
    auto g = weak.lock();
    if (!g || args.empty()) return;
    if (auto dt = args[0].asNumber()) g->tick(*dt);
  });
  if (config_.fetchDelay) {
    // Never cancelled: it fetches only if the grid still exists.
    world_.timers().after(*config_.fetchDelay, [weak] {
      if (auto g = weak.lock(); g && !g->removed()) g->getItems();
    });
  } else {
    getItems();
  }
}

void ItemGrid::buildSearchRow() {
  auto frame = node();
  searchBar_ = ui().createTextInput("", "search");
  searchBar_->setParent(frame);
  searchButton_ = ui().createButton(item_grid::kSearchIcon);
  searchButton_->setParent(frame);
  const RgbaColor white(255, 255, 255, 254);
  searchButton_->setColor(searchBar_->Color(), white);
  searchButton_->setColorPressed(std::nullopt, white);
  std::weak_ptr<ItemGrid> weak = weak_from_this();
  searchButton_->setOnRelease([weak] {
    auto g = weak.lock();
    if (!g || g->removed() || !g->searchBar_) return;
    // The button's own label is the state: with the clear icon it empties the bar, with the search
    // icon it gives the bar focus.
    if (g->searchButton_->Text() == item_grid::kClearIcon) {
      g->searchBar_->setText("");
    } else {
      g->searchBar_->focus();
    }
  });
  searchBar_->onTextChange = [weak](UINode&) {
    if (auto g = weak.lock(); g && !g->removed()) g->onSearchChange();
  };
}

void ItemGrid::onSearchChange() {
  // Each change restarts the wait, so quick typing leads to one fetch, kSearchDelay after the last
  // change. Until then search_ keeps the former text, and a fetch started elsewhere uses that.
  searchTimer_.cancel();
  std::weak_ptr<ItemGrid> weak = weak_from_this();
  searchTimer_ = world_.timers().after(item_grid::kSearchDelay, [weak] {
    auto g = weak.lock();
    if (!g || g->removed() || !g->searchBar_) return;
    g->search_ = item_grid::searchText(g->searchBar_->Text());
    g->getItems();
  });
  searchButton_->setText(searchBar_->Text().empty() ? item_grid::kSearchIcon : item_grid::kClearIcon);
  // Makes the button square again at the bar's height, whatever its new label measures.
  placeSearchRow();
}

// The old entries go before the request starts, so the grid stands empty while it waits, and stays
// empty if the request fails.
void ItemGrid::getItems() {
  if (removed()) return;
  setGridEntries({});
  fetch();
}

void ItemGrid::fetch() {
  // Numbers the fetch. The callbacks carry this number and the type, so applyAnswer() can tell an
  // outdated answer from the current one.
  const std::uint64_t id = ++fetches_;
  const std::string type = config_.type;
  std::weak_ptr<ItemGrid> weak = weak_from_this();
  // Captures `this` bare, so the callbacks may call it only after locking their weak pointer, and
  // while they hold that lock.
  auto fail = [this](const ApiError& err) { world_.console().print("Error: " + err.message); };
  const bool searching = !search_.empty();
  // With ignoreCategoryOnSearch set, a search for worlds leaves out the category or list filter
  // and so isn't narrowed by it. Without search text the filter stays.
  const bool dropCategory = config_.ignoreCategoryOnSearch && searching;
  auto& api = world_.require<Api>();
  if (type == "items") {
    DraftFilter filter;
    filter.minBlock = config_.minBlocks;
    filter.repo = config_.repo;
    if (config_.categories) filter.category = *config_.categories;
    filter.page = 1;
    filter.perpage = item_grid::kPerPage;
    if (searching) filter.search = search_;
    hold(api.getItems(filter, [weak, id, type, fail](std::optional<ApiError> err,
                                                      std::optional<std::vector<ItemRecord>> items) {
      auto g = weak.lock();
      if (!g) return;
      if (err) return fail(*err);
      std::vector<GridEntryPtr> entries;
      // An answer with neither error nor list counts as an empty list.
      for (auto& r : items.value_or(std::vector<ItemRecord>{})) {
        entries.push_back(std::make_shared<GridEntry>(GridEntry{"item", std::move(r), std::nullopt, std::nullopt}));
      }
      g->applyAnswer(id, type, std::move(entries));
    }));
    return;
  }
  // Another type sends no request and the grid stays empty. The fetch number has gone up all the
  // same, so earlier answers are dropped.
  if (type != "worlds") return;
  auto onWorlds = [weak, id, type, fail](std::optional<ApiError> err, std::optional<std::vector<WorldRecord>> worlds) {
    auto g = weak.lock();
    if (!g) return;
    if (err) return fail(*err);
    std::vector<GridEntryPtr> entries;
    for (auto& r : worlds.value_or(std::vector<WorldRecord>{})) {
      entries.push_back(std::make_shared<GridEntry>(GridEntry{"world", std::nullopt, std::move(r), std::nullopt}));
    }
    g->applyAnswer(id, type, std::move(entries));
  };
  // With a repo, worlds are asked for through a DraftFilter, one page of kPerPage. Without one,
  // the published worlds are asked for, with worldsFilter as the list.
  if (config_.repo) {
    DraftFilter filter;
    filter.repo = config_.repo;
    if (config_.categories && !dropCategory) filter.category = *config_.categories;
    filter.page = 1;
    filter.perpage = item_grid::kPerPage;
    if (searching) filter.search = search_;
    hold(api.getWorlds(filter, onWorlds));
  } else {
    PublishedWorldsConfig published;
    if (!dropCategory) published.list = config_.worldsFilter;
    if (searching) published.search = search_;
    hold(api.getPublishedWorlds(published, onWorlds));
  }
}

// If fetch 3 is still running when fetch 4 starts, fetches_ is 4 and the late answer 3 is dropped,
// so it can't overwrite newer entries.
void ItemGrid::applyAnswer(std::uint64_t fetch, const std::string& type, std::vector<GridEntryPtr> entries) {
  // Only the latest fetch of the type still shown applies.
  if (removed() || fetch != fetches_ || type != config_.type) return;
  setGridEntries(std::move(entries));
}

// Keeps handles so that running requests can be cancelled. Finished ones are swept out on each
// call, which keeps the list from growing, and a request that is already done on return isn't
// stored.
void ItemGrid::hold(const RequestHandle& handle) {
  std::erase_if(requests_, [](const RequestHandle& h) { return !h.isActive(); });
  if (handle.isActive()) requests_.push_back(handle);
}

// An absent `categories` removes that filter, while an absent `type` keeps the current one.
void ItemGrid::setCategories(std::optional<std::vector<std::string>> categories, std::optional<std::string> type) {
  if (removed()) return;
  config_.categories = std::move(categories);
  if (type) config_.type = *type;
  // Must come before getItems(), or it would cancel the new request.
  cancelRequestsAndTimers();
  getItems();
}

void ItemGrid::setWorldsFilter(std::optional<std::string> filter) {
  if (removed()) return;
  if (!filter) throw ScriptError("item_grid:setWorldsFilter(filter): filter should be a string");
  config_.worldsFilter = std::move(filter);
  cancelRequestsAndTimers();
  getItems();
}

// Pages count from 1. The upper limit is applied first and the lower one last, so the result is at
// least 1 even when nbPages_ is 0.
void ItemGrid::setPage(int page) {
  if (removed()) return;
  if (page > nbPages_) page = nbPages_;
  if (page < 1) page = 1;
  // The position is kept as the 1-based number of the page's first entry: page 3 with 12 cells
  // gives 2 * 12 + 1 = 25. refresh() derives page_ from it again.
  firstPageCell_ = (page - 1) * nbCells() + 1;
  // Stops fills and loads meant for the page being left. The entries are already here, so the new
  // page needs no fetch.
  cancelRequestsAndTimers();
  refresh();
}

void ItemGrid::setGridEntries(std::vector<GridEntryPtr> entries) {
  if (removed()) return;
  firstPageCell_ = 1;
  page_ = 1;
  entries_ = std::move(entries);
  refresh();
  // refresh() returns early for a small or hidden frame, so the count is taken and told again
  // here. When it runs through, onPaginationChange is called twice with the same numbers, and a
  // listener must cope with that.
  nbPages_ = item_grid::pageCount(entries_.size(), nbCells());
  if (onPaginationChange) onPaginationChange(page_, nbPages_);
}

void ItemGrid::cancelRequestsAndTimers() {
  for (auto& r : requests_) r.cancel();
  requests_.clear();
  for (auto& t : fillTimers_) t.cancel();
  fillTimers_.clear();
  searchTimer_.cancel();
}

void ItemGrid::refresh() {
  auto frame = node();
  if (!frame) return;
  const double w = frame->Width();
  const double h = frame->Height();
  // A frame below the minimum keeps its former cells and layout; entries set meanwhile wait for a
  // later refresh().
  if (w < item_grid::MIN_GRID_SIZE || h < item_grid::MIN_GRID_SIZE) return;
  const double p = theme_->padding;
  // savedSize_ is the size after layout, not the one asked for, and the frame is set to it. If
  // layoutGrid() turns 405 into 400, the next refresh() finds 400 on both sides and skips the
  // layout.
  if (!savedSize_ || *savedSize_ != Vec2(w, h)) {
    std::optional<double> bar;
    if (searchBar_) bar = searchBar_->Height();
    auto layout = item_grid::layoutGrid(w, h, p, bar);
    if (!layout) return;
    layout_ = layout;
    savedSize_ = Vec2(layout->width, layout->height);
    frame->setWidth(layout->width);
    frame->setHeight(layout->height);
  }
  // A hidden frame gets its layout but no new cells, so it needs another refresh() once it is
  // shown.
  if (!frame->isVisible()) return;
  rebuildCells();
  nbPages_ = item_grid::pageCount(entries_.size(), nbCells());
  // Derived anew from the first entry's number, because a resize may have changed how many cells a
  // page holds. fill() reads page_, so this comes before it.
  page_ = item_grid::pageOf(firstPageCell_, nbCells());
  fill();
  if (onPaginationChange) onPaginationChange(page_, nbPages_);
  placeSearchRow();
}

void ItemGrid::placeSearchRow() {
  auto frame = node();
  if (!frame || !searchBar_ || !layout_) return;
  const double h = searchBar_->Height();
  // The row lies along the top edge. In a frame of 400 by 300 with a bar 40 high, the button sits
  // at (360, 260) and the bar spans 360 from x 0.
  const double y = frame->Height() - h;
  searchButton_->setWidth(h);
  searchButton_->setHeight(h);
  searchButton_->setPos(frame->Width() - h, y);
  searchBar_->setWidth(std::max(frame->Width() - h, 0.0));
  searchBar_->setPos(0, y);
}

void ItemGrid::rebuildCells() {
  for (auto& c : cells_) {
    if (c->frame && !c->frame->isRemoved()) c->frame->remove();
  }
  // Dropping the cells lets weak pointers to them expire, so late timers and loads find nothing to
  // fill. A cell that someone else still holds is caught by the removed() checks instead.
  cells_.clear();
  for (int k = 1; k <= nbCells(); ++k) cells_.push_back(makeCell(k));
}

// Needs layout_, which refresh() sets before any cell is made. `k` counts from 1. The name strip
// lies at the bottom of the cell and the likes strip at the top.
GridCellPtr ItemGrid::makeCell(int k) {
  const double p = theme_->padding;
  const double side = layout_->cellSize;
  auto cell = std::make_shared<GridCell>();
  cell->frame = ui().createFrame(theme_->gridCellColor);
  cell->frame->setParent(node());
  cell->frame->setWidth(side);
  cell->frame->setHeight(side);
  cell->frame->setPos(item_grid::cellPosition(k, *layout_, p));

  const RgbaColor white = RgbaColor::white();
  cell->nameStrip = ui().createFrame(theme_->gridCellFrameColor);
  cell->nameStrip->setParent(cell->frame);
  cell->tName = ui().createText("", white, "small");
  cell->tName->setParent(cell->nameStrip);
  cell->tName->setPos(p, p);
  cell->nameStrip->setWidth(side);
  cell->nameStrip->setHeight(cell->tName->Height() + 2 * p);
  cell->nameStrip->setPos(0, 0);

  cell->likesStrip = ui().createFrame(theme_->gridCellFrameColor);
  cell->likesStrip->setParent(cell->frame);
  cell->nbLikes = ui().createText("", white, "small");
  cell->nbLikes->setParent(cell->likesStrip);
  cell->nbLikes->setPos(p, p);
  // Sizes the strip and, with the empty text, hides it until the cell is filled.
  setLikes(*cell, "");

  if (config_.type == "items") {
    cell->loadingCube = ui().createFrame(white);
    cell->loadingCube->setParent(cell->frame);
    cell->loadingCube->setWidth(item_grid::kLoadingSide);
    cell->loadingCube->setHeight(item_grid::kLoadingSide);
    cell->loadingCube->setPos((side - item_grid::kLoadingSide) / 2, (side - item_grid::kLoadingSide) / 2);
  }

  std::weak_ptr<ItemGrid> weakGrid = weak_from_this();
  // The cell owns its frame and the frame owns these handlers, so a strong pointer here would be a
  // cycle that keeps both alive.
  std::weak_ptr<GridCell> weakCell = cell;
  cell->frame->setOnPress([weakGrid, weakCell] {
    auto g = weakGrid.lock();
    auto c = weakCell.lock();
    // A frame that shows a thumbnail isn't recoloured on press or release.
    if (g && c && !c->thumbnail && c->frame) c->frame->setColor(g->theme_->gridCellColorPressed);
  });
  auto restore = [weakGrid, weakCell] {
    auto g = weakGrid.lock();
    auto c = weakCell.lock();
    if (g && c && !c->thumbnail && c->frame && !c->frame->isRemoved()) c->frame->setColor(g->theme_->gridCellColor);
  };
  cell->frame->setOnRelease([weakGrid, weakCell, restore] {
    auto g = weakGrid.lock();
    auto c = weakCell.lock();
    if (!g || !c) return;
    // A tap does nothing until the cell is loaded.
    if (c->loaded && g->onOpen && !g->removed()) {
      // The handler is copied because it may replace onOpen or remove the grid while it runs.
      // restore() therefore checks the frame again afterwards.
      auto open = g->onOpen;
      open(*g, c);
    }
    restore();
  });
  cell->frame->setOnCancel(restore);
  return cell;
}

void ItemGrid::setLikes(GridCell& cell, const std::string& text) {
  if (!cell.nbLikes || cell.nbLikes->isRemoved()) return;
  const double p = theme_->padding;
  cell.nbLikes->setText(text);
  cell.likesStrip->setWidth(cell.nbLikes->Width() + 2 * p);
  cell.likesStrip->setHeight(cell.nbLikes->Height() + 2 * p);
  // Uses the strip's new height, so the strip stays flush with the top edge whatever the text
  // measures.
  cell.likesStrip->setPos(0, cell.frame->Height() - cell.likesStrip->Height());
  // The strip stays hidden while its label is empty.
  if (text.empty()) {
    cell.likesStrip->hide();
  } else {
    cell.likesStrip->show();
  }
}

void ItemGrid::setName(GridCell& cell, const std::string& text) {
  if (!cell.tName || cell.tName->isRemoved()) return;
  const double p = theme_->padding;
  // The width limit is set before the strip height is read, so a name that wraps to more lines
  // gets a taller strip.
  cell.tName->label()->setMaxWidth(std::max(fillCellSize() - 2 * p, 0.0));
  cell.tName->setText(text);
  cell.nameStrip->setHeight(cell.tName->Height() + 2 * p);
}

double ItemGrid::fillCellSize() const { return layout_ ? layout_->cellSize : item_grid::MIN_CELL_SIZE; }

// Stops fills still waiting from an earlier run before it plans new ones, so an old timer can't
// write into a cell of this page.
void ItemGrid::fill() {
  for (auto& t : fillTimers_) t.cancel();
  fillTimers_.clear();
  for (auto& c : cells_) {
    if (c->tName) c->tName->setText("");
    if (c->item) {
      c->item->remove();
      c->item.reset();
    }
  }
  // Zero-based index of the page's first entry: page 3 with 12 cells starts at 24. With 30
  // entries, six cells are filled and the other six are hidden.
  const std::size_t first = static_cast<std::size_t>(std::max(page_ - 1, 0)) * cells_.size();
  std::weak_ptr<ItemGrid> weak = weak_from_this();
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const GridCellPtr& cell = cells_[i];
    if (first + i >= entries_.size()) {
      cell->frame->hide();
      continue;
    }
    cell->frame->show();
    GridEntryPtr entry = entries_[first + i];
    std::weak_ptr<GridCell> weakCell = cell;
    // Cell i waits i * kFillInterval, so the loads of a page start one after another and not all
    // at once. The timer holds the entry strongly but the cell weakly.
    fillTimers_.push_back(world_.timers().after(static_cast<double>(i) * item_grid::kFillInterval,
                                                [weak, weakCell, entry] {
                                                  auto g = weak.lock();
                                                  auto c = weakCell.lock();
                                                  if (!g || g->removed() || !c) return;
                                                  g->fillCell(c, entry);
                                                }));
  }
}

void ItemGrid::fillCell(const GridCellPtr& cell, const GridEntryPtr& entry) {
  if (entry->item) {
    fillItem(cell, *entry->item);
  } else if (entry->world) {
    fillWorld(cell, *entry);
    // fillWorld() merely copies known thumbnail bytes to the cell; the image reaches the frame
    // through this request's answer.
    if (entry->world->id) askThumbnail(cell, entry);
  }
}

void ItemGrid::fillItem(const GridCellPtr& cell, const ItemRecord& item) {
  // Blocks opening until showItem() has run.
  cell->loaded = false;
  cell->type = "item";
  cell->id = item.id;
  cell->repo = item.repo;
  cell->name = item.name;
  cell->category = item.category;
  cell->description = item.description;
  cell->created = item.createdTime;
  cell->updated = item.updatedTime;
  cell->likes = item_grid::count(item.likes);
  cell->itemFullName.reset();
  cell->loadedItemName.reset();
  if (cell->removed()) return;
  if (!item.repo || !item.name) {
    // Nothing to load: the cell stays dark.
    if (cell->loadingCube) cell->loadingCube->hide();
    return;
  }
  const std::string fullName = *item.repo + "." + *item.name;
  cell->itemFullName = fullName;
  // The answer compares this name with the one it asked for, so a shape that arrives after the
  // cell was given another item is ignored.
  cell->loadedItemName = fullName;
  if (cell->loadingCube) cell->loadingCube->show();
  std::weak_ptr<ItemGrid> weak = weak_from_this();
  std::weak_ptr<GridCell> weakCell = cell;
  hold(world_.require<ItemStore>().loadShape(fullName, false, [weak, weakCell, fullName](std::shared_ptr<VoxelShape> shape) {
    auto g = weak.lock();
    auto c = weakCell.lock();
    if (!g || g->removed() || !c || c->removed() || c->loadedItemName != fullName) return;
    // After a failed load the moving square goes away, but `loaded` stays false and the cell can't
    // be opened.
    if (!shape) {
      if (c->loadingCube) c->loadingCube->hide();
      return;
    }
    g->showItem(c, shape);
  }));
}

// Name and likes appear together with the shape, not before, and `loaded` turns true last.
void ItemGrid::showItem(const GridCellPtr& cell, const std::shared_ptr<VoxelShape>& shape) {
  if (cell->loadingCube) cell->loadingCube->hide();
  setPreview(*cell, shape);
  setName(*cell, item_grid::prettifyName(cell->name.value_or("")));
  setLikes(*cell, item_grid::itemLikesText(cell->likes));
  cell->loaded = true;
}

void ItemGrid::setPreview(GridCell& cell, const std::shared_ptr<VoxelShape>& shape) {
  if (cell.item) cell.item->remove();
  cell.item = ui().createShape(shape, ShapeNodeConfig{.spherized = true});
  // Starts at the shared clock's angle, so previews that arrive at different times turn in step.
  cell.item->pivot()->setLocalRotation(EulerRotation(kPreviewTilt.x, clock_, kPreviewTilt.z));
  cell.item->setParent(cell.frame);
  // The width comes first because the centring below reads the resulting size.
  cell.item->setWidth(fillCellSize());
  cell.item->setPos((cell.frame->Width() - cell.item->Width()) / 2, (cell.frame->Height() - cell.item->Height()) / 2);
  // The strips stand in front of the preview, whose shape lies at a fixed depth.
  cell.nameStrip->setZ(kStripZ);
  cell.likesStrip->setZ(kStripZ);
}

void ItemGrid::fillWorld(const GridCellPtr& cell, const GridEntry& entry) {
  const WorldRecord& world = *entry.world;
  cell->loaded = false;
  cell->type = "world";
  if (cell->loadingCube) cell->loadingCube->hide();
  // The icon stands in while no thumbnail is known. One known from an earlier fill leaves it out.
  if (!entry.thumbnail && !cell->item) {
    if (auto icon = world_.platform().appBundle().loadShape("official.world_icon")) setPreview(*cell, icon);
  }
  cell->id = world.id;
  cell->title = world.title;
  cell->description = world.description;
  cell->thumbnail = entry.thumbnail;
  cell->likes = item_grid::count(world.likes);
  cell->views = item_grid::count(world.views);
  cell->created = world.createdTime;
  cell->updated = world.updatedTime;
  setName(*cell, world.title.value_or(""));
  const double p = theme_->padding;
  auto probe = cell->nbLikes;
  const double side = cell->frame->Width();
  // The cell's own label measures each candidate text and then gets its former text back, so the
  // probing leaves no trace. A text 80 wide with p 10 needs 100 and just fits a cell of 100.
  setLikes(*cell, item_grid::worldLikesText(cell->likes, cell->views, [&](const std::string& text) {
             const std::string before = probe->Text();
             probe->setText(text);
             const bool fits = probe->Width() + 2 * p <= side;
             probe->setText(before);
             return fits;
           }));
  // A world can be opened at once, without waiting for its thumbnail.
  cell->loaded = true;
}

void ItemGrid::askThumbnail(const GridCellPtr& cell, const GridEntryPtr& entry) {
  std::weak_ptr<GridCell> weakCell = cell;
  std::weak_ptr<ItemGrid> weak = weak_from_this();
  hold(world_.require<Api>().getWorldThumbnail(
      *entry->world->id, [weak, weakCell, entry](std::optional<ApiError> err, std::optional<ByteData> image) {
        auto g = weak.lock();
        auto c = weakCell.lock();
        if (err || !image || !g || g->removed() || !c || c->removed()) return;
        // Bytes that are no image leave the cell as it is.
        if (!decodePng(*image).image) return;
        // Kept on the entry, which outlives the cell, so a later fill of the same entry skips the
        // icon.
        entry->thumbnail = *image;
        if (c->item) {
          c->item->remove();
          c->item.reset();
        }
        // From here on the press and release handlers leave the frame's colour alone.
        c->thumbnail = *image;
        c->frame->setImage(*image);
      }));
}

void ItemGrid::tick(double dt) {
  if (removed()) return;
  clock_ += dt;
  // Runs four times as fast as clock_, so the loading square completes a lap in 2π / 4, about 1.57
  // units of dt, while a preview needs 2π for a turn.
  fastClock_ += 4 * dt;
  const double r = item_grid::kLoadingRadius;
  const double half = item_grid::kLoadingSide / 2;
  for (const auto& c : cells_) {
    if (c->loadingCube && c->loadingCube->isVisible() && c->frame->isVisible()) {
      // Subtracting `half` puts the square's centre, not its corner, on the circle. With y upwards
      // and the sine subtracted, it starts at the right and moves clockwise.
      c->loadingCube->setPos(c->frame->Width() / 2 + r * std::cos(fastClock_) - half,
                             c->frame->Height() / 2 - r * std::sin(fastClock_) - half);
    }
    if (c->item && !c->item->isRemoved()) {
      c->item->pivot()->setLocalRotation(EulerRotation(kPreviewTilt.x, clock_, kPreviewTilt.z));
    }
  }
}

// Connects both directions: the grid reports count and page to the pager, and the pager's choice
// goes to setPage(). Both sides hold weak pointers, so neither keeps the other alive. It takes the
// grid's single onPaginationChange slot and replaces a handler set before.
void linkPager(const std::shared_ptr<ItemGrid>& grid, const std::shared_ptr<PagesNode>& pager) {
  std::weak_ptr<PagesNode> weakPager = pager;
  std::weak_ptr<ItemGrid> weakGrid = grid;
  grid->onPaginationChange = [weakPager](int page, int nbPages) {
    if (auto p = weakPager.lock()) {
      p->setNbPages(nbPages);
      p->setPage(page);
    }
  };
  pager->setPageDidChange([weakGrid](int page) {
    if (auto g = weakGrid.lock()) g->setPage(page);
  });
}

}  // namespace oblar
