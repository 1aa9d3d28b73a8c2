#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/ui_fixture.hpp"

namespace oblar {
namespace {

using testing::UIFixture;

// Choices of five ordinary letters: each choice button is 28 points high.
std::vector<std::string> choices(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(fmt::format("ch{:03}", i));
  return out;
}

struct UIKitComboBoxTest : ::testing::Test {
  UIFixture fx;

  // A combo box whose top edge is 280 points up: room for ten choices below it.
  std::shared_ptr<ComboBoxNode> combo(int n, double x = 100) {
    auto box = fx.ui.createComboBox("abcde", choices(n));
    box->setPos(x, 280 - box->Height());
    return box;
  }
  // Opens the list and lets it settle.
  void open(const ComboBoxNode& box) {
    fx.tap(box.pos().x + 5, box.pos().y + 5);
    fx.world.step(0.3);
  }
};

TEST_F(UIKitComboBoxTest, WithoutChoicesThereIsNoComboBox) {
  EXPECT_EQ(fx.ui.createComboBox("abcde", std::nullopt), nullptr);
}

TEST_F(UIKitComboBoxTest, AListThatFitsShowsWholeWithoutArrows) {
  auto box = combo(3);
  open(*box);
  auto selector = fx.ui.openSelector();
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(box->selector(), selector);
  EXPECT_TRUE(box->disabled());
  EXPECT_EQ(selector->frame()->Height(), 84);
  EXPECT_EQ(selector->frame()->Width(), box->Width() + 12);
  EXPECT_EQ(selector->size(), Vec2(box->Width() + 18, 90));
  EXPECT_EQ(selector->container()->pos().y, 0);
  EXPECT_NEAR(selector->pos().x, 94, 1e-9);
  EXPECT_NEAR(selector->pos().y, 280 - 84 + 6, 1e-9);
  EXPECT_EQ(selector->pos().z, -10);
  // Choices stack from the top, as wide as the list.
  EXPECT_EQ(selector->choiceButtons()[0]->pos().y, 56);
  EXPECT_EQ(selector->choiceButtons()[2]->pos().y, 0);
  EXPECT_EQ(selector->choiceButtons()[1]->Width(), box->Width() + 12);
  fx.run(1);
  EXPECT_FALSE(selector->up()->isVisible());
  EXPECT_FALSE(selector->down()->isVisible());
}

TEST_F(UIKitComboBoxTest, HoldingDownScrollsUntilTheLastChoiceShows) {
  auto box = combo(31);
  open(*box);
  auto selector = fx.ui.openSelector();
  const auto& container = selector->container();
  EXPECT_EQ(selector->frame()->Height(), 280);
  EXPECT_EQ(container->pos().y, 280 - 31 * 28);
  EXPECT_TRUE(selector->down()->isVisible());
  EXPECT_FALSE(selector->down()->disabled());
  EXPECT_FALSE(selector->up()->isVisible());

  // The down arrow lies at the bottom of the list: the frame is at (97, 9) on the screen.
  EXPECT_TRUE(fx.down(110, 20));
  EXPECT_TRUE(selector->scrollingDown());
  fx.world.step(0.1);
  EXPECT_NEAR(container->pos().y, 280 - 868 + 40, 1e-9);
  fx.world.step(0.1);
  EXPECT_TRUE(selector->up()->isVisible());
  EXPECT_NEAR(container->pos().y, 280 - 868 + 80, 1e-9);
  fx.run(2, 0.1);
  EXPECT_EQ(container->pos().y, 0);
  EXPECT_FALSE(selector->scrollingDown());
  EXPECT_FALSE(selector->down()->isVisible());
  EXPECT_TRUE(selector->down()->disabled());
  EXPECT_TRUE(fx.up(110, 20));

  // And up again to the first choices.
  EXPECT_TRUE(fx.down(110, 9 + 280 - 10));
  EXPECT_TRUE(selector->scrollingUp());
  fx.run(2, 0.1);
  EXPECT_EQ(container->pos().y, 280 - 868);
  EXPECT_FALSE(selector->up()->isVisible());
  fx.up(110, 279);
}

TEST_F(UIKitComboBoxTest, PickingAChoiceRecordsItAndCloses) {
  auto box = combo(31);
  std::vector<int> picked;
  box->onSelect = [&](ComboBoxNode&, int row) { picked.push_back(row); };
  open(*box);
  // Choice 3 lies 196 to 224 points up the list.
  EXPECT_TRUE(fx.tap(110, 9 + 210));
  EXPECT_EQ(picked, std::vector<int>{3});
  EXPECT_EQ(box->selectedRow(), 3);
  EXPECT_EQ(fx.ui.openSelector(), nullptr);
  EXPECT_EQ(box->selector(), nullptr);
  EXPECT_FALSE(box->disabled());
  EXPECT_EQ(box->Text(), "abcde");
  fx.run(1);  // the list's tick is gone
}

TEST_F(UIKitComboBoxTest, OneListIsOpenPerInstance) {
  auto first = combo(3);
  auto second = combo(3, 600);
  open(*first);
  auto list = fx.ui.openSelector();
  open(*second);
  EXPECT_TRUE(list->isRemoved());
  EXPECT_FALSE(first->disabled());
  EXPECT_TRUE(second->disabled());
  EXPECT_EQ(second->selector(), fx.ui.openSelector());
}

TEST_F(UIKitComboBoxTest, TheListHangsBesideTheComboBoxAndGoesWithIt) {
  auto holder = fx.ui.createNode();
  auto box = combo(3);
  box->setParent(holder);
  open(*box);
  auto list = fx.ui.openSelector();
  EXPECT_EQ(list->object()->parent(), holder->object());
  EXPECT_EQ(holder->children().size(), 1u);
  holder->remove();
  EXPECT_TRUE(list->isRemoved());
  EXPECT_EQ(fx.ui.openSelector(), nullptr);
  fx.run(1);
}

}  // namespace
}  // namespace oblar
