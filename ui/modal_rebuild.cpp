// The modal window's rebuild (the elements it generates for the active content and the shown
// groups) and its tab row.
#include <algorithm>

#include "ui/modal.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {

// Compares by node identity, so an element counts as still shown even if it moved to another
// group.
bool holds(const Modal::Shown& shown, const UINodePtr& e) {
  if (shown.node == e) return true;
  for (const auto* group :
       {&shown.topLeft, &shown.topCenter, &shown.bottomLeft, &shown.bottomCenter, &shown.bottomRight}) {
    if (std::find(group->begin(), group->end(), e) != group->end()) return true;
  }
  return false;
}

}  // namespace

// The order matters because the groups are filled by appending: back button, icon, then the
// content's own top-left elements, and the title before the other top-centre ones. New elements
// are attached before stale ones are dropped, so a node that stays shown is not detached here.
void Modal::rebuild(ModalContent& active) {
  const Shown previous = shown_;
  destroyGenerated();
  shown_ = {};
  if (contentStack().size() > 1) makeBackButton();
  if (active.icon) makeIconFrame(*active.icon);
  attach(active.topLeft(), topBar_, shown_.topLeft);
  if (active.title) {
    titleText_ = ui_->createText(*active.title, theme_->textColor);
    titleText_->setParent(topBar_);
    shown_.topCenter.push_back(titleText_);
  }
  attach(active.topCenter(), topBar_, shown_.topCenter);
  makeTabs(active);
  shown_.node = active.node;
  if (shown_.node && !shown_.node->isRemoved()) shown_.node->setParent(background_);
  attach(active.bottomLeft(), bottomBar_, shown_.bottomLeft);
  attach(active.bottomCenter(), bottomBar_, shown_.bottomCenter);
  attach(active.bottomRight(), bottomBar_, shown_.bottomRight);
  closeBtn_->toggle(active.closeButton);
  // Marks the request as served. refreshContent sets it again while parentDidResize does not, so a
  // mere resize keeps these elements.
  shouldRefreshContent = false;
  detachStale(previous);
}

// Unparents what the last rebuild showed and this one does not. An element already moved under
// some other parent is left there, since it no longer hangs in this window's bars or background.
void Modal::detachStale(const Shown& previous) {
  auto stale = [&](const UINodePtr& e) {
    if (!e || e->isRemoved() || holds(shown_, e)) return;
    const auto parent = e->parent();
    if (parent == topBar_ || parent == bottomBar_ || parent == background_) e->setParent(nullptr);
  };
  for (const auto* group : {&previous.topLeft, &previous.topCenter, &previous.bottomLeft,
                            &previous.bottomCenter, &previous.bottomRight}) {
    for (const auto& e : *group) stale(e);
  }
  stale(previous.node);
}

// Null and removed entries are skipped, so the group gains just the elements that were given a
// parent, in order, after anything already in it.
void Modal::attach(const std::vector<UINodePtr>& elements, const UINodePtr& parent,
                   std::vector<UINodePtr>& group) {
  for (const auto& e : elements) {
    if (!e || e->isRemoved()) continue;
    e->setParent(parent);
    group.push_back(e);
  }
}

void Modal::destroyGenerated() {
  modal::removeNode(backButton_);
  modal::removeNode(iconFrame_);
  modal::removeNode(titleText_);
  backButton_.reset();
  iconFrame_.reset();
  titleText_.reset();
  // One of a tab's two texts is kept outside the frame, without a parent, so both are removed by
  // themselves and not left to the frame's removal.
  for (const auto& t : tabs_) {
    modal::removeNode(t.frame);
    modal::removeNode(t.text);
    modal::removeNode(t.shortText);
  }
  tabs_.clear();
  tabsOwner_.reset();
}

void Modal::makeBackButton() {
  backButton_ = ui_->createButton("⬅️");
  backButton_->setColor(theme_->colorNegative);
  backButton_->setParent(topBar_);
  // The window owns the button, so a strong pointer in the handler would form a cycle.
  std::weak_ptr<Modal> weak = weak_from_this();
  backButton_->setOnRelease([weak] {
    if (auto w = weak.lock()) w->pop();
  });
  shown_.topLeft.push_back(backButton_);
}

void Modal::makeIconFrame(const std::string& icon) {
  iconFrame_ = ui_->createFrame();
  auto text = ui_->createText(icon, RgbaColor(255, 255, 255, 254));
  text->setParent(iconFrame_);
  // The inset counts on both sides: if it were 5, an icon text of 20 by 24 would make a frame of
  // 30 by 34.
  const double inset = UIKitInstance::kButtonPadding + UIKitInstance::kButtonBorder;
  text->setPos(inset, inset);
  // The frame follows its text: a text write tells the text, a font change tells the frame.
  std::weak_ptr<TextNode> weakText = text;
  iconFrame_->contentDidResize = [weakText, inset](UINode& frame) {
    if (auto t = weakText.lock(); t && !t->isRemoved()) frame.setSize(t->size() + Vec2(2 * inset, 2 * inset));
  };
  std::weak_ptr<FrameNode> frame = iconFrame_;
  text->contentDidResize = [frame](UINode&) {
    if (auto f = frame.lock(); f && !f->isRemoved()) f->contentDidResize(*f);
  };
  // Called by hand once, so that the frame has its size before it joins the bar.
  iconFrame_->contentDidResize(*iconFrame_);
  iconFrame_->setParent(topBar_);
  shown_.topLeft.push_back(iconFrame_);
}

// Builds one frame per entry of active.tabs, in the same order, so the index captured by the
// handlers fits both lists. The frame's red and its position are placeholders that applyTabRow
// overwrites.
void Modal::makeTabs(ModalContent& active) {
  tabsOwner_ = active.weak_from_this();
  std::optional<std::size_t> selected;
  std::weak_ptr<Modal> weak = weak_from_this();
  for (std::size_t i = 0; i < active.tabs.size(); ++i) {
    const ModalTab& entry = active.tabs[i];
    ModalTabFrame t;
    t.frame = ui_->createFrame(RgbaColor(255, 0, 0, 255));
    t.frame->setParent(topBar_);
    t.frame->setPos(0, 0);
    t.text = ui_->createText(entry.label, theme_->textColor);
    t.text->setParent(t.frame);
    t.shortText = ui_->createText(entry.shortLabel.value_or("."), theme_->textColor);
    t.shortText->setParent(nullptr);
    t.action = entry.action;
    t.frame->setOnPress([weak, i] {
      if (auto w = weak.lock()) w->pressTab(i);
    });
    t.frame->setOnCancel([weak, i] {
      if (auto w = weak.lock()) w->cancelTab(i);
    });
    t.frame->setOnRelease([weak, i] {
      if (auto w = weak.lock()) w->releaseTab(i);
    });
    // The first entry flagged as selected wins: flags false, true, true select tab 1, and no flag
    // at all selects tab 0.
    if (!selected && entry.selected) selected = i;
    tabs_.push_back(std::move(t));
  }
  if (!tabs_.empty()) tabs_[selected.value_or(0)].selected = true;
}

std::vector<modal::TabMeasure> Modal::tabMeasures() const {
  std::vector<modal::TabMeasure> measures;
  for (const auto& t : tabs_) measures.push_back({t.text->size(), t.shortText->size()});
  return measures;
}

void Modal::applyTabRow(const std::vector<modal::TabPlacement>& row) {
  for (std::size_t i = 0; i < row.size() && i < tabs_.size(); ++i) {
    const auto& t = tabs_[i];
    const auto& r = row[i];
    t.frame->setColor(r.selected ? theme_->modalTabColorSelected : theme_->modalTabColorIdle);
    t.frame->setSize(r.size);
    t.frame->setPos(r.pos);
    // The text that is not shown loses its parent, so the frame holds either the label or the
    // short text.
    const auto& shownText = r.showsLabel ? t.text : t.shortText;
    (r.showsLabel ? t.shortText : t.text)->setParent(nullptr);
    shownText->setParent(t.frame);
    shownText->setPos(r.textPos);
  }
}

// The selected tab keeps its colour, since releasing it does nothing.
void Modal::pressTab(std::size_t index) {
  if (index < tabs_.size() && !tabs_[index].selected)
    tabs_[index].frame->setColor(theme_->modalTabColorPressed);
}

void Modal::cancelTab(std::size_t index) {
  if (index < tabs_.size() && !tabs_[index].selected) tabs_[index].frame->setColor(theme_->modalTabColorIdle);
}

void Modal::releaseTab(std::size_t index) {
  if (isClosed() || index >= tabs_.size() || tabs_[index].selected) return;
  for (std::size_t i = 0; i < tabs_.size(); ++i) tabs_[i].selected = i == index;
  // Written back to the content because makeTabs reads these flags at the next rebuild and would
  // otherwise return to the old tab.
  if (auto owner = tabsOwner_.lock()) {
    for (std::size_t i = 0; i < owner->tabs.size(); ++i) owner->tabs[i].selected = i == index;
  }
  applyTabRow(modal::layoutTabRow(Width(), tabMeasures(), index, theme_->padding, theme_->modalTabSpace));
  // Both are copied before the call: the action may push a content or refresh the window, and the
  // rebuild then clears tabs_.
  auto action = tabs_[index].action;
  auto frame = tabs_[index].frame;
  if (action) action(*frame);
}

}  // namespace oblar
