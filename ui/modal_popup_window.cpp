/*
 * Supplies the callbacks by which a modal window sizes and places a popup. The content's callback
 * refreshes the node and answers its size, the maxSide callbacks give the limits, and the
 * placement centres the window from its current width and height. The callbacks keep references to
 * the world's Ease and ScreenInfo, which must outlive the window.
 */
#include "ui/modal_popup_window.hpp"

#include "core/ease.hpp"
#include "platform/screen.hpp"
#include "ui/modal_popup.hpp"
#include "ui/uitheme.hpp"

namespace oblar::popup {

Modal::PositionCallback placement(World& world, bool stopsEntrance) {
  Ease& ease = world.require<Ease>();
  ScreenInfo& screen = world.screen();
  return [&ease, &screen, stopsEntrance](Modal& window, bool bounce) {
    const auto& node = window.node();
    const auto object = node->object();
    if (!object) return;
    const Vec2 target = centred(screen.size(), {window.Width(), window.Height()});
    // updatedPosition is empty until the first placement; setting it below sends later calls to
    // the plain path unless they bounce.
    if (!window.updatedPosition || bounce) {
      ease.cancel(*object);
      node->setPos(target - Vec2(0, kEntranceDrop));
      window.updatedPosition = target;
      ease.outElastic(object, kEntranceTime)
          ->set("LocalPosition", Value(Vec3(target.x, target.y, node->pos().z)));
      return;
    }
    // A running ease would go on writing LocalPosition over the position set here.
    if (stopsEntrance) ease.cancel(*object);
    node->setPos(target);
  };
}

ModalContentPtr content(ModalModule& modal, const UINodePtr& node, std::function<void()> refresh) {
  auto c = modal.createContent();
  c->closeButton = false;
  c->idealReducedContentSize = [refresh = std::move(refresh)](UINode& n, double,
                                                              double) -> std::optional<Vec2> {
    if (refresh) refresh();
    return n.size();
  };
  c->node = node;
  return c;
}

namespace {

// One side of maxSize, read on every call.
Modal::SizeCallback maxSide(World& world, double Vec2::*side) {
  // Taken once, when the callback is made, whereas the screen size is read on each call.
  auto theme = world.require<UITheme>().current;
  ScreenInfo& screen = world.screen();
  return [&screen, theme, side] { return maxSize(screen.size(), theme->modalMargin).*side; };
}

}  // namespace

Modal::SizeCallback maxWidth(World& world) { return maxSide(world, &Vec2::x); }
Modal::SizeCallback maxHeight(World& world) { return maxSide(world, &Vec2::y); }

}  // namespace oblar::popup
