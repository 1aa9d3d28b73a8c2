// What the dialog tests share: a UI world and where things are on the screen.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/ui_fixture.hpp"
#include "ui/modal.hpp"
#include "ui/modal_popup.hpp"
#include "ui/uitheme.hpp"

namespace oblar::testing {

// Where a node is on the screen: its position through its parents up to the UI root.
inline Vec2 onScreen(const UINode& node) {
  Vec2 p(node.pos().x, node.pos().y);
  for (auto n = node.parent(); n; n = n->parent()) p += Vec2(n->pos().x, n->pos().y);
  return p;
}

inline Vec2 posOf(const UINode& node) { return {node.pos().x, node.pos().y}; }

struct PopupTest : ::testing::Test {
  UIFixture fx;
  const Theme& theme = *fx.world.require<UITheme>().current;

  // Where the placement rule puts a window of this size.
  Vec2 centre(const Modal& w) const {
    return popup::centred(fx.world.screen().size(), {w.Width(), w.Height()});
  }
  // The first pass and the whole entrance.
  void settle() { fx.run(0.4); }
  // Taps a node a little inside its bottom-left corner.
  bool tap(const UINode& node) {
    const Vec2 p = onScreen(node);
    return fx.tap(p.x + 2, p.y + 2);
  }
};

inline void expectAt(const Modal& w, Vec2 p) {
  EXPECT_NEAR(w.node()->pos().x, p.x, 1e-9);
  EXPECT_NEAR(w.node()->pos().y, p.y, 1e-9);
}

}  // namespace oblar::testing
