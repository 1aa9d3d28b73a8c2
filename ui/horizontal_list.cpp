/*
 * Merges each entry with the configuration, makes a button for those left with an action, and
 * lines the buttons up on a frame. The frame's width, height and resize handler share one list of
 * the buttons, so its size is worked out afresh on every read, while positions change only when
 * layoutRow runs.
 */
#include "ui/horizontal_list.hpp"

#include <algorithm>

#include "platform/world.hpp"
#include "ui/uikit.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace horizontal_list {

std::optional<ButtonSpec> resolveEntry(const Entry& entry, const Config& config) {
  ReleaseAction action = entry.onRelease ? entry.onRelease : config.onRelease;
  if (!action) return std::nullopt;
  ButtonSpec spec;
  spec.text = entry.text.value_or(config.text.value_or(""));
  spec.onRelease = std::move(action);
  // The text colour is always filled in, but makeButton applies it only together with a background
  // colour.
  spec.color = entry.color ? entry.color : config.color;
  spec.textColor = entry.textColor.value_or(config.textColor.value_or(RgbaColor::white()));
  if (!entry.tab.isNil()) {
    spec.tab = entry.tab;
    spec.tabParent = entry.tabParent.isNil() ? config.tabParent : entry.tabParent;
  }
  return spec;
}

// Widths 40, 60 and 30 with a gap of 6 give 0, 46 and 106; rowWidth gives 142 for the same row,
// with no gap after the last button.
std::vector<double> rowPositions(const std::vector<double>& widths, double gap) {
  std::vector<double> xs;
  xs.reserve(widths.size());
  double x = 0;
  for (double w : widths) {
    xs.push_back(x);
    x += w + gap;
  }
  return xs;
}

double rowWidth(const std::vector<double>& widths, double gap) {
  // Without this return, size() - 1 would wrap round to a huge unsigned number for an empty row.
  if (widths.empty()) return 0;
  double total = gap * static_cast<double>(widths.size() - 1);
  for (double w : widths) total += w;
  return total;
}

}  // namespace horizontal_list

namespace {

using Buttons = std::vector<std::shared_ptr<ButtonNode>>;

std::shared_ptr<ButtonNode> makeButton(UIKitInstance& ui, horizontal_list::ButtonSpec spec) {
  auto button = ui.createButton(spec.text);
  button->object()->setExtra("t", Value("button"));
  if (spec.color) button->setColor(spec.color, spec.textColor);
  button->setOnRelease([action = std::move(spec.onRelease)](UINode& self) {
    // Runs a copy, so the action stays alive even if it replaces or destroys this handler while
    // running.
    auto fn = action;
    fn(static_cast<ButtonNode&>(self));
  });
  if (!spec.tab.isNil()) {
    button->object()->setExtra("tab", spec.tab);
    button->object()->setExtra("tabParent", spec.tabParent);
  }
  return button;
}

std::vector<double> widthsOf(const Buttons& buttons) {
  std::vector<double> widths;
  for (const auto& b : buttons) widths.push_back(b->Width());
  return widths;
}

void layoutRow(const Buttons& buttons, double gap) {
  for (const auto& b : buttons) {
    // A button without text becomes square. This must come before the widths are collected, or the
    // buttons after it would be placed by its old width.
    if (b->Text().empty()) b->setWidth(b->Height());
  }
  const auto xs = horizontal_list::rowPositions(widthsOf(buttons), gap);
  for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setPos(xs[i], 0);
}

}  // namespace

HorizontalList::Result HorizontalList::create(const std::vector<horizontal_list::Entry>& data,
                                              const horizontal_list::Config& config) {
  UIKitInstance& ui = world_.require<UIKit>().sharedUI();
  // Fixed at creation: a later change of the theme's padding does not reach this row.
  const double gap = config.padding.value_or(world_.require<UITheme>().current->padding);
  Result out;
  out.frame = ui.createFrame();
  for (const auto& entry : data) {
    auto spec = horizontal_list::resolveEntry(entry, config);
    if (!spec) continue;
    auto button = makeButton(ui, std::move(*spec));
    button->setParent(UINodePtr(out.frame));
    out.buttons.push_back(std::move(button));
  }
  // A copy of the list, so changes the caller makes to Result::buttons do not alter the layout.
  auto buttons = std::make_shared<Buttons>(out.buttons);
  out.frame->_width = [buttons, gap](const UINode&) {
    return horizontal_list::rowWidth(widthsOf(*buttons), gap);
  };
  out.frame->_height = [buttons](const UINode&) {
    double h = 0;
    for (const auto& b : *buttons) h = std::max(h, b->Height());
    return h;
  };
  out.frame->parentDidResize = [buttons, gap](UINode&) { layoutRow(*buttons, gap); };
  out.frame->setParent(nullptr);
  return out;
}

}  // namespace oblar
