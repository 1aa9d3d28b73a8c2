// The modal window's sizing and placement, as a function of what its parts measure.
//
// Sizes are UI points; every position is relative to the element's parent (the border,
// shadow and background to the window, the bars and the content node to the background,
// bar elements to their bar, the close button and the tabs to the top bar).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "platform/values.hpp"

namespace oblar {

struct Theme;

namespace modal {

// The theme metrics the layout reads.
struct LayoutMetrics {
  double padding = 0;           // p
  double border = 0;            // b
  double topBarPadding = 0;     // tp
  double bottomBarPadding = 0;  // bp
  double tabSpace = 0;          // ts

  static LayoutMetrics of(const Theme& theme);
};

// The two texts of a tab.
struct TabMeasure {
  Vec2 label;
  Vec2 shortText;
};

struct TabPlacement {
  Vec2 pos;
  Vec2 size;
  bool selected = false;
  // The label is shown, otherwise the short text.
  bool showsLabel = true;
  // Where the shown text sits in the tab.
  Vec2 textPos;

  bool operator==(const TabPlacement&) const = default;
};

struct LayoutInput {
  LayoutMetrics metrics;
  double maxWidth = 0;
  double maxHeight = 0;
  Vec2 closeButton;
  bool closeButtonShown = true;
  // Sizes of the shown groups' elements, in group order.
  std::vector<Vec2> topLeft, topCenter, bottomLeft, bottomCenter, bottomRight;
  std::vector<TabMeasure> tabs;
  std::size_t selectedTab = 0;
  // Asked once with the content size about to be applied; an answer that differs resizes
  // the window by the difference.
  std::function<std::optional<Vec2>(Vec2 contentSize)> idealReducedContentSize;
};

struct Layout {
  Vec2 border;
  Vec2 shadow;
  Vec2 background;
  Vec2 content;
  Vec2 contentPos;
  double topBarHeight = 0;
  double topBarY = 0;
  double topBarWidth = 0;
  double bottomBarHeight = 0;
  // Set only when the bottom bar has a height.
  std::optional<double> bottomBarWidth;
  Vec2 closeButtonPos;
  // Positions, one for each input element, in the same order.
  std::vector<Vec2> topLeft, topCenter, bottomLeft, bottomCenter, bottomRight;
  std::vector<TabPlacement> tabs;

  bool operator==(const Layout&) const = default;
};

Layout layoutWindow(const LayoutInput& in);

// The tab row over `width`: equal shares when every label fits, otherwise the selected tab
// at the widest label's width and the others sharing the rest with their short texts.
// A share that would come out below 0 is 0.
std::vector<TabPlacement> layoutTabRow(double width, const std::vector<TabMeasure>& tabs,
                                       std::size_t selected, double padding, double tabSpace);

}  // namespace modal
}  // namespace oblar
