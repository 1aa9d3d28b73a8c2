/*
 * Draws a modal window: builds its nodes, measures the active content's parts, and writes the
 * computed layout back to them. A window is started once, which adds it to a shared list of open
 * windows, hooks the node's callbacks and opens the first content. Each later layout pass rebuilds
 * if asked, measures, applies, and ends by calling the owner's position callback. Removing the
 * window's node takes the window off the list, which can be the last thing keeping it alive, so
 * code that runs callbacks holds its own reference.
 */
#include "ui/modal.hpp"

#include <algorithm>

#include "platform/script.hpp"
#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {

// Takes a node out of the tree without destroying it, so its content can be shown again later.
void detachNode(const UINodePtr& node) {
  if (node && !node->isRemoved()) node->setParent(nullptr);
}

std::vector<Vec2> sizesOf(const std::vector<UINodePtr>& group) {
  std::vector<Vec2> sizes;
  for (const auto& e : group) sizes.push_back(e->size());
  return sizes;
}

void placeAll(const std::vector<UINodePtr>& group, const std::vector<Vec2>& positions) {
  for (std::size_t i = 0; i < group.size() && i < positions.size(); ++i) group[i]->setPos(positions[i]);
}

// Calls a copy, so a callback that replaces itself on the window doesn't destroy the function
// being run. An unset callback counts as 0, which leaves the bars and paddings to decide the size.
double ask(const Modal::SizeCallback& callback) {
  auto fn = callback;
  return fn ? fn() : 0;
}

}  // namespace

Modal::Modal(Key, World& world, UIKitInstance& ui)
    : BasicModal(world.timers()),
      world_(world),
      ui_(ui.shared_from_this()),
      theme_(world.require<UITheme>().current) {}

// By now weak pointers to this window no longer lock, so the node's onRemove handler does nothing
// here.
Modal::~Modal() {
  if (node_ && !node_->isRemoved()) node_->remove();
}

// Kept apart from the constructor because shared_from_this and weak_from_this work only once a
// shared_ptr owns the window.
void Modal::start(const ModalContentPtr& content, SizeCallback maxW, SizeCallback maxH,
                  PositionCallback position, std::weak_ptr<modal::OpenWindows> registry) {
  maxWidth = std::move(maxW);
  maxHeight = std::move(maxH);
  position_ = std::move(position);
  registry_ = std::move(registry);
  if (auto open = registry_.lock()) open->windows.push_back(shared_from_this());

  node_ = ui_->createNode();
  // Has to come before the border is captured below, otherwise the size functions would hold an
  // empty pointer and report 0.
  makeParts();
  // The window owns the node, so handlers that captured it strongly would form a cycle and it
  // would never be destroyed.
  std::weak_ptr<Modal> weak = weak_from_this();
  std::weak_ptr<FrameNode> border = border_;
  node_->_width = [border](const UINode&) {
    auto b = border.lock();
    return b ? b->Width() : 0.0;
  };
  node_->_height = [border](const UINode&) {
    auto b = border.lock();
    return b ? b->Height() : 0.0;
  };
  node_->parentDidResize = [weak](UINode&) {
    if (auto w = weak.lock()) w->parentDidResize();
  };
  node_->onRemove = [weak](UINode&) {
    if (auto w = weak.lock()) w->release();
  };

  // Nothing of the content shows before the first pass.
  for (const auto* slot : {&content->topLeft(), &content->topCenter(), &content->bottomLeft(),
                           &content->bottomCenter(), &content->bottomRight()}) {
    for (const auto& e : *slot) detachNode(e);
  }
  detachNode(content->node);

  open(content);
  // Parked far down until the first completed pass lets the position callback place it.
  node_->setPos(node_->pos().x, -10000);
}

void Modal::makeParts() {
  const Theme& t = *theme_;
  border_ = ui_->createFrame(RgbaColor(120, 120, 120, 0));
  border_->setParent(node_);
  shadow_ = ui_->createFrame(RgbaColor(0, 0, 0, 20));
  shadow_->setParent(node_);
  // Set once here: layout passes change the shadow's size but not its place, and the same goes for
  // the background.
  shadow_->setPos(t.padding, -t.padding);
  background_ = ui_->createFrame(RgbaColor(0, 0, 0, 0.8));
  background_->setParent(node_);
  background_->setPos(t.modalBorder, t.modalBorder);
  topBar_ = ui_->createFrame(t.modalTopBarColor);
  topBar_->setParent(background_);
  bottomBar_ = ui_->createFrame(t.modalBottomBarColor);
  bottomBar_->setParent(background_);
  closeBtn_ = ui_->createButton("❌");
  closeBtn_->setParent(topBar_);
  std::weak_ptr<Modal> weak = weak_from_this();
  closeBtn_->setOnRelease([weak] {
    if (auto w = weak.lock()) w->close();
  });
}

void Modal::close() {
  // Removing the node leads to release(), which may drop the last other reference while the base
  // close is still running.
  auto self = shared_from_this();
  BasicModal::close();
}

// Clearing registry_ first makes a second call do nothing. The caller must hold the window, since
// the erase may drop the list's last reference; the onRemove handler does so through its locked
// pointer.
void Modal::release() {
  auto open = registry_.lock();
  registry_.reset();
  if (open) std::erase_if(open->windows, [this](const std::shared_ptr<Modal>& w) { return w.get() == this; });
}

void Modal::callPosition(bool forceBounce) {
  if (isClosed()) return;
  auto fn = position_;
  if (fn) fn(*this, forceBounce);
}

// Leaves shown_ and tabs_ filled: the nodes only lose their parent.
void Modal::detachShown() {
  for (const auto* group :
       {&shown_.topLeft, &shown_.topCenter, &shown_.bottomLeft, &shown_.bottomCenter, &shown_.bottomRight}) {
    for (const auto& e : *group) detachNode(e);
  }
  for (const auto& t : tabs_) detachNode(t.frame);
  detachNode(shown_.node);
}

void Modal::windowDidClose() {
  auto fn = didClose;
  if (fn) fn(*this);
}

void Modal::removeWindow() {
  destroyGenerated();
  shown_ = {};
  if (node_) node_->remove();
}

// One full pass: rebuild if requested, measure, lay out, apply, notify the content, then let the
// owner place the window.
void Modal::layoutPass() {
  if (!node_ || node_->isRemoved() || contentStack().empty()) return;
  // A request made by the pass itself (a callback it runs) goes to a pass of its own.
  if (laying_) return scheduleRefresh();
  // Both the window and the active content are held for the whole pass, because callbacks run by
  // it may close the one or pop the other.
  auto self = shared_from_this();
  const ModalContentPtr active = contentStack().back();
  laying_ = true;
  if (shouldRefreshContent) rebuild(*active);
  const UINodePtr shownNode = shown_.node;
  if (shownNode && !shownNode->isRemoved()) {
    modal::Layout layout = modal::layoutWindow(measure(*active, shownNode));
    // True on the first pass, when any value of the layout differs, or when another node is shown.
    // A new content of exactly the same size is therefore still told.
    const bool changed = !applied_ || !(*applied_ == layout) || appliedNode_.lock() != shownNode;
    apply(layout);
    applied_ = std::move(layout);
    appliedNode_ = shownNode;
    // The content hears of a new size only: a request from its callback then settles.
    if (auto fn = shownNode->parentDidResize; fn && changed) fn(*shownNode);
  }
  // Cleared before the position callback, so that a pass started from there is not taken for a
  // nested one.
  laying_ = false;
  // Checked again because the content's resize callback may have removed its node.
  if (shownNode && !shownNode->isRemoved()) callPosition(false);
}

// Lists sizes in the order of the shown groups; apply() pairs the resulting positions with the
// elements by index, so the groups must not be reordered in between.
modal::LayoutInput Modal::measure(ModalContent& active, const UINodePtr& shownNode) const {
  modal::LayoutInput in;
  in.metrics = modal::LayoutMetrics::of(*theme_);
  in.maxWidth = ask(maxWidth);
  in.maxHeight = ask(maxHeight);
  in.closeButton = closeBtn_->size();
  in.closeButtonShown = closeBtn_->isVisible();
  in.topLeft = sizesOf(shown_.topLeft);
  in.topCenter = sizesOf(shown_.topCenter);
  in.bottomLeft = sizesOf(shown_.bottomLeft);
  in.bottomCenter = sizesOf(shown_.bottomCenter);
  in.bottomRight = sizesOf(shown_.bottomRight);
  in.tabs = tabMeasures();
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    // With several selected the last one wins; with none the index stays 0, so the first tab is
    // laid out as selected.
    if (tabs_[i].selected) in.selectedTab = i;
  }
  if (auto ideal = active.idealReducedContentSize) {
    // Held weakly, so the function doesn't prolong the node's life; once the node is gone it gives
    // no answer and the size stays as computed.
    std::weak_ptr<UINode> node = shownNode;
    in.idealReducedContentSize = [ideal, node](Vec2 size) -> std::optional<Vec2> {
      auto n = node.lock();
      if (!n) return std::nullopt;
      return ideal(*n, size.x, size.y);
    };
  }
  return in;
}

void Modal::apply(const modal::Layout& l) {
  border_->setSize(l.border);
  shadow_->setSize(l.shadow);
  background_->setSize(l.background);
  shown_.node->setSize(l.content);
  shown_.node->setPos(l.contentPos);
  bottomBar_->setHeight(l.bottomBarHeight);
  // Without a width the bar has height 0, and its width and elements are left as they were.
  if (l.bottomBarWidth) {
    bottomBar_->setWidth(*l.bottomBarWidth);
    placeAll(shown_.bottomLeft, l.bottomLeft);
    placeAll(shown_.bottomCenter, l.bottomCenter);
    placeAll(shown_.bottomRight, l.bottomRight);
  }
  topBar_->setSize(Vec2(l.topBarWidth, l.topBarHeight));
  topBar_->setPos(0, l.topBarY);
  closeBtn_->setPos(l.closeButtonPos);
  placeAll(shown_.topLeft, l.topLeft);
  placeAll(shown_.topCenter, l.topCenter);
  applyTabRow(l.tabs);
}

// --- the module ---

ModalModule::ModalModule(World& world) : world_(world), open_(std::make_shared<modal::OpenWindows>()) {
  world.require<UITheme>();
  world.require<UIKit>();
}

ModalModule::~ModalModule() {
  // The windows still open go with the world.
  auto windows = std::move(open_->windows);
  open_->windows.clear();
  windows.clear();
}

ModalContentPtr ModalModule::createContent() const { return std::make_shared<ModalContent>(); }

// Runs before the window is constructed, so a refused argument leaves nothing in the open list.
// The null check on content must stay first, as the next test dereferences it.
void ModalModule::check(const ModalContentPtr& content, const Modal::SizeCallback& maxWidth,
                        const Modal::SizeCallback& maxHeight, const Modal::PositionCallback& position) {
  if (!content) throw ScriptError("modal needs content to display");
  if (!content->isModalContent) throw ScriptError("modal content should be of modalContent type");
  if (!maxHeight) throw ScriptError("modal needs a maxHeight function");
  if (!maxWidth) throw ScriptError("modal need a maxWidth function");
  if (!position) throw ScriptError("modal needs a position function");
}

UIKitInstance& ModalModule::sharedUI() const { return world_.require<UIKit>().sharedUI(); }

}  // namespace oblar
