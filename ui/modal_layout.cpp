/*
 * Computes every size and position of a modal window from measured sizes, touching no nodes. The
 * bars' heights and the groups' widths come first, then the window's size, which they can push up,
 * then the places inside each bar, which depend on the final size. The y axis points up, so the
 * top bar sits at the background's height minus its own. The tab row is worked out separately from
 * the width it is given.
 */
#include "ui/modal_layout.hpp"

#include <algorithm>

#include "ui/uitheme.hpp"

namespace oblar::modal {

LayoutMetrics LayoutMetrics::of(const Theme& theme) {
  // Filled by position: the order must match the struct's fields, and as all are doubles a swap
  // would still compile.
  return {theme.padding, theme.modalBorder, theme.modalTopBarPadding, theme.modalBottomBarPadding,
          theme.modalTabSpace};
}

namespace {

// `start` carries a running maximum, so calls can be nested over several groups; an empty group
// returns it unchanged.
double tallest(const std::vector<Vec2>& group, double start = 0) {
  for (const auto& s : group) start = std::max(start, s.y);
  return start;
}

// Padding goes between elements only: widths 30 and 40 with p = 8 give 78, and an empty group
// gives 0.
double groupWidth(const std::vector<Vec2>& group, double p) {
  double w = 0;
  for (std::size_t i = 0; i < group.size(); ++i) w += group[i].x + (i > 0 ? p : 0);
  return w;
}

// Left to right from `x`, p apart.
std::vector<double> rowFrom(const std::vector<Vec2>& group, double x, double p) {
  std::vector<double> xs;
  for (const auto& s : group) {
    xs.push_back(x);
    x += s.x + p;
  }
  return xs;
}

struct Measures {
  double topH = 0, bottomH = 0;
  double tl = 0, tc = 0, bl = 0, bc = 0, br = 0;
  double totalTop = 0, totalBottom = 0;
};

Measures measure(const LayoutInput& in) {
  const auto& m = in.metrics;
  Measures r;
  r.topH = tallest(in.topCenter, tallest(in.topLeft, in.closeButtonShown ? in.closeButton.y : 0));
  // Padding is added only to a bar that has something in it, so an empty bar takes no height. A
  // close button 30 high with tp = 4 gives 38; tabs with labels 16 high and p = 8 raise that to
  // 70.
  if (r.topH > 0) r.topH += 2 * m.topBarPadding;
  if (!in.tabs.empty()) r.topH += in.tabs.front().label.y + 2 * m.padding;
  r.bottomH = tallest(in.bottomRight, tallest(in.bottomCenter, tallest(in.bottomLeft)));
  if (r.bottomH > 0) r.bottomH += 2 * m.bottomBarPadding;
  r.tl = groupWidth(in.topLeft, m.padding);
  r.tc = groupWidth(in.topCenter, m.padding);
  r.bl = groupWidth(in.bottomLeft, m.padding);
  r.bc = groupWidth(in.bottomCenter, m.padding);
  r.br = groupWidth(in.bottomRight, m.padding);
  // Counts the close button's width even while it is hidden, unlike its height above.
  r.totalTop = r.tl + r.tc + in.closeButton.x + 4 * m.padding;
  r.totalBottom = r.bl + r.bc + r.br + 4 * m.padding;
  return r;
}

void size(const LayoutInput& in, const Measures& ms, Layout& out) {
  const auto& m = in.metrics;
  const double frame = 2 * m.border + 2 * m.padding;
  // maxWidth and maxHeight act as the starting size, exceeded when the bars need more. With b = 2,
  // p = 8, a maximum of 300 x 200, narrow bars and topH = 38, the border is 300 x 200, the
  // background 296 x 196 and the content 280 x 142.
  out.border.x = std::max({frame, in.maxWidth, ms.totalTop, ms.totalBottom});
  out.border.y = std::max(ms.topH + ms.bottomH + frame, in.maxHeight);
  out.background = out.border - Vec2(2 * m.border, 2 * m.border);
  out.content = out.background - Vec2(2 * m.padding, 2 * m.padding + ms.topH + ms.bottomH);
  if (!in.idealReducedContentSize) return;
  auto answer = in.idealReducedContentSize(out.content);
  if (!answer || *answer == out.content) return;
  // Only the width is kept from falling below what the bars need. Continuing the numbers above, an
  // answer of 200 x 100 differs by -80 x -42, so the border becomes 220 x 158.
  answer->x = std::max({answer->x, ms.totalTop, ms.totalBottom});
  const Vec2 diff = *answer - out.content;
  out.border += diff;
  out.background += diff;
  out.content += diff;
}

void placeBottom(const LayoutInput& in, const Measures& ms, Layout& out) {
  const double p = in.metrics.padding, bp = in.metrics.bottomBarPadding;
  const double w = out.background.x;
  out.bottomBarWidth = w;
  auto centred = [&](const std::vector<Vec2>& group, const std::vector<double>& xs) {
    std::vector<Vec2> r;
    for (std::size_t i = 0; i < group.size(); ++i) r.emplace_back(xs[i], (ms.bottomH - group[i].y) / 2);
    return r;
  };
  out.bottomLeft = centred(in.bottomLeft, rowFrom(in.bottomLeft, bp, p));
  out.bottomCenter = centred(in.bottomCenter, rowFrom(in.bottomCenter, (w - ms.bc) / 2, p));
  std::vector<double> xs;
  // Starts one gap too far right, to cancel the gap subtracted with the first element. For w =
  // 296, bp = 4, p = 8 and widths 30 and 40 the positions are 262 and 214: the first element is
  // the rightmost.
  double right = w - bp + p;
  for (const auto& s : in.bottomRight) {
    right -= s.x + p;
    xs.push_back(right);
  }
  out.bottomRight = centred(in.bottomRight, xs);
}

void placeTop(const LayoutInput& in, const Measures& ms, Layout& out) {
  const double p = in.metrics.padding, tp = in.metrics.topBarPadding;
  const double w = out.topBarWidth;
  const Vec2 close = in.closeButton;
  out.closeButtonPos = {w - close.x - tp, ms.topH - close.y - tp};
  auto place = [&](const std::vector<Vec2>& group, const std::vector<double>& xs) {
    std::vector<Vec2> r;
    for (std::size_t i = 0; i < group.size(); ++i) {
      const double h = group[i].y;
      // Elements shorter than a visible close button line up with its middle; others hang tp below
      // the bar's top edge. With topH = 38, tp = 4 and a button 30 high, an element 20 high sits
      // at 9, or at 14 when the button is hidden.
      const bool centred = in.closeButtonShown && h < close.y;
      r.emplace_back(xs[i], centred ? out.closeButtonPos.y + close.y / 2 - h / 2 : ms.topH - h - tp);
    }
    return r;
  };
  out.topLeft = place(in.topLeft, rowFrom(in.topLeft, tp, p));
  out.topCenter = place(in.topCenter, rowFrom(in.topCenter, (w - ms.tc) / 2, p));
}

}  // namespace

Layout layoutWindow(const LayoutInput& in) {
  const auto& m = in.metrics;
  const Measures ms = measure(in);
  Layout out;
  out.topBarHeight = ms.topH;
  out.bottomBarHeight = ms.bottomH;
  size(in, ms, out);
  out.shadow = {out.border.x - 2 * m.padding, m.padding};
  out.contentPos = {(out.background.x - out.content.x) / 2,
                    m.border + m.padding + (ms.bottomH > 0 ? ms.bottomH : 0)};
  // Otherwise the bottom position lists stay empty and the width unset.
  if (ms.bottomH > 0) placeBottom(in, ms, out);
  out.topBarWidth = out.background.x;
  out.topBarY = out.background.y - ms.topH;
  placeTop(in, ms, out);
  out.tabs = layoutTabRow(out.border.x, in.tabs, in.selectedTab, m.padding, m.tabSpace);
  return out;
}

std::vector<TabPlacement> layoutTabRow(double width, const std::vector<TabMeasure>& tabs,
                                       std::size_t selected, double padding, double tabSpace) {
  std::vector<TabPlacement> row;
  const auto n = static_cast<double>(tabs.size());
  // Must come before the division by n.
  if (tabs.empty()) return row;
  const double eq = (width - tabSpace * (n - 1)) / n;
  double wide = 0;
  for (const auto& t : tabs) wide = std::max(wide, t.label.x + 2 * padding);
  const bool fits = wide <= eq;
  // The n > 1 test avoids dividing by zero; a lone tab that doesn't fit takes `wide` instead. For
  // width 300, spacing 3 and three tabs, eq is 98; if the widest label needs 116, the other two
  // get 89 each.
  const double narrow = !fits && n > 1 ? std::max(0.0, (width - wide - tabSpace * (n - 1)) / (n - 1)) : 0;
  double x = 0;
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    TabPlacement t;
    t.selected = i == selected;
    t.showsLabel = fits || t.selected;
    const Vec2 text = t.showsLabel ? tabs[i].label : tabs[i].shortText;
    t.size = {fits ? eq : (t.selected ? wide : narrow), text.y + 2 * padding};
    t.pos = {x, 0};
    t.textPos = {(t.size.x - text.x) / 2, padding};
    x += t.size.x + tabSpace;
    row.push_back(t);
  }
  return row;
}

}  // namespace oblar::modal
