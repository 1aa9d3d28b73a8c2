/*
 * Replays scripted mouse, touch and key input through a ControlsFixture and checks which world
 * hooks the controls call, in what order and with what values. A test builds the fixture for mouse
 * or touch, fetches the controls, installs the logging hooks and then feeds the steps; the
 * fixture's text log is what gets compared. The hooks must be in place before input is fed, and a
 * test that wants its own hook replaces one after setAllHooks. The last test looks at pending
 * timers and at the indicators in the controls' state instead of the log.
 */
#include <gtest/gtest.h>

#include "tests/play/controls_fixture.hpp"
#include "ui/uikit.hpp"

namespace oblar {
namespace {

using testing::ControlsFixture;
using testing::Op;
using testing::Step;
using K = InputCodes;

// On an 812 x 375 touch screen the pad's centre is at (97.5, 97.5), so (150, 97.5) steers
// right; button 1's centre is near (742, 70).
constexpr Vec2 kPadRight{150, 97.5};
constexpr Vec2 kButton1{742, 70};

// In the two-finger scripts the reported position is the midpoint: fingers at 310 and 400 have it
// at 355, and moving the second to 410 gives 360 with a delta of 5. Zoom follows the change in
// distance: 100 to 110 points gives -2.887, and two moves of 5 points give -1.443 each, so
// splitting a spread barely changes the total.
TEST(ControlsRouting, ScriptsGiveTheHooksInOrder) {
  struct Case {
    const char* name;
    bool mobile;
    // What a step's vector means depends on its Op: a position for Down, Drag and Up, a delta for
    // Move, and for Wait the seconds in the first number. A wait of 0.45 s passes the 0.4 s
    // long-press limit, while 0.1 s stays under it, so a 3-point move can still give the long
    // press up.
    std::vector<Step> steps;
    // A step that calls no hook adds nothing here. In the W, A, S, D script, D pressed over a held
    // A gives pad(1,0), letting D go gives pad(0,0) though A is still down, and A's own release
    // then logs nothing because the pad has not changed. W with D gives 0.7071 on both axes, which
    // keeps the length at 1.
    const char* log;
  } cases[] = {
      // clang-format off
      {"mouse: click and drag order", false,
       {{Op::Down, 4, {100, 100}}, {Op::Drag, 4, {101, 100}}, {Op::Up, 4, {101, 100}}},
       "down(4) dragBegin(4 101,100 1,0) drag(4) dragEnd(4) click(4) up(4)"},
      {"mouse: a 3-point move drops the click", false,
       {{Op::Down, 4, {100, 100}}, {Op::Drag, 4, {103, 100}}, {Op::Up, 4, {103, 100}}},
       "down(4) dragBegin(4 103,100 3,0) drag(4) dragEnd(4) up(4)"},
      {"mouse: long press at 0.4 s, then a release without click", false,
       {{Op::Down, 4, {100, 100}}, {Op::Wait, 0, {0.45, 0}}, {Op::Up, 4, {100, 100}}},
       "down(4) longPress(4 100,100 0,0) up(4)"},
      {"mouse: a 3-point move within 0.4 s gives the long press up", false,
       {{Op::Down, 4, {100, 100}}, {Op::Wait, 0, {0.1, 0}}, {Op::Drag, 4, {103, 100}}, {Op::Wait, 0, {0.5, 0}},
        {Op::Up, 4, {103, 100}}},
       "down(4) dragBegin(4 103,100 3,0) drag(4) dragEnd(4) up(4)"},
      {"mouse: right drag", false,
       {{Op::Down, 5, {100, 100}}, {Op::Drag, 5, {110, 100}}, {Op::Drag, 5, {120, 105}}, {Op::Up, 5, {120, 105}}},
       "altBegin(5 110,100 10,0) altDrag(5) altDrag(5) altEnd(7)"},
      {"mouse, pointer hidden: actions 2 and 3, the analog pad, no zoom", false,
       {{Op::Hide}, {Op::Down, 4, {100, 100}}, {Op::Drag, 4, {110, 100}}, {Op::Up, 4, {110, 100}},
        {Op::Down, 5, {100, 100}}, {Op::Up, 5, {100, 100}}, {Op::Move, 0, {3, -2}}, {Op::Wheel, 0, {2, 0}}},
       "a2 taken analog(10,0) a2r taken a3 taken a3r taken analog(3,-2)"},
      {"mouse, pointer shown: the wheel zooms, moves do nothing", false,
       {{Op::Wheel, 0, {2, 0}}, {Op::Move, 0, {3, -2}}},
       "zoom(2.000)"},
      {"touch: one finger, then two, lifting the second", true,
       {{Op::Down, 1, {300, 200}}, {Op::Drag, 1, {310, 200}}, {Op::Down, 2, {400, 200}}, {Op::Drag, 2, {410, 200}},
        {Op::Up, 2, {410, 200}}, {Op::Drag, 1, {320, 200}}, {Op::Up, 1, {320, 200}}},
       "down(1) dragBegin(1 300,200 10,0) drag(1) altBegin(8 360,200 5,0) altDrag(8 360,200 5,0) zoom(-2.887) "
       "altEnd(8) drag(1) dragEnd(1) up(1)"},
      {"touch: one finger, then two, lifting the first", true,
       {{Op::Down, 1, {300, 200}}, {Op::Down, 2, {400, 200}}, {Op::Drag, 1, {290, 200}}, {Op::Up, 1, {290, 200}},
        {Op::Drag, 2, {420, 200}}, {Op::Up, 2, {420, 200}}},
       "down(1) altBegin(8 345,200 -5,0) altDrag(8 345,200 -5,0) zoom(-2.887) altEnd(8) "
       "dragBegin(2 400,200 20,0) drag(2) dragEnd(2) up(2)"},
      {"touch: spreading two fingers 10 points in two moves", true,
       {{Op::Down, 1, {300, 200}}, {Op::Down, 2, {400, 200}}, {Op::Drag, 1, {295, 200}}, {Op::Drag, 2, {405, 200}}},
       "down(1) altBegin(8 347.5,200 -2.5,0) altDrag(8 347.5,200 -2.5,0) zoom(-1.443) "
       "altDrag(8 350,200 2.5,0) zoom(-1.443)"},
      {"touch: the pad beside a dragging finger", true,
       {{Op::Down, 1, {400, 200}}, {Op::Down, 2, kPadRight}, {Op::Drag, 1, {401, 200}}, {Op::Wait, 0, {0.5, 0}},
        {Op::Up, 2, kPadRight}, {Op::Up, 1, {401, 200}}},
       "down(1) pad(1,0) taken dragBegin(1 400,200 1,0) drag(1) pad(0,0) taken dragEnd(1) click(1) up(1)"},
      {"touch: long press of the primary finger", true,
       {{Op::Down, 1, {400, 200}}, {Op::Wait, 0, {0.45, 0}}, {Op::Drag, 1, {401, 200}}, {Op::Up, 1, {401, 200}}},
       "down(1) longPress(1 400,200 0,0) dragBegin(1 400,200 1,0) drag(1) dragEnd(1) up(1)"},
      {"touch: cancels let go of the pad and of a button", true,
       {{Op::Down, 1, kPadRight}, {Op::Cancel, 1}, {Op::Down, 2, kButton1}, {Op::Cancel, 2}},
       "pad(1,0) taken pad(0,0) taken a1 taken a1r taken"},
      {"touch, pointer hidden: a button, then analog drags", true,
       {{Op::Hide}, {Op::Down, 1, kButton1}, {Op::Drag, 1, {745, 70}}, {Op::Up, 1, {745, 70}},
        {Op::Down, 2, {300, 200}}, {Op::Drag, 2, {310, 195}}, {Op::Up, 2, {310, 195}}},
       "a1 taken analog(3,0) a1r taken analog(10,-5)"},
      {"keys: W, A, S, D and the arrows", false,
       {{Op::Key, K::KEY_W}, {Op::Key, K::KEY_D}, {Op::KeyUp, K::KEY_W}, {Op::KeyUp, K::KEY_D},
        {Op::Key, K::KEY_A}, {Op::Key, K::KEY_D}, {Op::KeyUp, K::KEY_D}, {Op::KeyUp, K::KEY_A},
        {Op::Key, K::DOWN}, {Op::KeyUp, K::KEY_S}, {Op::Key, K::KEY_Q}},
       "pad(0,1) pad(0.7071,0.7071) pad(1,0) pad(0,0) pad(-1,0) pad(1,0) pad(0,0) pad(0,-1) pad(0,0)"},
      {"keys: Space held as the menu opens", false,
       {{Op::Key, K::SPACE}, {Op::Key, K::SPACE}, {Op::MenuOn}, {Op::Key, K::KEY_W}, {Op::KeyUp, K::SPACE},
        {Op::MenuOff}, {Op::Key, K::SPACE}},
       "a1 a1r a1"},
      {"keys: Return held asks for the chat once; slash", false,
       {{Op::Key, K::RETURN}, {Op::Key, K::RETURN}, {Op::Key, K::RETURN}, {Op::KeyUp, K::RETURN},
        {Op::Key, K::SLASH}, {Op::KeyUp, K::SLASH}, {Op::Key, K::NUMPAD_RETURN}},
       "chat() chat(/) chat()"},
      {"the menu lets go of the pad, a button and a drag", true,
       {{Op::Down, 1, kPadRight}, {Op::Down, 2, kButton1}, {Op::Down, 3, {400, 250}}, {Op::Drag, 3, {420, 250}},
        {Op::MenuOn}, {Op::Up, 1, kPadRight}, {Op::Up, 2, kButton1}, {Op::Up, 3, {420, 250}}, {Op::MenuOff},
        {Op::Down, 1, kPadRight}},
       "pad(1,0) taken a1 taken down(3) dragBegin(3 400,250 20,0) drag(3) pad(0,0) a1r dragEnd(-) pad(1,0) taken"},
      {"the menu ends a two-finger drag as a cancel", true,
       {{Op::Down, 1, {300, 200}}, {Op::Down, 2, {400, 200}}, {Op::Drag, 2, {410, 200}}, {Op::MenuOn},
        {Op::Drag, 1, {310, 200}}},
       "down(1) altBegin(8 355,200 5,0) altDrag(8 355,200 5,0) zoom(-2.887) altEnd(8)"},
      {"turning off lets go and ignores input", true,
       {{Op::Down, 1, kPadRight}, {Op::TurnOff}, {Op::Down, 2, {400, 200}}, {Op::Key, K::SPACE}},
       "pad(1,0) taken pad(0,0)"},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlsFixture fx(c.mobile);
    fx.controls();
    fx.setAllHooks();
    testing::replay(fx, c.steps);
    EXPECT_EQ(fx.take(), c.log);
  }
}

// The press is taken by the input, so key returns true and no a1 is logged. The release returns
// false and still reaches the action hook; otherwise a key held while an input gains focus would
// leave its action pressed. The log therefore has an a1r with no a1 before it.
TEST(ControlsRouting, AFocusedInputTakesKeyPressesButNotTheirReleases) {
  ControlsFixture fx(false);
  fx.controls();
  fx.setAllHooks();
  auto input = fx.world.require<UIKit>().sharedUI().createTextInput();
  input->focus();
  EXPECT_TRUE(fx.key(K::SPACE, true));
  EXPECT_FALSE(fx.key(K::SPACE, false));
  EXPECT_EQ(fx.take(), "a1r");
}

TEST(ControlsRouting, AThrowingHookIsReportedAndRoutingGoesOn) {
  ControlsFixture fx(false);
  fx.controls();
  fx.setAllHooks();
  // Replaces the logging hook, as the next line does for the pad, so down and pad are missing from
  // the log below and show up as error lines instead.
  fx.world.hooks().onPointerDown = [](const PointerInput&) { throw ScriptError("boom"); };
  fx.world.hooks().onDirPad = [](double, double) { throw ScriptError("pad broke"); };
  // The second round shows that a hook which has thrown is still called the next time.
  for (int round = 0; round < 2; ++round) {
    fx.down(4, {100, 100});
    fx.drag(4, {110, 100});
    fx.up(4, {110, 100});
    fx.key(K::KEY_W, true);
    fx.key(K::KEY_W, false);
  }
  EXPECT_EQ(fx.take(),
            "dragBegin(4 110,100 10,0) drag(4) dragEnd(4) up(4) dragBegin(4 110,100 10,0) drag(4) dragEnd(4) up(4)");
  const std::vector<std::string> expected = {"❌ boom", "❌ pad broke", "❌ pad broke"};
  std::vector<std::string> errors;
  for (const auto& line : fx.lines()) {
    if (line.rfind("❌", 0) == 0) errors.push_back(line);
  }
  // A round reports three errors: one from the press, and one each from W going down and coming
  // up, which both change the pad. Two rounds make six.
  EXPECT_EQ(errors.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(errors.begin(), errors.begin() + 3), expected);
  for (const auto& line : fx.lines()) EXPECT_EQ(line.find("disabled"), std::string::npos) << line;
}

// No sequence leaves a long-press timer or an indicator behind its gesture.
TEST(ControlsRouting, NoTimerOrIndicatorOutlivesItsGesture) {
  struct Case {
    const char* name;
    bool mobile;
    std::vector<Step> steps;
    bool clearLongPressHookAfterFirstStep;
  } cases[] = {
      // clang-format off
      {"mouse presses without releases, then the menu", false,
       {{Op::Down, 4, {100, 100}}, {Op::Wait, 0, {0.25, 0}}, {Op::Down, 5, {100, 100}}, {Op::MenuOn}}, false},
      {"the long-press hook cleared mid-gesture", false,
       {{Op::Down, 4, {100, 100}}, {Op::Wait, 0, {0.5, 0}}}, true},
      {"a release while the feedback runs", false,
       {{Op::Down, 4, {100, 100}}, {Op::Wait, 0, {0.3, 0}}, {Op::Up, 4, {100, 100}}}, false},
      {"touch presses without releases, then the menu", true,
       {{Op::Down, 1, {300, 200}}, {Op::Down, 2, kPadRight}, {Op::Down, 3, {500, 200}}, {Op::Wait, 0, {0.25, 0}},
        {Op::MenuOn}}, false},
      {"cancels mid-pair", true,
       {{Op::Down, 1, {300, 200}}, {Op::Down, 2, {400, 200}}, {Op::Drag, 2, {410, 200}}, {Op::Cancel, 1},
        {Op::Cancel, 2}}, false},
      {"unknown pointer indexes", true,
       {{Op::Down, 9, {300, 200}}, {Op::Down, 0, {300, 200}}, {Op::Down, 6, {300, 200}}, {Op::Cancel, 42}}, false},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlsFixture fx(c.mobile);
    auto& controls = fx.controls();
    fx.setAllHooks();
    // Counted after the controls and hooks are set up, so their own timers are part of the
    // baseline and don't count as left behind.
    const std::size_t timersBefore = fx.world.timers().pending();
    // The first step runs alone to leave a gap where the hook can be cleared with the gesture
    // under way. A script therefore needs at least one step.
    testing::replay(fx, {c.steps.front()});
    if (c.clearLongPressHookAfterFirstStep) fx.world.hooks().onPointerLongPress = nullptr;
    testing::replay(fx, std::vector<Step>(c.steps.begin() + 1, c.steps.end()));
    // Half a second outlasts the 0.4 s long press, so a timer or indicator still there afterwards
    // has been left behind rather than being on its way out.
    fx.run(0.5);
    EXPECT_EQ(fx.world.timers().pending(), timersBefore);
    for (const auto& [index, indicator] : controls._state().indicators) {
      EXPECT_FALSE(indicator->isVisible()) << "indicator " << index;
    }
    // Held apart from the indicators kept by index, and may be null, in which case there is
    // nothing to check.
    if (const auto& pc = controls._state().pcLongPressIndicator) {
      EXPECT_FALSE(pc->isVisible());
    }
  }
}

}  // namespace
}  // namespace oblar
