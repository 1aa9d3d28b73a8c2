/*
 * Drives alerts through a real UI world: each test creates one, lets the layout settle, then taps
 * or releases buttons, or calls setters, and checks geometry, callbacks and closing. The fixture's
 * closed counter is fed by didClose, so it reveals a missing or repeated close. Positions are
 * exact sums of the theme's paddings and measured sizes, and hold once the entrance animation is
 * over or has been stopped.
 */
#include "ui/alert.hpp"

#include <gtest/gtest.h>

#include "core/ease.hpp"
#include "tests/ui/popup_fixture.hpp"

namespace oblar {
namespace {

using popup::Role;
using testing::expectAt;
using testing::posOf;

struct AlertTest : testing::PopupTest {
  // Initialised from fx, which the base class has already built by then.
  AlertModule& alerts = fx.world.require<AlertModule>();
  int closed = 0;

  std::shared_ptr<AlertInstance> create(const std::string& text) {
    auto a = alerts.create(text);
    a->didClose = [this](Modal&) { ++closed; };
    return a;
  }
};

// In the fixture "Done!" measures 36 x 20, a button 34 high; p = 6, paddingBig = 12.
TEST_F(AlertTest, OneOkButtonUnderTheMessage) {
  auto a = create("Done!");
  // Before its first layout pass the alert is parked far below the screen, so it does not flash at
  // a wrong place.
  EXPECT_EQ(a->node()->pos().y, -10000);
  auto ok = a->button(Role::Positive);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(a->button(Role::Negative) || a->button(Role::Neutral));
  EXPECT_EQ(ok->Text(), "OK");
  EXPECT_EQ(ok->Width(), 100);
  EXPECT_EQ(ok->colors().background, RgbaColor(161, 217, 0));
  EXPECT_EQ(ok->colors().text, RgbaColor(45, 57, 17));
  EXPECT_EQ(a->contentNode()->Color(), RgbaColor(0, 0, 0, 255));
  EXPECT_EQ(a->message()->Color(), RgbaColor::white());

  settle();
  EXPECT_FALSE(a->closeButton()->isVisible());
  // The 100-wide button outgrows the 36-wide message, so the width is 100 + 6. The height stacks
  // the message, a gap of 12, the button and 12 more, which gives 78.
  EXPECT_EQ(a->contentNode()->size(), Vec2(106, 20 + 12 + 34 + 12));
  EXPECT_EQ(a->Width(), 106 + 12);
  EXPECT_EQ(a->Height(), 78 + 12);
  // Centred across: (106 - 36) / 2 = 35. It hangs p below the content's top edge, at y = 52.
  EXPECT_EQ(posOf(*a->message()), Vec2(35, 78 - 6 - 20));
  EXPECT_EQ(posOf(*ok), Vec2(3, 6));
  expectAt(*a, centre(*a));

  EXPECT_TRUE(tap(*ok));
  EXPECT_TRUE(a->isClosed());
  EXPECT_EQ(closed, 1);
}

TEST_F(AlertTest, ButtonRowsAndLabels) {
  auto a = create("Done!");
  std::string ran;
  a->setNeutralCallback("Later", [&ran] { ran += "neutral "; });
  a->setNegativeCallback("No", [&ran] { ran += "negative "; });
  // Set twice: one button, relabelled, running the later callback.
  a->setNegativeCallback("Nope", [&ran] { ran += "negative again "; });
  settle();
  auto neutral = a->button(Role::Neutral), negative = a->button(Role::Negative),
       positive = a->button(Role::Positive);
  ASSERT_TRUE(neutral && negative && positive);
  EXPECT_EQ(negative->Text(), "Nope");
  // The message and three buttons; a second negative button would make five.
  EXPECT_EQ(a->contentNode()->children().size(), 4u);
  EXPECT_EQ(negative->colors().background, RgbaColor(227, 52, 55));
  EXPECT_EQ(negative->colors().text, RgbaColor::white());
  EXPECT_EQ(neutral->colors().background, theme.buttonColor);
  // Wider than the message: B + p, with p / 2 left of the first button and right of the last.
  EXPECT_EQ(a->contentNode()->Width(), 300 + 12 + 6);
  EXPECT_EQ(posOf(*neutral), Vec2(3, 6));
  // Each button starts 100 + 6 after the one before: 3, 109, 215.
  EXPECT_EQ(posOf(*negative), Vec2(109, 6));
  EXPECT_EQ(posOf(*positive), Vec2(215, 6));
  EXPECT_TRUE(tap(*negative));
  EXPECT_EQ(ran, "negative again ");
  EXPECT_EQ(closed, 1);
}

TEST_F(AlertTest, WithoutButtonsItStaysUntilItsOwnerCloses) {
  auto a = create("Done!");
  // A null callback takes away the OK button that create() made, whatever the text.
  a->setPositiveCallback("OK", nullptr);
  settle();
  EXPECT_FALSE(a->button(Role::Positive));
  EXPECT_EQ(a->contentNode()->children().size(), 1u);
  // With no button row only the message and paddingBig remain, 32 in all.
  EXPECT_EQ(a->contentNode()->Height(), 20 + 12);
  fx.run(5);
  EXPECT_FALSE(a->isClosed());
  a->close();
  EXPECT_EQ(closed, 1);
}

TEST_F(AlertTest, AClosedAlertIgnoresItsSetters) {
  auto a = create("Done!");
  settle();
  a->close();
  a->setNegativeCallback("No", [] {});
  a->setNeutralCallback("Later", [] {});
  settle();
  EXPECT_FALSE(a->button(Role::Negative) || a->button(Role::Neutral));
  EXPECT_EQ(closed, 1);
}

TEST_F(AlertTest, ACallbackThatClosesTheAlertClosesItOnce) {
  auto a = create("Done!");
  // The alert stores this callback, so capturing a shared pointer would make the alert keep itself
  // alive.
  std::weak_ptr<AlertInstance> weak = a;
  a->setPositiveCallback("OK", [weak] {
    if (auto self = weak.lock()) self->close();
  });
  settle();
  // Releasing the button runs the callback, which closes the alert, and the button's own close
  // then follows. The count must stay at one and the console must stay empty.
  a->button(Role::Positive)->release();
  EXPECT_TRUE(a->isClosed());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(fx.lines().empty());
}

TEST_F(AlertTest, EntranceBounceAndLaterPasses) {
  auto a = create("Done!");
  // The first pass starts the entrance 100 below the centre; its first step follows at once.
  fx.world.step(0.02);
  const Vec2 target = centre(*a);
  // updatedPosition holds the destination while the node itself is still on its way.
  EXPECT_EQ(a->updatedPosition, target);
  expectAt(*a, target - Vec2(0, 100 - 100 * curves::outElastic(0.02 / 0.3)));
  // A later pass stops the entrance.
  a->refresh();
  expectAt(*a, target);
  // Another frame shows that the animation has really stopped: a running one would move the alert
  // off the centre again.
  fx.world.step(1.0 / 60);
  expectAt(*a, target);

  a->bounce();
  expectAt(*a, target - Vec2(0, 100));
  fx.run(0.2);
  EXPECT_GT(a->node()->pos().y, target.y - 100);
  // Together with the 0.2 seconds before, this passes the 0.3 seconds of the curve.
  fx.run(0.15);
  expectAt(*a, target);
}

TEST_F(AlertTest, Misuse) {
  // Caught by hand so that the exact message can be compared; reaching ADD_FAILURE means that
  // nothing was thrown.
  try {
    alerts.create(std::nullopt);
    ADD_FAILURE();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "alert:create(text): text should be a string");
  }
  auto a = create("Done!");
  using Setter = void (AlertInstance::*)(const std::optional<std::string>&, AlertInstance::Callback);
  const struct {
    Setter setter;
    const char* error;
  } cases[] = {
      {&AlertInstance::setPositiveCallback,
       "alert:setPositiveCallback(text, callback): text should be a string"},
      {&AlertInstance::setNegativeCallback,
       "alert:setNegativeCallback(text, callback): text should be a string"},
      {&AlertInstance::setNeutralCallback,
       "alert:setNeutralCallback(text, callback): text should be a string"},
  };
  for (const auto& c : cases) {
    // Both an empty and a real callback are tried, because the missing text must be refused before
    // the callback decides between removing and adding a button.
    for (AlertInstance::Callback callback : {AlertInstance::Callback(), AlertInstance::Callback([] {})}) {
      try {
        ((*a).*c.setter)(std::nullopt, callback);
        ADD_FAILURE() << c.error;
      } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
    }
  }
  // Nothing changed.
  EXPECT_TRUE(a->button(Role::Positive));
  EXPECT_FALSE(a->button(Role::Negative) || a->button(Role::Neutral));
}

TEST_F(AlertTest, OnTheGivenUIInstance) {
  auto& system = fx.systemUI();
  auto a = alerts.create("Done!", &system);
  EXPECT_EQ(a->node()->instance(), &system);
  EXPECT_EQ(a->button(Role::Positive)->instance(), &system);
  // Without a second argument the alert goes to the shared UI instance.
  EXPECT_EQ(create("Done!")->node()->instance(), &fx.ui);
}

}  // namespace
}  // namespace oblar
