// The grid's rules that need no world: layout, paging, names and counts.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "content/item_grid.hpp"
#include "platform/values.hpp"

namespace oblar::item_grid {

// The width is settled first and the height then either accepts the cell size or replaces it. With
// 600 by 400, padding 4 and no search row, 604 / 140 gives 4 columns, cells of 151 - 4 = 147 and 2
// rows, so the grid shrinks to 600 by 298.
std::optional<GridLayout> layoutGrid(double width, double height, double padding,
                                     std::optional<double> searchBarHeight) {
  // The negated comparisons also turn away NaN, which would pass a plain "less than" test.
  if (!(width >= MIN_GRID_SIZE) || !(height >= MIN_GRID_SIZE)) return std::nullopt;
  const double bar = searchBarHeight ? *searchBarHeight + padding : 0;
  // A row of n cells has n - 1 gaps; adding one padding lets each cell count as cell plus padding.
  const double w = width + padding;
  const double h = height + padding - bar;
  GridLayout l;
  l.columns = std::max(std::min(static_cast<int>(std::floor(w / MIN_CELL_SIZE)), MAX_COLUMNS), MIN_COLUMNS);
  l.cellSize = std::floor(w / l.columns) - padding;
  l.rows = static_cast<int>(std::floor(h / (l.cellSize + padding)));
  // Too few rows fit, so the height decides the cell: at height 200 the example gets 204 / 2 - 4 =
  // 98, and the columns are counted again as 604 / 102 = 5.
  if (l.rows < MIN_ROWS) {
    l.rows = MIN_ROWS;
    l.cellSize = std::floor(h / MIN_ROWS) - padding;
    // Too low for any cell: nothing to lay out.
    if (l.cellSize <= 0) return std::nullopt;
    l.columns = static_cast<int>(std::floor(w / (l.cellSize + padding)));
  }
  l.width = l.columns * (l.cellSize + padding) - padding;
  l.height = l.rows * (l.cellSize + padding) - padding + bar;
  return l;
}

int pageCount(std::size_t entries, int nbCells) {
  if (entries == 0 || nbCells <= 0) return 0;
  // Rounds up, so 250 entries at 8 a page make 32 pages, the last one partly filled.
  return static_cast<int>((entries + nbCells - 1) / nbCells);
}

int pageOf(int firstPageCell, int nbCells) {
  if (nbCells <= 0) return 1;
  return std::max(firstPageCell - 1, 0) / nbCells + 1;
}

Vec2 cellPosition(int k, const GridLayout& layout, double padding) {
  // With 4 columns and 2 rows, cell 5 is in row 2, column 0, so its y is 0, while cell 1 sits one
  // step higher.
  const int row = 1 + (k - 1) / layout.columns;
  const int column = (k - 1) % layout.columns;
  const double step = layout.cellSize + padding;
  return {column * step, (layout.rows - row) * step};
}

std::string prettifyName(std::string_view name) {
  std::string out(name);
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Runs before the underscores are replaced, since they mark which letters to raise. Writing i +
  // 1 < size keeps an empty name from wrapping around.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '_' && isLetter(out[i + 1])) out[i + 1] = static_cast<char>(std::toupper(out[i + 1]));
  }
  std::replace(out.begin(), out.end(), '_', ' ');
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(std::toupper(out[0]));
  return out;
}

std::optional<double> count(std::optional<double> value) {
  if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
  return std::floor(*value);
}

namespace {
std::string whole(double v) { return std::to_string(static_cast<long long>(v)); }
}  // namespace

std::string itemLikesText(std::optional<double> likes) {
  auto n = count(likes);
  return n && *n > 0 ? "❤️ " + whole(*n) : "";
}

std::string worldLikesText(std::optional<double> likes, std::optional<double> views,
                           const std::function<bool(const std::string&)>& fits) {
  const std::string short_ = itemLikesText(likes);
  if (short_.empty()) return short_;
  // Missing or invalid views count as 0 here, whereas missing likes already ended in an empty
  // text.
  const std::string full = short_ + " 👁 " + whole(count(views).value_or(0));
  return fits(full) ? full : short_;
}

std::string searchText(std::string_view barText) {
  std::string out(barText);
  std::replace(out.begin(), out.end(), ' ', '+');
  return out;
}

}  // namespace oblar::item_grid
