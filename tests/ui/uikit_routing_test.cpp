/*
 * Feeds pointer, key and screen events into the kit and checks which node receives them. An
 * instance looks for the front node under a new press and follows that pointer until it goes up,
 * is cancelled or loses its node; in between, other pointers pass on. Each pointer event returns
 * whether the kit captured it, which the tests check next to the handlers' log. With two instances
 * the system one is asked first, and one that is turned off takes no presses. Table cases get a
 * fixture of their own, so a press left open in one can't leak into the next.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/inputcodes.hpp"
#include "platform/audio.hpp"
#include "tests/support/ui_fixture.hpp"

namespace oblar {
namespace {

using testing::UIFixture;
using N = LocalEvent::Name;

struct UIKitRoutingTest : ::testing::Test {
  UIFixture fx;
};

// A 50 x 50 frame at (110, 110) on the screen: at (10, 10) in a plain node at (100, 100).
struct Target {
  UINodePtr holder;
  std::shared_ptr<FrameNode> frame;
  std::string log;

  Target(UIKitInstance& ui, bool press, bool release, bool cancel, bool drag) {
    holder = ui.createNode();
    holder->setPos(100, 100);
    frame = ui.createFrame(RgbaColor(255, 0, 0));
    frame->setParent(holder);
    frame->setSize(Vec2(50, 50));
    frame->setPos(10, 10);
    // The handlers write to this object's log through the captured this, so a Target must stay
    // where it was built and not be copied.
    auto add = [this](std::string entry) { log += (log.empty() ? "" : " ") + entry; };
    // Hit points are relative to the frame: (120, 130) on the screen minus (110, 110) gives
    // press(10,20).
    if (press)
      frame->setOnPress([add](UINode&, const PointerHit& h) { add(fmt::format("press({},{})", h.x, h.y)); });
    if (release) frame->setOnRelease([add] { add("release"); });
    if (cancel) frame->setOnCancel([add] { add("cancel"); });
    // A drag is relative to the frame as well and isn't clipped to it: (900, 400) gives
    // drag(790,290).
    if (drag) frame->setOnDrag([add](double x, double y) { add(fmt::format("drag({},{})", x, y)); });
  }
};

enum class Act { Down, Drag, Up, Cancel };

struct Step {
  Act act;
  bool onNode;  // at (120, 130) on the frame, else at (900, 400) on empty screen
  int index;
  // What the event must return: true if the kit keeps it, false if it passes on.
  bool captured;
};

// A press or a release handler makes a node take the press; cancel and drag handlers alone don't.
// When the pointer goes up, the release handler runs if there is one and the pointer is on the
// node, and the cancel handler runs otherwise. A drag without a drag handler passes on, but the
// press stays open, so the later release is still captured.
TEST_F(UIKitRoutingTest, PressReleaseDragAndCancelTable) {
  struct Case {
    const char* name;
    bool press, release, cancel, drag;
    std::vector<Step> steps;
    const char* log;
  } cases[] = {
      // clang-format off
      {"press and release on the node",
       true, true, true, true,
       {{Act::Down, true, 1, true}, {Act::Up, true, 1, true}},
       "press(10,20) release"},
      {"a release off the node cancels",
       true, true, true, true,
       {{Act::Down, true, 1, true}, {Act::Up, false, 1, true}},
       "press(10,20) cancel"},
      {"a release on a node with only a press handler cancels",
       true, false, true, false,
       {{Act::Down, true, 1, true}, {Act::Up, true, 1, true}},
       "press(10,20) cancel"},
      {"a release handler alone takes the press",
       false, true, true, false,
       {{Act::Down, true, 1, true}, {Act::Up, true, 1, true}},
       "release"},
      {"a node without press or release handler lets everything pass",
       false, false, true, true,
       {{Act::Down, true, 1, false}, {Act::Drag, true, 1, false}, {Act::Up, true, 1, false}},
       ""},
      {"a drag reaches a drag handler, relative to the node",
       true, true, false, true,
       {{Act::Down, true, 1, true}, {Act::Drag, false, 1, true}, {Act::Up, true, 1, true}},
       "press(10,20) drag(790,290) release"},
      {"a drag without drag handler passes on",
       true, true, false, false,
       {{Act::Down, true, 1, true}, {Act::Drag, true, 1, false}, {Act::Up, true, 1, true}},
       "press(10,20) release"},
      {"a second pointer passes on",
       true, true, true, true,
       {{Act::Down, true, 1, true},
        {Act::Down, true, 2, false},
        {Act::Drag, true, 2, false},
        {Act::Up, true, 2, false},
        {Act::Up, true, 1, true}},
       "press(10,20) release"},
      {"a cancelled pointer ends the press and frees the instance",
       true, true, true, false,
       {{Act::Down, true, 1, true},
        {Act::Cancel, true, 1, true},
        {Act::Up, true, 1, false},
        {Act::Down, true, 2, true},
        {Act::Up, true, 2, true}},
       "press(10,20) cancel press(10,20) release"},
      {"a cancel of another pointer changes nothing",
       true, true, true, false,
       {{Act::Down, true, 1, true}, {Act::Cancel, true, 2, false}, {Act::Up, true, 1, true}},
       "press(10,20) release"},
      {"a press on empty screen passes on",
       true, true, true, true,
       {{Act::Down, false, 1, false}, {Act::Up, false, 1, false}},
       ""},
      // clang-format on
  };
  for (const auto& c : cases) {
    UIFixture f;
    Target t(f.ui, c.press, c.release, c.cancel, c.drag);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      const double x = s.onNode ? 120 : 900, y = s.onNode ? 130 : 400;
      bool captured = false;
      switch (s.act) {
        case Act::Down:
          captured = f.down(x, y, s.index);
          break;
        case Act::Drag:
          captured = f.drag(x, y, s.index);
          break;
        case Act::Up:
          captured = f.up(x, y, s.index);
          break;
        case Act::Cancel:
          captured = f.cancel(s.index);
          break;
      }
      // Names the step, since a wrong capture can leave the log unchanged.
      EXPECT_EQ(captured, s.captured) << c.name << ", step " << i;
    }
    EXPECT_EQ(t.log, c.log) << c.name;
  }
}

// Later siblings lie closer to the camera, and among overlapping nodes the closest takes the
// press.
TEST_F(UIKitRoutingTest, TheNodeAttachedLaterIsHitFirst) {
  std::string log;
  auto back = fx.ui.createFrame();
  back->setSize(Vec2(100, 100));
  back->setOnPress([&] { log += "back "; });
  auto front = fx.ui.createFrame();
  front->setSize(Vec2(100, 100));
  front->setOnPress([&] { log += "front "; });
  fx.tap(50, 50);
  // Raises the number of siblings, so the frame attached again gets a Z in front of -0.3 rather
  // than sharing it with front.
  fx.ui.createNode();
  back->setParent(fx.rootOf(*back));  // attached again, after a third sibling: now in front
  fx.tap(50, 50, 2);
  EXPECT_EQ(log, "front back ");
}

TEST_F(UIKitRoutingTest, ANodeIsHitWhereItNowIs) {
  // A 50 x 50 frame at (0, 0) in a holder at the origin, pressed once so the hit test has
  // placed it; then each change, a press where the frame now is, and one where it was.
  struct Scene {
    UINodePtr holder, other;
    SceneObjectPtr plain;  // a plain scene object under the root, at the origin
    std::shared_ptr<FrameNode> frame;
  };
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
    Vec2 now;     // a point on the frame now
    Vec2 before;  // a point it no longer covers, or on it as before
    bool stillAtBefore;
  };
  // Each first point lies inside the frame's new place, as (225, 125) does in a 50 x 50 frame
  // moved to (200, 100); the second is the point pressed before the change. Changes through the
  // scene object, the root or a plain parent bypass the frame's own setters, so the hit test can't
  // rely on those to notice a move.
  const Case cases[] = {
      {"moved", [](Scene& s) { s.frame->setPos(200, 100); }, {225, 125}, {25, 25}, false},
      {"its parent moved", [](Scene& s) { s.holder->setPos(300, 0); }, {325, 25}, {25, 25}, false},
      {"moved through its object",
       [](Scene& s) { s.frame->object()->setLocalPosition({600, 0, s.frame->pos().z}); }, {625, 25}, {25, 25},
       false},
      {"the instance's root moved",
       [](Scene& s) {
         // The shift is added to the root's position because the root already lies off the scene's
         // origin.
         auto root = UIFixture::rootOf(*s.holder);
         root->setLocalPosition(root->localPosition() + Vec3(100, 50, 0));
       },
       {125, 75}, {25, 25}, false},
      {"under another node", [](Scene& s) { s.frame->setParent(s.other); }, {425, 425}, {25, 25}, false},
      {"under a plain object that then moved",
       [](Scene& s) {
         s.frame->setParent(s.plain);
         // The move comes after the attach, so the frame itself gets no call for it.
         s.plain->setLocalPosition({700, 200, 0});
       },
       {725, 225}, {25, 25}, false},
      {"detached, moved, attached again",
       [](Scene& s) {
         s.frame->setParent(nullptr);
         s.frame->setPos(800, 300);
         s.frame->setParent(s.holder);
       },
       {825, 325}, {25, 25}, false},
      {"grown", [](Scene& s) { s.frame->setSize(Vec2(100, 100)); }, {75, 75}, {25, 25}, true},
      {"shrunk", [](Scene& s) { s.frame->setSize(Vec2(10, 10)); }, {5, 5}, {25, 25}, false},
      {"hidden and shown elsewhere",
       [](Scene& s) {
         s.frame->hide();
         s.frame->setPos(100, 300);
         s.frame->show();
       },
       {125, 325}, {25, 25}, false},
  };
  for (const auto& c : cases) {
    UIFixture f;
    Scene s;
    s.holder = f.ui.createNode();
    s.other = f.ui.createNode();
    s.other->setPos(400, 400);
    s.plain = SceneObject::create();
    UIFixture::rootOf(*s.holder)->addChild(s.plain);
    s.frame = f.ui.createFrame(RgbaColor(255, 0, 0));
    s.frame->setParent(s.holder);
    s.frame->setSize(Vec2(50, 50));
    int presses = 0;
    s.frame->setOnPress([&presses] { ++presses; });
    ASSERT_TRUE(f.tap(25, 25)) << c.what;
    c.change(s);
    EXPECT_TRUE(f.tap(c.now.x, c.now.y)) << c.what;
    EXPECT_EQ(f.tap(c.before.x, c.before.y), c.stillAtBefore) << c.what;
    // One press before the change, one at the new place, and a third if the old point still lies
    // on the frame, as when it grows.
    EXPECT_EQ(presses, c.stillAtBefore ? 3 : 2) << c.what;
  }
  // A hidden frame is hit nowhere.
  auto frame = fx.ui.createFrame();
  frame->setSize(Vec2(50, 50));
  frame->setOnPress([] {});
  EXPECT_TRUE(fx.tap(25, 25));
  frame->hide();
  EXPECT_FALSE(fx.tap(25, 25));
}

TEST_F(UIKitRoutingTest, TheSystemInstanceIsServedFirstAndEachFollowsOnePointer) {
  auto& system = fx.systemUI();
  std::string log;
  auto sharedFrame = fx.ui.createFrame();
  sharedFrame->setSize(Vec2(100, 100));
  sharedFrame->setOnRelease([&] { log += "shared "; });
  auto systemFrame = system.createFrame();
  systemFrame->setSize(Vec2(100, 100));
  systemFrame->setPos(200, 0);
  systemFrame->setOnRelease([&] { log += "system "; });

  // With the shared instance off, its node still takes presses: the system instance hits it.
  fx.ui.turnOff();
  EXPECT_TRUE(fx.tap(50, 50));
  fx.ui.turnOn();
  EXPECT_EQ(log, "shared ");

  // Pointer 1 is followed by the system instance, pointer 2 by the shared one; a third finger
  // finds both busy and passes on.
  EXPECT_TRUE(fx.down(250, 50, 1));
  // The system instance is busy with pointer 1, so this press falls through to the shared
  // instance.
  EXPECT_TRUE(fx.down(50, 50, 2));
  EXPECT_FALSE(fx.down(50, 50, 3));
  EXPECT_TRUE(fx.up(50, 50, 2));
  EXPECT_TRUE(fx.up(250, 50, 1));
  EXPECT_EQ(log, "shared shared system ");

  // With the system instance off, the shared instance takes presses on both instances' nodes.
  system.turnOff();
  EXPECT_TRUE(fx.tap(50, 50));
  EXPECT_TRUE(fx.tap(250, 50));
  EXPECT_EQ(log, "shared shared system shared system ");
}

TEST_F(UIKitRoutingTest, APressedNodeRemovedDuringThePressLetsTheReleasePass) {
  // Alone, the shared instance presses its own node; with the system instance present, the
  // system instance presses it. Each ending: a release, a cancel.
  for (bool system : {false, true}) {
    for (bool cancelled : {false, true}) {
      UIFixture f;
      if (system) f.systemUI();
      auto frame = f.ui.createFrame();
      frame->setSize(Vec2(100, 100));
      // The press still counts as captured, although its node is gone when the handler returns.
      // The instance must then forget the pointer, or it would go on capturing the drag and the
      // release.
      frame->setOnPress([](UINode& self) { self.remove(); });
      EXPECT_TRUE(f.down(50, 50)) << system;
      EXPECT_FALSE(f.drag(60, 60)) << system;
      EXPECT_FALSE(cancelled ? f.cancel() : f.up(50, 50)) << system << cancelled;
      EXPECT_FALSE(f.down(50, 50)) << system;  // free again, and the frame is gone
    }
  }
}

TEST_F(UIKitRoutingTest, AButtonPressPlaysItsSoundAndGivesHapticFeedback) {
  ButtonConfig silent;
  silent.sound = "";
  auto loud = fx.ui.createButton("abcde");
  auto quiet = fx.ui.createButton("abcde", silent);
  quiet->setPos(200, 0);
  // Counts plays over the emitters directly under the world's root, where a button press is
  // expected to put its sound; an emitter attached deeper would be missed.
  auto plays = [&](const std::string& sound) {
    std::size_t n = 0;
    for (const auto& o : fx.world.root()->children()) {
      auto e = std::dynamic_pointer_cast<AudioEmitter>(o);
      if (e && e->sound() == sound) n += e->playLog().size();
    }
    return n;
  };
  fx.tap(10, 10);
  fx.tap(210, 10);
  EXPECT_EQ(plays("button_1"), 1u);
  // Both buttons give haptic feedback, though just one play of button_1 is found.
  EXPECT_EQ(fx.device.haptics, 2);
}

// The instance is switched back on in between, so each press that passes has a single cause: the
// hidden instance, the turned-off instance, then the hidden frame.
TEST_F(UIKitRoutingTest, HiddenAndTurnedOffInstancesLetPressesPass) {
  auto frame = fx.ui.createFrame();
  frame->setSize(Vec2(100, 100));
  frame->setOnPress([] {});
  fx.ui.hide();
  EXPECT_FALSE(fx.ui.isShown());
  EXPECT_FALSE(fx.tap(50, 50));
  fx.ui.show();
  EXPECT_TRUE(fx.tap(50, 50));
  fx.ui.turnOff();
  EXPECT_FALSE(fx.tap(50, 50));
  fx.ui.turnOn();
  frame->hide();
  EXPECT_FALSE(fx.tap(50, 50));
}

TEST_F(UIKitRoutingTest, OnlyThePlatformsPrivilegeOpensTheSystemInstance) {
  auto& a = fx.systemUI();
  EXPECT_EQ(&a, &fx.systemUI());
  EXPECT_NE(&a, &fx.ui);
  EXPECT_TRUE(a.isSystem());
  // Access belongs to a particular platform; that of another platform, though of the same type,
  // must be refused.
  Platform other;
  try {
    fx.kit.systemUI(other.systemAccess());
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "can't access system UI");
  }
  // Drawn on the elevated layer.
  auto frame = a.createFrame();
  EXPECT_TRUE(frame->object()->layers().has(uikit::UI_LAYER_SYSTEM));
  EXPECT_TRUE(fx.ui.createFrame()->object()->layers().has(uikit::UI_LAYER));
}

TEST_F(UIKitRoutingTest, AThrowingHandlerIsReportedAndTheInstanceGoesOnRouting) {
  // Each case wires one handler that counts its call and raises, then sets it off; the kit
  // prints the error, keeps its listeners and still serves a press on another frame.
  struct Case {
    const char* name;
    // Builds the nodes and hooks up the failing function. The kit keeps the nodes alive, so no
    // handle is returned.
    std::function<void(UIFixture&, const std::function<void()>&)> arm;
    // Must set the handler off exactly once per round, as calls is checked to be 2 after two
    // rounds.
    std::function<void(UIFixture&, int round)> trigger;
  };
  auto frameAt00 = [](UIFixture& f) {
    auto frame = f.ui.createFrame();
    frame->setSize(Vec2(50, 50));
    return frame;
  };
  const Case cases[] = {
      {"press", [&](UIFixture& f, auto fail) { frameAt00(f)->setOnPress(fail); },
       [](UIFixture& f, int) { f.tap(10, 10); }},
      {"release", [&](UIFixture& f, auto fail) { frameAt00(f)->setOnRelease(fail); },
       [](UIFixture& f, int) { f.tap(10, 10); }},
      {"cancel",
       [&](UIFixture& f, auto fail) {
         auto frame = frameAt00(f);
         // A cancel handler alone doesn't make a frame take presses, so it needs a press handler
         // too.
         frame->setOnPress([] {});
         frame->setOnCancel(fail);
       },
       [](UIFixture& f, int) {
         f.down(10, 10);
         f.up(300, 300);
       }},
      {"drag",
       [&](UIFixture& f, auto fail) {
         auto frame = frameAt00(f);
         frame->setOnPress([] {});
         frame->setOnDrag([fail](double, double) { fail(); });
       },
       [](UIFixture& f, int) {
         f.down(10, 10);
         f.drag(20, 20);
         f.up(20, 20);
       }},
      {"key",
       [](UIFixture& f, auto fail) {
         auto input = f.ui.createTextInput("ab");
         input->onSubmit = [fail](UINode&) { fail(); };
         // Keys go to the focused input. Focus is given once here, so the second round also shows
         // that a failing submit leaves it in place.
         input->focus();
       },
       [](UIFixture& f, int) { f.key("\r", InputCodes::RETURN); }},
      {"focus",
       [](UIFixture& f, auto fail) { f.ui.createTextInput("ab")->onFocus = [fail](UINode&) { fail(); }; },
       [](UIFixture& f, int) {
         f.tap(10, 10);    // focuses
         f.tap(900, 400);  // unfocuses
       }},
      {"focus lost",
       [](UIFixture& f, auto fail) { f.ui.createTextInput("ab")->onFocusLost = [fail](UINode&) { fail(); }; },
       [](UIFixture& f, int) {
         // Focus has to be gained before it can be lost, so each round taps the input first.
         f.tap(10, 10);
         f.tap(900, 400);
       }},
      {"parent resize",
       [](UIFixture& f, auto fail) { f.ui.createNode()->parentDidResize = [fail](UINode&) { fail(); }; },
       [](UIFixture& f, int round) { f.world.screen().setSize(1000 + round, 500); }},
      {"content resize after a font change",
       [](UIFixture& f, auto fail) {
         auto holder = f.ui.createNode();
         f.ui.createText("abc")->setParent(holder);
         holder->contentDidResize = [fail](UINode&) { fail(); };
       },
       [](UIFixture& f, int round) {
         // Font and screen both differ from round to round, 17 then 18 points and 1001 then 1002
         // wide: a new font size is picked up on a screen change, and an equal one would leave the
         // text untouched.
         f.world.text().fontSizes = FontSizes{16.0 + round, 24, 12};
         f.world.screen().setSize(1000 + round, 500);
       }},
  };
  for (const auto& c : cases) {
    UIFixture f;
    int calls = 0;
    c.arm(f, [&calls] {
      ++calls;
      throw ScriptError("boom");
    });
    // Stands at x = 500, away from the points the cases press, so it gets no press until the check
    // at the end.
    auto probe = f.ui.createFrame();
    probe->setSize(Vec2(50, 50));
    probe->setPos(500, 0);
    int probes = 0;
    probe->setOnPress([&probes] { ++probes; });
    // The second round shows that the first error didn't cost the kit its listener.
    for (int round = 1; round <= 2; ++round) c.trigger(f, round);
    EXPECT_EQ(calls, 2) << c.name;
    EXPECT_EQ(std::count(f.lines().begin(), f.lines().end(), "❌ boom"), 2) << c.name;
    // A press left behind by the error would keep the instance busy and make this tap pass on.
    EXPECT_TRUE(f.tap(510, 10)) << c.name;
    EXPECT_EQ(probes, 1) << c.name;
  }
}

}  // namespace
}  // namespace oblar
