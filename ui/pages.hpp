// The pager: a previous arrow, a "page/count" label and a next arrow.
#pragma once

#include <optional>
#include <string>

#include "platform/values.hpp"

namespace oblar::pages {

inline constexpr const char* kNextArrow = "\u27A1\uFE0F";
inline constexpr const char* kPreviousArrow = "\u2B05\uFE0F";

// The page count and the current page. Both stay at least 1; the page may stand above the
// count when the owner sets it so.
struct PagerState {
  int nbPages = 1;
  int page = 1;

  void setNbPages(int n) { nbPages = n < 1 ? 1 : n; }
  void setPage(int n) { page = n < 1 ? 1 : n; }
  // An arrow press: moves one page, clamped to 1..nbPages. Gives the page to report to the
  // owner, or nothing when the move was clamped.
  std::optional<int> next();
  std::optional<int> previous();

  bool previousEnabled() const { return page > 1; }
  bool nextEnabled() const { return page < nbPages; }
  // "page/nbPages".
  std::string label() const;
};

struct PagerLayout {
  Vec2 previous;
  Vec2 label;
  Vec2 next;
};

// Places the parts side by side, `padding` apart, each centred on the pager's height.
PagerLayout layoutPager(const Vec2& previousSize, const Vec2& labelSize, const Vec2& nextSize, double height,
                        double padding);

}  // namespace oblar::pages
