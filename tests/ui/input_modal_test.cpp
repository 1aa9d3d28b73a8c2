/*
 * Drives the text prompt through a test world: it types into the input, presses buttons and
 * compares the resulting geometry. A window gets its positions in a layout pass, so the tests
 * settle or step the world before they read any. The last test interrupts the opening animation
 * with a second pass to show that the two can overlap.
 */
#include "ui/input_modal.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/popup_fixture.hpp"

namespace oblar {
namespace {

using popup::Role;
using testing::expectAt;
using testing::posOf;

struct InputModalTest : testing::PopupTest {
  InputModalModule& inputs = fx.world.require<InputModalModule>();
};

// The positive callback receives the text as it stands at the press, and the prompt closes
// afterwards. Closing this way must not run the negative callback.
TEST_F(InputModalTest, OkHandsOverTheTypedText) {
  auto w = inputs.create("Name?");
  std::vector<std::string> got;
  settle();
  EXPECT_EQ(w->input()->Text(), "");
  EXPECT_EQ(w->input()->placeholder()->Text(), "???");
  // Nothing typed: an empty text, then the prompt closes.
  w->setPositiveCallback("OK", [&got](const std::string& text) { got.push_back(text); });
  // This press calls the button's handler directly, while the one below goes through tap, whose
  // result is checked as well.
  w->button(Role::Positive)->release();
  EXPECT_EQ(got, (std::vector<std::string>{""}));
  EXPECT_TRUE(w->isClosed());

  auto typed = inputs.create("Name?");
  typed->setPositiveCallback("Go", [&got](const std::string& text) { got.push_back(text); });
  bool negative = false;
  typed->setNegativeCallback("Cancel", [&negative] { negative = true; });
  settle();
  typed->input()->focus();
  fx.type("a");
  fx.type("b");
  EXPECT_TRUE(tap(*typed->button(Role::Positive)));
  EXPECT_EQ(got.back(), "ab");
  EXPECT_FALSE(negative);
  EXPECT_TRUE(typed->isClosed());
}

// "Name?" measures 44 x 20 in the fixture; p = 6, paddingBig = 12.
TEST_F(InputModalTest, PromptOverTheInputOverTheButtons) {
  // The 106 width comes from the button row, since the text needs just 44 + 18 = 62. From the
  // bottom, the input starts at 6 + 34 + 12 = 52, whatever its own height.
  auto w = inputs.create("Name?");
  settle();
  const double inputH = w->input()->Height();
  const auto& node = w->contentNode();
  EXPECT_EQ(node->size(), Vec2(106, 20 + inputH + 18 + 34 + 12));
  EXPECT_EQ(w->input()->Width(), 106);
  EXPECT_EQ(posOf(*w->label()), Vec2(31, node->Height() - 26));
  EXPECT_EQ(posOf(*w->input()), Vec2(0, node->Height() - 26 - 6 - inputH));
  EXPECT_EQ(posOf(*w->button(Role::Positive)), Vec2(3, 6));
}

TEST_F(InputModalTest, ALaterPassLeavesTheEntranceRunning) {
  auto w = inputs.create("Name?");
  fx.world.step(0.02);
  const Vec2 target = centre(*w);
  // refresh puts the window on its target for the moment, but the entrance still owns the
  // position: the next frame moves it off again by more than a point, and it arrives within 0.3 s.
  w->refresh();
  expectAt(*w, target);
  fx.world.step(1.0 / 60);
  EXPECT_GT(std::abs(w->node()->pos().y - target.y), 1);
  fx.run(0.3);
  expectAt(*w, target);
}

}  // namespace
}  // namespace oblar
