/*
 * Builds a "..." label on a plain node and hands both to a modal content. The node's size lives in
 * closures, and when the content is asked for its size it clamps the node and centres the label
 * again.
 */
#include "ui/modal_loading_content.hpp"

#include <algorithm>

#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

ModalLoadingContentModule::ModalLoadingContentModule(World& world) : world_(world) {
  world.require<ModalModule>();
}

ModalContentPtr ModalLoadingContentModule::create() {
  auto content = world_.require<ModalModule>().createContent();
  content->title = "Loading";
  content->icon = "🔎";
  content->closeButton = false;

  UIKitInstance& ui = world_.require<UIKit>().sharedUI();
  auto node = ui.createNode();
  // The four size hooks share this one Vec2, which lives as long as any of them does.
  auto size = std::make_shared<Vec2>(kStartSize);
  node->_width = [size](const UINode&) { return size->x; };
  node->_height = [size](const UINode&) { return size->y; };
  node->_setWidth = [size](UINode&, std::optional<double> v) {
    if (v) size->x = *v;
  };
  node->_setHeight = [size](UINode&, std::optional<double> v) {
    if (v) size->y = *v;
  };
  auto label = ui.createText("...", world_.require<UITheme>().current->textColor);
  label->setParent(node);
  // Centres the label in the node.
  auto refresh = [label = std::weak_ptr<TextNode>(label)](UINode& n) {
    if (auto l = label.lock()) l->setPos((n.size() - l->size()) / 2);
  };
  node->parentDidResize = refresh;
  // Each side is the smaller of the offer and kMaxSize: an offer of 500 by 60 gives 300 by 60, and
  // the starting height of 300 is dropped.
  content->idealReducedContentSize = [refresh](UINode& n, double width,
                                               double height) -> std::optional<Vec2> {
    n.setSize(Vec2(std::min(width, kMaxSize.x), std::min(height, kMaxSize.y)));
    refresh(n);
    return n.size();
  };
  content->node = node;
  return content;
}

}  // namespace oblar
