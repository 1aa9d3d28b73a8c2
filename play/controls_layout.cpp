// Which elements are shown, and where: two groups against the safe edges, scaled to fit.
#include <algorithm>
#include <limits>

#include "platform/input.hpp"
#include "platform/screen.hpp"
#include "play/controls.hpp"
#include "play/controls_call.hpp"
#include "ui/uikit.hpp"

namespace oblar {

namespace controls {

namespace {

// Chooses which elements are visible and computes their corners in points. refresh makes sure the
// elements exist, sets their visibility from the hooks and the device state, then has
// placeElements position all four, shown or not. placeElements splits them into a left and a right
// group and passes each to placeGroup, which lays the group out at full scale, measures it and, if
// it takes too much of the screen, lays it out again at one smaller scale.
constexpr double kBlock = UIKitInstance::kShapeScale;

// Starts inverted, so the first item measured sets all four edges.
struct Bounds {
  double bottom = std::numeric_limits<double>::infinity();
  double top = -std::numeric_limits<double>::infinity();
  double left = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
};

std::vector<Vec2> place(const std::vector<GroupItem>& items, bool rightGroup, double s, const Vec2& screen,
                        const SafeArea& insets) {
  std::vector<Vec2> out;
  for (const auto& item : items) {
    const double side = item.size * kBlock * s;
    // Right-hand places are negative offsets from the safe edge to the element's right side, hence
    // the side is subtracted too. With 5-point blocks, no insets and a width of 800, size 18 at x
    // -8 gives 800 - 90 - 40 = 670.
    const double x = rightGroup ? screen.x - insets.right - side + item.pos.x * kBlock * s
                                : insets.left + item.pos.x * kBlock * s;
    out.push_back({x, insets.bottom + item.pos.y * kBlock * s});
  }
  return out;
}

Bounds measure(const std::vector<GroupItem>& items, const std::vector<Vec2>& positions) {
  Bounds b;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Sides are taken at full scale, so this fits only positions placed with scale 1.
    const double side = items[i].size * kBlock;
    b.bottom = std::min(b.bottom, positions[i].y);
    b.top = std::max(b.top, positions[i].y + side);
    b.left = std::min(b.left, positions[i].x);
    b.right = std::max(b.right, positions[i].x + side);
  }
  return b;
}

}  // namespace

GroupPlacement placeGroup(const std::vector<GroupItem>& items, bool rightGroup, const Vec2& screen,
                          const SafeArea& insets) {
  GroupPlacement out{1, place(items, rightGroup, 1, screen, insets)};
  if (items.empty()) return out;
  const Bounds b = measure(items, out.positions);
  const double w = screen.x, h = screen.y;
  const double height = b.top - b.bottom, width = b.right - b.left;
  const bool tooHigh = b.top > h / 2;
  if (!rightGroup && (tooHigh || b.right > 0.4 * w)) {
    // A group may reach half the height and 0.4 of the width. With 5-point blocks and no insets, a
    // side of 23 at (8, 8) spans 40 to 155; on an 800 by 300 screen the scale is min(110 / 115,
    // 280 / 115), about 0.96. The offsets shrink as well, so the top ends near 148, below the
    // limit of 150.
    out.scale = std::min((h / 2 - b.bottom) / height, (0.4 * w - b.left) / width);
  } else if (rightGroup && (tooHigh || b.left < w - 0.4 * w)) {
    out.scale = std::min((h / 2 - b.bottom) / height, (0.4 * w - (w - b.right)) / width);
  } else {
    return out;
  }
  out.positions = place(items, rightGroup, out.scale, screen, insets);
  return out;
}

}  // namespace controls

void Controls::placeElements() {
  const auto& layout = config_.layout;
  const controls::LayoutEntry* entries[] = {&layout.dirpad, &layout.action1, &layout.action2, &layout.action3};
  for (bool right : {false, true}) {
    std::vector<controls::GroupItem> items;
    std::vector<int> members;
    for (int id = DirPad; id <= Action3; ++id) {
      // An element without a place counts as (0, 0) and so joins the left group.
      const Vec2 pos = entries[id]->pos.value_or(Vec2());
      if ((pos.x < 0) != right) continue;
      // The side an element was built with.
      items.push_back({state_.elements[id].shape->size().x, pos});
      members.push_back(id);
    }
    const auto placed = controls::placeGroup(items, right, world_.screen().size(), world_.screen().safeArea());
    const double scale = placed.scale * UIKitInstance::kShapeScale;
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Positions come back in the order of items, and members maps them to element ids.
      const auto& node = state_.elements[members[i]].node;
      node->object()->setLocalScale({scale, scale, scale});
      node->setPos(placed.positions[i]);
    }
  }
}

void Controls::refresh() {
  createElements();
  // Hiding everything first removes elements whose hook has since been cleared.
  for (const auto& e : state_.elements) e.node->hide();
  auto& hooks = world_.hooks();
  if (state_.on && !state_.virtualKeyboardShown && state_.isMobile) {
    const bool hidden = !world_.pointer().isShown();
    const bool shown[] = {
        static_cast<bool>(hooks.onDirPad),
        hooks.onAction1 || hooks.onAction1Release,
        hidden && (hooks.onAction2 || hooks.onAction2Release),
        hidden && (hooks.onAction3 || hooks.onAction3Release),
    };
    for (int id = DirPad; id <= Action3; ++id) {
      if (shown[id]) state_.elements[id].node->show();
    }
  }
  placeElements();
}

}  // namespace oblar
