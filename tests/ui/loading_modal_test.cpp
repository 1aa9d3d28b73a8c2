/*
 * Exercises the loading window in a test world, and then the loading content placed inside an
 * ordinary modal. The first group checks where the message and cubes land, how a text change
 * interrupts the entrance, and how the cubes scale over time. The final test varies the space
 * offered to the content to show where its size limit takes over.
 */
#include "ui/loading_modal.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/popup_fixture.hpp"
#include "ui/modal_loading_content.hpp"

namespace oblar {
namespace {

using testing::expectAt;
using testing::posOf;

struct LoadingModalTest : testing::PopupTest {
  LoadingModalModule& loading = fx.world.require<LoadingModalModule>();
};

// "..." measures 12 x 20 in the fixture; a cube is 5 points wide.
TEST_F(LoadingModalTest, MessageOverThreeCubes) {
  // The message is narrower than the 200 minimum, so it is centred at (200 - 12) / 2 = 94. The
  // window is 12 wider than its content node, 6 on each side.
  auto w = loading.create("...");
  settle();
  EXPECT_FALSE(w->closeButton()->isVisible());
  EXPECT_EQ(w->contentNode()->size(), Vec2(200, 20 + 20 + 18));
  EXPECT_EQ(w->Width(), 200 + 12);
  EXPECT_EQ(posOf(*w->label()), Vec2(94, 58 - 6 - 20));
  const double xs[] = {81.5, 97.5, 113.5};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(w->cubes()[i]->parent(), w->contentNode());
    EXPECT_EQ(posOf(*w->cubes()[i]), Vec2(xs[i], 13.5));
    EXPECT_NEAR(w->cubes()[i]->object()->position().z, 20, 1e-9);
  }
  expectAt(*w, centre(*w));
}

TEST_F(LoadingModalTest, SetTextDuringTheEntranceCentresAtOnce) {
  auto w = loading.create("...");
  fx.world.step(0.02);
  // Guards the test itself: if the window had already arrived, the centring checks below would
  // prove nothing.
  ASSERT_LT(w->node()->pos().y, centre(*w).y);
  w->setText("Checking the version of the app");
  EXPECT_EQ(w->label()->Text(), "Checking the version of the app");
  EXPECT_GT(w->contentNode()->Width(), 200);
  EXPECT_EQ(w->Width(), w->contentNode()->Width() + 12);
  expectAt(*w, centre(*w));
  // One more frame shows that setText ended the entrance; a plain refresh of a prompt lets the
  // animation go on instead.
  fx.world.step(1.0 / 60);
  expectAt(*w, centre(*w));
}

TEST_F(LoadingModalTest, CubesPulseHalfARadianApart) {
  auto w = loading.create("...");
  // The cubes tick from the first pass on, when the window shows them.
  fx.world.step(0.02);
  // The elapsed time includes the first 0.02 s step, so t is 0.37. The first cube then has the
  // phase 1.5 + 2.22 = 3.72 and a scale of about 0.73. The scale stays between 0.5 and 1.5, equal
  // on all three axes.
  for (int i = 0; i < 7; ++i) fx.world.step(0.05);
  const double t = 0.02 + 7 * 0.05;
  const double starts[] = {1.5, 1.0, 0.5};
  for (std::size_t i = 0; i < 3; ++i) {
    const Vec3 s = w->cubes()[i]->shape()->localScale();
    const double expected = 1 + 0.5 * std::sin(starts[i] + 6 * t);
    EXPECT_NEAR(s.x, expected, 1e-9);
    EXPECT_EQ(s.x, s.y);
    EXPECT_EQ(s.x, s.z);
  }
}

TEST(ModalLoadingContent, CapsItsSizeAt300By100) {
  testing::UIFixture fx;
  auto& modal = fx.world.require<ModalModule>();
  auto content = fx.world.require<ModalLoadingContentModule>().create();
  EXPECT_EQ(content->title, "Loading");
  EXPECT_EQ(content->icon, "🔎");
  EXPECT_FALSE(content->closeButton);
  EXPECT_EQ(content->node->size(), Vec2(300, 300));
  // The top bar is 40 high (the icon frame, no close button); p = 6, b = 0.
  Vec2 offer{800, 600};
  // The two size callbacks return window limits, so they add back what the layout takes off: 12
  // for the paddings and 40 for the top bar. The content is thus offered exactly `offer`, which is
  // captured by reference so that the later assignment counts on refresh.
  auto w = modal.create(
      content, [&] { return offer.x + 12; }, [&] { return offer.y + 12 + 40; }, [](Modal&, bool) {});
  fx.world.step(0.02);
  ASSERT_EQ(w->topBar()->Height(), 40);
  EXPECT_EQ(content->node->size(), Vec2(300, 100));
  EXPECT_EQ(w->Width(), 312);
  const auto& label = content->node->children().front();
  EXPECT_EQ(label->Text(), "...");
  EXPECT_EQ(posOf(*label), Vec2(144, 40));
  offer = {200, 80};
  // An offer below the cap on both sides is taken as it is.
  w->refresh();
  EXPECT_EQ(content->node->size(), Vec2(200, 80));
}

}  // namespace
}  // namespace oblar
