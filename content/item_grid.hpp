// The item and world grid: a paged, searchable grid of spinning previews that every browsing
// screen shows. It fetches at most 250 entries in one request, pages them itself, fills the
// cells of the shown page one after the other and hands a tapped cell to its owner.
//
// The grid is a C++ object beside its frame node; the node's scene object keeps the object
// alive, so a grid lives as long as its node. Answers and timers hold the grid and its cells
// by weak_ptr; a removed grid ignores every call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api_records.hpp"
#include "platform/http.hpp"
#include "platform/timers.hpp"
#include "ui/uikit.hpp"

namespace oblar {

class World;
class Api;
class ItemStore;
class PagesNode;
class LocalEventListener;
struct Theme;

struct ItemGridConfig {
  bool searchBar = true;
  // Category texts sent as the filter: "null" (plain items), "hair", "jacket", "pants", "boots".
  std::optional<std::vector<std::string>> categories{};
  // "items" or "worlds"; any other value fetches nothing.
  std::string type = "items";
  // Only that user's drafts; must be a non-empty text when present.
  std::optional<std::string> repo{};
  double minBlocks = 5;
  // Published worlds: "featured" or "recent".
  std::optional<std::string> worldsFilter{};
  // Seconds before the first fetch.
  std::optional<double> fetchDelay{};
  bool ignoreCategoryOnSearch = false;
  // The shared instance when null.
  UIKitInstance* uikit = nullptr;
};

// A record of the last answer with the grid's own fields: its type ("item" or "world") and,
// for a world, its thumbnail once fetched.
struct GridEntry {
  std::string type;
  std::optional<ItemRecord> item;
  std::optional<WorldRecord> world;
  std::optional<ByteData> thumbnail;
};
using GridEntryPtr = std::shared_ptr<GridEntry>;

// One cell of the grid, or a cell built by hand with the same fields (then without frame).
// The details views read it.
struct GridCell {
  std::shared_ptr<FrameNode> frame;
  std::string type;
  bool loaded = false;
  std::optional<std::string> id, repo, name, category, description, title;
  std::optional<std::int64_t> created, updated;
  std::optional<double> likes, views;
  std::optional<std::string> itemFullName, loadedItemName;
  std::optional<ByteData> thumbnail;
  // The preview; null while nothing is shown.
  std::shared_ptr<ShapeNode> item;
  std::shared_ptr<TextNode> tName, nbLikes;
  std::shared_ptr<FrameNode> nameStrip, likesStrip;
  // Items grids only.
  std::shared_ptr<FrameNode> loadingCube;

  bool removed() const { return frame && frame->isRemoved(); }
};
using GridCellPtr = std::shared_ptr<GridCell>;

namespace item_grid {

inline constexpr double MIN_CELL_SIZE = 140;
inline constexpr int MAX_COLUMNS = 7;
inline constexpr int MIN_COLUMNS = 2;
inline constexpr int MIN_ROWS = 2;
inline constexpr double MIN_GRID_SIZE = 50;
inline constexpr int kPerPage = 250;
inline constexpr double kFillInterval = 0.02;
inline constexpr double kSearchDelay = 0.3;
inline constexpr double kLoadingRadius = 20;
inline constexpr double kLoadingSide = 10;
inline constexpr const char* kSearchIcon = "🔎";
inline constexpr const char* kClearIcon = "X";

struct GridLayout {
  int columns = 0;
  int rows = 0;
  double cellSize = 0;
  // The size the grid shrinks to.
  double width = 0;
  double height = 0;
  int nbCells() const { return columns * rows; }
};

// The layout of a grid of the given size; absent below MIN_GRID_SIZE. `searchBarHeight` is
// the search row's height when the grid shows one.
std::optional<GridLayout> layoutGrid(double width, double height, double padding,
                                     std::optional<double> searchBarHeight);
// Pages of `entries` entries at `nbCells` a page (0 without entries or cells).
int pageCount(std::size_t entries, int nbCells);
// The page that holds the entry at `firstPageCell` (from 1).
int pageOf(int firstPageCell, int nbCells);
// Cell k (from 1) at the bottom-left origin: row 1 at the top.
Vec2 cellPosition(int k, const GridLayout& layout, double padding);
// "my_cool_hat" -> "My Cool Hat" (ASCII letters only).
std::string prettifyName(std::string_view name);
// A count from the web service: absent when negative or not finite; floored.
std::optional<double> count(std::optional<double> value);
// "❤️ 3", or "" when there is no like.
std::string itemLikesText(std::optional<double> likes);
// "❤️ 3 👁 40", only likes when `fits` says the whole line is too wide; "" without likes.
std::string worldLikesText(std::optional<double> likes, std::optional<double> views,
                           const std::function<bool(const std::string&)>& fits);
// The search text of a bar text: spaces become "+".
std::string searchText(std::string_view barText);

}  // namespace item_grid

class ItemGrid : public std::enable_shared_from_this<ItemGrid> {
 public:
  using OpenCallback = std::function<void(ItemGrid& grid, const GridCellPtr& cell)>;
  using PaginationCallback = std::function<void(int page, int nbPages)>;

  ~ItemGrid();
  ItemGrid(const ItemGrid&) = delete;
  ItemGrid& operator=(const ItemGrid&) = delete;

  // The transparent frame; null once removed.
  std::shared_ptr<FrameNode> node() const;
  bool removed() const;

  const std::vector<GridEntryPtr>& entries() const { return entries_; }
  const std::vector<GridCellPtr>& cells() const { return cells_; }
  int page() const { return page_; }
  int nbPages() const { return nbPages_; }
  int nbCells() const { return layout_ ? layout_->nbCells() : 0; }
  int firstPageCell() const { return firstPageCell_; }
  std::optional<double> cellSize() const;
  int columns() const { return layout_ ? layout_->columns : 0; }
  int rows() const { return layout_ ? layout_->rows : 0; }
  std::optional<Vec2> savedSize() const { return savedSize_; }
  const std::string& type() const { return config_.type; }
  const std::string& search() const { return search_; }
  // Present only with a search row.
  const std::shared_ptr<TextInputNode>& searchBar() const { return searchBar_; }
  const std::shared_ptr<ButtonNode>& searchButton() const { return searchButton_; }

  OpenCallback onOpen;
  PaginationCallback onPaginationChange;

  // Empties the grid, then starts one fetch; cancels nothing.
  void getItems();
  // Absent removes the filter; a type replaces the grid's. Cancels, then fetches.
  void setCategories(std::optional<std::vector<std::string>> categories,
                     std::optional<std::string> type = std::nullopt);
  // Raises "item_grid:setWorldsFilter(filter): filter should be a string" for an absent filter.
  void setWorldsFilter(std::optional<std::string> filter);
  // Clamped to 1..nbPages (never below 1); cancels, then refreshes.
  void setPage(int page);
  // Lays out to the node's size and refills.
  void refresh();
  void setGridEntries(std::vector<GridEntryPtr> entries);
  void cancelRequestsAndTimers();

 private:
  friend class ItemGridModule;
  ItemGrid(World& world, UIKitInstance& ui, ItemGridConfig config);
  void build();
  void buildSearchRow();
  void onSearchChange();
  void fetch();
  void applyAnswer(std::uint64_t fetch, const std::string& type, std::vector<GridEntryPtr> entries);
  void rebuildCells();
  GridCellPtr makeCell(int k);
  void fill();
  void fillCell(const GridCellPtr& cell, const GridEntryPtr& entry);
  void fillItem(const GridCellPtr& cell, const ItemRecord& item);
  void fillWorld(const GridCellPtr& cell, const GridEntry& entry);
  void showItem(const GridCellPtr& cell, const std::shared_ptr<VoxelShape>& shape);
  void askThumbnail(const GridCellPtr& cell, const GridEntryPtr& entry);
  void setPreview(GridCell& cell, const std::shared_ptr<VoxelShape>& shape);
  void setLikes(GridCell& cell, const std::string& text);
  void setName(GridCell& cell, const std::string& text);
  void placeSearchRow();
  void tick(double dt);
  double fillCellSize() const;
  void hold(const RequestHandle& handle);
  UIKitInstance& ui() const;

  World& world_;
  // Weak: the instance owns the grid's node, which keeps the grid.
  std::weak_ptr<UIKitInstance> ui_;
  std::shared_ptr<const Theme> theme_;
  ItemGridConfig config_;
  std::weak_ptr<FrameNode> node_;
  std::shared_ptr<TextInputNode> searchBar_;
  std::shared_ptr<ButtonNode> searchButton_;
  std::vector<GridEntryPtr> entries_;
  std::vector<GridCellPtr> cells_;
  std::optional<item_grid::GridLayout> layout_;
  std::optional<Vec2> savedSize_;
  int page_ = 1;
  int nbPages_ = 0;
  int firstPageCell_ = 1;
  std::string search_;
  std::vector<RequestHandle> requests_;
  std::vector<TimerHandle> fillTimers_;
  TimerHandle searchTimer_;
  std::uint64_t fetches_ = 0;
  std::shared_ptr<LocalEventListener> tickListener_;
  double clock_ = 0;
  double fastClock_ = 0;
};
using ItemGridPtr = std::shared_ptr<ItemGrid>;

// Links a pager to the grid: the pager shows the grid's page and page count, and turning it
// turns the grid's page. Each holds the other weakly.
void linkPager(const std::shared_ptr<ItemGrid>& grid, const std::shared_ptr<PagesNode>& pager);

class ItemGridModule {
 public:
  static constexpr std::string_view kName = "item_grid";
  explicit ItemGridModule(World& world) : world_(world) {}

  // Raises "item_grid:create(config): config.repo must be a non-empty string, or nil" for an
  // empty repo.
  ItemGridPtr create(const ItemGridConfig& config = {});

 private:
  World& world_;
};

}  // namespace oblar
