// A modal content: one page shown in a modal window (a central node, a title, an icon,
// tabs and the elements of five bar slots), with its lifecycle callbacks.
//
// Generic over the node kind and the window kind, so the page logic does not depend on what
// draws it. A content owns its node and its bar elements: replacing a slot destroys the old
// elements that the new list does not hold again, and cleanup destroys everything.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/script.hpp"
#include "platform/values.hpp"

namespace oblar {

namespace modal {

// Replaces a slot's list: the old elements that the new list does not hold again are
// removed, and every new element's size changes go to `onResize`. Null entries are kept
// but never touched.
template <class Node>
void replaceSlot(std::vector<std::shared_ptr<Node>>& slot, std::vector<std::shared_ptr<Node>> next,
                 const std::function<void()>& onResize) {
  for (const auto& old : slot) {
    if (!old || old->isRemoved()) continue;
    if (std::find(next.begin(), next.end(), old) == next.end()) old->remove();
  }
  for (const auto& e : next) {
    if (e) e->contentDidResize = [onResize](Node&) { onResize(); };
  }
  slot = std::move(next);
}

template <class Node>
void removeNode(const std::shared_ptr<Node>& node) {
  if (node && !node->isRemoved()) node->remove();
}

}  // namespace modal

// An entry of a content's tab row.
template <class Node>
struct BasicModalTab {
  // Shown when there is room.
  std::string label;
  // Shown when the row is short of room; "." when absent.
  std::optional<std::string> shortLabel;
  // Run with the tab's frame when the tab becomes selected by a release.
  std::function<void(Node&)> action;
  // The first selected entry is selected when the row is built; the window writes it back.
  bool selected = false;
};

template <class Node, class Window>
class BasicModalContent : public std::enable_shared_from_this<BasicModalContent<Node, Window>> {
 public:
  using NodePtr = std::shared_ptr<Node>;
  using Elements = std::vector<NodePtr>;
  using Tab = BasicModalTab<Node>;
  using Callback = std::function<void(BasicModalContent&)>;
  using IdealSize = std::function<std::optional<Vec2>(Node& node, double width, double height)>;

  BasicModalContent() = default;
  BasicModalContent(const BasicModalContent&) = delete;
  BasicModalContent& operator=(const BasicModalContent&) = delete;
  ~BasicModalContent() { cleanup(); }

  // The window refuses a content whose flag is cleared.
  bool isModalContent = true;
  std::optional<std::string> icon;
  std::optional<std::string> title;
  // While this content is on top, the window shows its close button.
  bool closeButton = true;
  std::vector<Tab> tabs;
  NodePtr node;
  // Asked on every layout pass with the node and the content size about to be applied.
  IdealSize idealReducedContentSize;
  Callback didBecomeActive;
  Callback willResignActive;

  // The bar slots. A write destroys the old elements not in the new list and, when this
  // content is on top, lays its window out again.
  const Elements& topLeft() const { return topLeft_; }
  const Elements& topCenter() const { return topCenter_; }
  const Elements& bottomLeft() const { return bottomLeft_; }
  const Elements& bottomCenter() const { return bottomCenter_; }
  const Elements& bottomRight() const { return bottomRight_; }
  void setTopLeft(Elements list) { writeSlot(topLeft_, std::move(list)); }
  void setTopCenter(Elements list) { writeSlot(topCenter_, std::move(list)); }
  void setBottomLeft(Elements list) { writeSlot(bottomLeft_, std::move(list)); }
  void setBottomCenter(Elements list) { writeSlot(bottomCenter_, std::move(list)); }
  void setBottomRight(Elements list) { writeSlot(bottomRight_, std::move(list)); }

  // The window when this content is the top of its stack, otherwise null.
  std::shared_ptr<Window> getModalIfContentIsActive() const {
    auto w = modal_.lock();
    return w && w->isActive(*this) ? w : nullptr;
  }
  // The window's push, pop and refresh; nothing unless this content is on top.
  void push(const std::shared_ptr<BasicModalContent>& content) {
    if (auto w = getModalIfContentIsActive()) w->push(content);
  }
  void pop() {
    if (auto w = getModalIfContentIsActive()) w->pop();
  }
  void refreshModal() {
    if (auto w = getModalIfContentIsActive()) w->refresh();
  }
  // Replaces this content by `content` in its window, without adding a back step.
  void pushAndRemoveSelf(const std::shared_ptr<BasicModalContent>& content) {
    auto w = modal_.lock();
    if (!w) throw ScriptError("pushAndRemoveSelf: can't get modal");
    w->pushAndRemoveSelf(*this, content);
  }

  // Forgets the window and destroys the node and the bar elements.
  void cleanup() {
    modal_.reset();
    // Emptying a slot removes its elements.
    for (auto* slot : {&topLeft_, &topCenter_, &bottomLeft_, &bottomCenter_, &bottomRight_})
      writeSlot(*slot, {});
    modal::removeNode(node);
    node.reset();
    title.reset();
    icon.reset();
    idealReducedContentSize = nullptr;
    tabs.clear();
  }

 private:
  friend Window;

  void writeSlot(Elements& slot, Elements list) {
    auto self = this->weak_from_this();
    modal::replaceSlot(slot, std::move(list), [self] {
      auto content = self.lock();
      if (!content) return;
      if (auto w = content->getModalIfContentIsActive()) w->refreshContent(true);
    });
    if (auto w = getModalIfContentIsActive()) w->refreshContent();
  }

  std::weak_ptr<Window> modal_;
  Elements topLeft_, topCenter_, bottomLeft_, bottomCenter_, bottomRight_;
};

}  // namespace oblar
