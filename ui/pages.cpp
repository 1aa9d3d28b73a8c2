#include "ui/pages.hpp"

#include <fmt/format.h>

namespace oblar::pages {

std::optional<int> PagerState::next() {
  ++page;
  if (page > nbPages) {
    page = nbPages;
    return std::nullopt;
  }
  return page;
}

std::optional<int> PagerState::previous() {
  --page;
  if (page < 1) {
    page = 1;
    return std::nullopt;
  }
  return page;
}

std::string PagerState::label() const { return fmt::format("{}/{}", page, nbPages); }

PagerLayout layoutPager(const Vec2& previousSize, const Vec2& labelSize, const Vec2& nextSize, double height,
                        double padding) {
  PagerLayout out;
  out.previous = {0, height / 2 - previousSize.y / 2};
  out.label = {out.previous.x + previousSize.x + padding, height / 2 - labelSize.y / 2};
  out.next = {out.label.x + labelSize.x + padding, height / 2 - nextSize.y / 2};
  return out;
}

}  // namespace oblar::pages
