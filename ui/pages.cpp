/*
 * Runs a pager: two arrow buttons around a "page/count" label. PagerState does the counting, and a
 * change of page or count is followed by layout, which rewrites the label, refreshes the arrows
 * and places the three parts. The node's hooks own the PagesNode, which refers back to the node
 * weakly, so the pager lives at least as long as those hooks.
 */
#include "ui/pages.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace pages {

// Steps first, then clamps: on 3/3 the page becomes 4, goes back to 3, and the empty result says
// that nothing changed.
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

// With arrows of 20 by 20, a label of 30 by 10, height 20 and padding 5, the parts land at (0, 0),
// (25, 5) and (60, 0). The total width of 80 is what the node's _width hook adds up.
PagerLayout layoutPager(const Vec2& previousSize, const Vec2& labelSize, const Vec2& nextSize, double height,
                        double padding) {
  PagerLayout out;
  out.previous = {0, height / 2 - previousSize.y / 2};
  out.label = {out.previous.x + previousSize.x + padding, height / 2 - labelSize.y / 2};
  out.next = {out.label.x + labelSize.x + padding, height / 2 - nextSize.y / 2};
  return out;
}

}  // namespace pages

std::shared_ptr<PagesNode> Pages::create(UIKitInstance* uikit) {
  UIKitInstance& ui = uikit ? *uikit : world_.require<UIKit>().sharedUI();
  // The shared_ptr must exist before build, which calls shared_from_this, and layout needs the
  // node that build makes.
  std::shared_ptr<PagesNode> pager(new PagesNode(world_.require<UITheme>().current));
  pager->build(ui);
  pager->layout();
  return pager;
}

void PagesNode::build(UIKitInstance& ui) {
  auto node = ui.createNode();
  node_ = node;
  next_ = ui.createButton(pages::kNextArrow);
  previous_ = ui.createButton(pages::kPreviousArrow);
  label_ = ui.createText(state_.label(), theme_->textColor);
  for (const UINodePtr& part : {UINodePtr(next_), UINodePtr(previous_), UINodePtr(label_)})
    part->setParent(node);

  // The node's hooks own the pager; the arrows only refer to it.
  auto self = shared_from_this();
  node->_width = [self](const UINode&) {
    return self->previous_->Width() + self->theme_->padding + self->label_->Width() + self->theme_->padding +
           self->next_->Width();
  };
  node->_height = [self](const UINode&) {
    return std::max(self->previous_->Height(), self->label_->Height());
  };
  node->contentDidResize = [self](UINode&) { self->layout(); };
  std::weak_ptr<PagesNode> weak = self;
  next_->setOnRelease([weak] {
    if (auto p = weak.lock()) p->turn(true);
  });
  previous_->setOnRelease([weak] {
    if (auto p = weak.lock()) p->turn(false);
  });
}

void PagesNode::setNbPages(int n) {
  state_.setNbPages(n);
  layout();
}

void PagesNode::setPage(int n) {
  state_.setPage(n);
  layout();
}

// Reports a page only when the step succeeded, and lays out after the callback, so a page set
// inside it is shown too.
void PagesNode::turn(bool forward) {
  const std::optional<int> page = forward ? state_.next() : state_.previous();
  if (page) {
    if (auto cb = pageDidChange_) cb(*page);
  }
  layout();
}

void PagesNode::refreshArrow(ButtonNode& arrow, const char* text, bool enabled) {
  // An arrow disabled earlier is blank with a fixed size, so its text and natural size are
  // restored before measuring.
  arrow.setText(text);
  arrow.setWidth(std::nullopt);
  arrow.setHeight(std::nullopt);
  const Vec2 size = arrow.size();
  if (enabled) {
    arrow.enable();
    return;
  }
  // Blank, it keeps the size it has with its arrow (an empty label measures no height).
  arrow.setText("");
  arrow.setWidth(size.x);
  arrow.setHeight(size.y);
  arrow.disable();
}

void PagesNode::layout() {
  auto node = node_.lock();
  if (!node || node->isRemoved()) return;
  label_->setText(state_.label());
  // The arrows' changes must neither come back here nor reach a host.
  auto host = std::move(node->contentDidResize);
  // A moved-from std::function has an unspecified value, so the hook is emptied outright.
  node->contentDidResize = nullptr;
  refreshArrow(*previous_, pages::kPreviousArrow, state_.previousEnabled());
  refreshArrow(*next_, pages::kNextArrow, state_.nextEnabled());
  node->contentDidResize = std::move(host);

  const auto l =
      pages::layoutPager(previous_->size(), label_->size(), next_->size(), node->Height(), theme_->padding);
  previous_->setPos(l.previous);
  label_->setPos(l.label);
  next_->setPos(l.next);
}

}  // namespace oblar
