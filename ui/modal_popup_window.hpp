// The popups' window: a modal window whose one content is a dialog node, without close
// button, title, icon, tabs or bars, fitted to the node and centred on the screen, entering
// from below with an elastic ease.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/world.hpp"
#include "ui/modal.hpp"

namespace oblar {

class PopupWindow : public Modal {
 public:
  PopupWindow(Key key, World& world, UIKitInstance& ui) : Modal(key, world, ui) {}

  // Replays the entrance.
  void bounce() { callPosition(true); }
};

namespace popup {

// The placement rule. The first placement and a bounce start the entrance; later ones put the
// window at the centre, stopping a running entrance first when `stopsEntrance`.
Modal::PositionCallback placement(World& world, bool stopsEntrance);

// A popup content around `node`: it answers the node's own size after `refresh` (which sizes
// the node and places its children), so the window fits itself to the node.
ModalContentPtr content(ModalModule& modal, const UINodePtr& node, std::function<void()> refresh);

// The largest a popup may be, read from the screen on every pass.
Modal::SizeCallback maxWidth(World& world);
Modal::SizeCallback maxHeight(World& world);

// A popup window of kind W around `node`, on `ui`; `args` go to W's constructor.
template <class W, class... A>
std::shared_ptr<W> open(World& world, UIKitInstance& ui, const UINodePtr& node, std::function<void()> refresh,
                        bool stopsEntrance, A&&... args) {
  auto& modal = world.require<ModalModule>();
  return modal.create<W>(content(modal, node, std::move(refresh)), maxWidth(world), maxHeight(world),
                         placement(world, stopsEntrance), &ui, std::forward<A>(args)...);
}

}  // namespace popup
}  // namespace oblar
