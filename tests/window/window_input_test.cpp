/*
 * Feeds hand-built SDL events to WindowInput and checks what the world receives from them. A
 * recording sink collects the world's events, describe turns each into a short line, and the tests
 * compare those lines in order, so both a missing and an extra event fail. No window is opened, as
 * the events go straight to handle. WindowInput remembers held keys, buttons and fingers between
 * calls, so the order in which a test sends its events matters. The last test checks the key and
 * modifier tables directly.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "core/inputcodes.hpp"
#include "platform/input.hpp"
#include "platform/platform_events.hpp"
#include "platform/screen.hpp"
#include "platform/world_services.hpp"
#include "tests/support/recording_sink.hpp"
#include "tests/support/world_fixture.hpp"
#include "window/window_input.hpp"
#include "window/window_keys.hpp"

namespace oblar {
namespace {

namespace ev = platform_event;
using window::WindowInput;

// What the world received, one line an event.
std::string describe(const testing::RecordedEvent& e) {
  // An event without a reserved name becomes -1 and prints as "event -1", so an unexpected event
  // shows up in the comparison instead of vanishing.
  const int name = e.name.reserved().value_or(-1);
  const Args& a = e.args;
  auto pointer = [&](const char* what) {
    auto p = a.at(0).asObjectOf<PointerInput>();
    return fmt::format("{} {} {:g},{:g} d {:g},{:g}", what, p->index, p->x, p->y, p->dx, p->dy);
  };
  switch (name) {
    case ev::PointerDown:
      return pointer("down");
    case ev::PointerUp:
      return pointer("up");
    case ev::PointerDrag:
      return pointer("drag");
    case ev::PointerMove:
      return pointer("move");
    case ev::PointerCancel:
      return fmt::format("cancel {}", a.at(0).asInteger().value_or(0));
    case ev::PointerWheel:
      return fmt::format("wheel {:g}", a.at(0).asNumber().value_or(0));
    case ev::KeyboardInput:
      return fmt::format("key '{}' {} {} {}", *a.at(0).asText(), a.at(1).asInteger().value_or(0),
                         a.at(2).asInteger().value_or(0), a.at(3).truthy() ? "down" : "up");
    case ev::ScreenDidResize:
      return fmt::format("resize {:g}x{:g}", a.at(0).asNumber().value_or(0), a.at(1).asNumber().value_or(0));
    default:
      return fmt::format("event {}", name);
  }
}

// The sink and the input both take the fixture's world, which is built before them as part of the
// base. At 800x400 the expected positions are exact fractions: the window point 200,100 becomes
// 0.25,0.75, since 100/400 from the top is 0.75 from the bottom.
struct WindowScene : testing::WorldFixture {
  testing::RecordingSink sink{world};
  WindowInput input{world};

  WindowScene() {
    input.setWindowSize(800, 400);
    // Drops whatever setting the size produced, so each test starts from an empty record.
    sink.events.clear();
  }
  // Empties the record as it reads it, so a second call gives just what came in between.
  std::vector<std::string> received() {
    std::vector<std::string> out;
    for (const auto& e : sink.events) out.push_back(describe(e));
    sink.events.clear();
    return out;
  }
};

// `which` is the button, while `mouse` fills SDL's own `which` field, the device the event comes
// from; SDL_TOUCH_MOUSEID there marks a mouse event made from a touch.
SDL_Event button(Uint32 type, Uint8 which, int x, int y, Uint32 mouse = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = which;
  e.button.x = x;
  e.button.y = y;
  e.button.which = mouse;
  return e;
}

SDL_Event motion(int x, int y, int dx, int dy, Uint32 mouse = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x, e.motion.y = y, e.motion.xrel = dx, e.motion.yrel = dy;
  e.motion.which = mouse;
  return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

SDL_Event windowEvent(Uint8 what, int a = 0, int b = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.data1 = a;
  e.window.data2 = b;
  return e;
}

SDL_Event wheel(float y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = y;
  e.wheel.direction = direction;
  return e;
}

// The left button is pointer 4 and the right one 5. A motion gives one move, under index 4, and
// then a drag for each held button, so the second motion gives three lines. Deltas stay in window
// points with y turned over: 200 down becomes -200. The middle button gives nothing.
TEST(WindowInput, MouseButtonsBecomePointerEventsFromTheBottomLeft) {
  WindowScene s;
  for (const SDL_Event& e : {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 200, 100), motion(400, 100, 200, 0),
                             button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 400, 100), motion(400, 300, 0, 200),
                             button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 400, 300),
                             button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 400, 300),
                             button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 1),
                             button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1)}) {  // not held: nothing
    s.input.handle(e);
  }
  EXPECT_EQ(s.received(), (std::vector<std::string>{
                              "down 4 0.25,0.75 d 0,0",
                              "move 4 0.5,0.75 d 200,0",
                              "drag 4 0.5,0.75 d 200,0",
                              "down 5 0.5,0.75 d 0,0",
                              "move 4 0.5,0.25 d 0,-200",
                              "drag 4 0.5,0.25 d 0,-200",
                              "drag 5 0.5,0.25 d 0,-200",
                              "up 4 0.5,0.25 d 0,0",
                              "up 5 0.5,0.25 d 0,0",
                          }));
}

// Fingers arrive with positions already between 0 and 1, so just y is turned over: 0.25 becomes
// 0.75. Fingers 70 and 71 take indexes 1 and 2, and 72 gets index 1 once 70 has lifted. A moving
// finger gives a drag without a move.
TEST(WindowInput, TouchesUseTheTouchIndexesAndTheirMouseCopiesAreDropped) {
  WindowScene s;
  auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
    // The finger's own dx and dy are left unset, so the drag's delta must come from the position
    // remembered for that finger: (0.5 - 0.25) * 800 = 200.
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  };
  // False tells the caller that the event was not used; without this a touch would reach the world
  // twice, as a finger and as the left button.
  EXPECT_FALSE(s.input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID)));
  EXPECT_FALSE(s.input.handle(motion(10, 10, 1, 1, SDL_TOUCH_MOUSEID)));
  for (const SDL_Event& e : {finger(SDL_FINGERDOWN, 70, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 71, 0.25f, 0.5f),
                             finger(SDL_FINGERUP, 70, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 72, 0.75f, 0.75f),
                             finger(SDL_FINGERMOTION, 71, 0.5f, 0.5f)}) {
    s.input.handle(e);
  }
  EXPECT_EQ(s.received(), (std::vector<std::string>{
                              "down 1 0.5,0.75 d 0,0",
                              "down 2 0.25,0.5 d 0,0",
                              "up 1 0.5,0.75 d 0,0",
                              "down 1 0.75,0.25 d 0,0",  // the freed index is taken again
                              "drag 2 0.5,0.5 d 200,0",
                          }));
}

// The fields are text, key code, modifiers and direction. A key press carries a code and no text;
// typed text carries code 0, no modifiers and no release, even though Shift was held for the "A".
// Shift pressed alone gives no line and shows up as the 4 on the next key. One text event stays
// one line, however many characters it holds.
TEST(WindowInput, KeysCarryTheAppsCodesAndTextComesAsItsOwnPress) {
  WindowScene s;
  for (const SDL_Event& e : {key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT), key(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT),
                             text("A"), key(SDL_KEYUP, SDLK_a, KMOD_LSHIFT), text("é"), text("日本"),
                             key(SDL_KEYDOWN, SDLK_v, KMOD_LCTRL), key(SDL_KEYDOWN, SDLK_RETURN)}) {
    s.input.handle(e);
  }
  EXPECT_EQ(s.received(), (std::vector<std::string>{
                              "key '' 91 4 down",
                              "key 'A' 0 0 down",
                              "key '' 91 4 up",
                              "key 'é' 0 0 down",
                              "key '日本' 0 0 down",
                              "key '' 112 2 down",
                              "key '' 2 0 down",
                          }));
}

// W and the right button are still held when the focus goes, so the key gets a release and the
// pointer a cancel. Space was already released and must not be released again. Code 113 follows
// from the letters' run: a is 91 and w is 22 further on.
TEST(WindowInput, LosingTheFocusReleasesEveryHeldInputOnce) {
  WindowScene s;
  for (const SDL_Event& e : {key(SDL_KEYDOWN, SDLK_w), key(SDL_KEYDOWN, SDLK_SPACE), key(SDL_KEYUP, SDLK_SPACE),
                             button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 0)}) {
    s.input.handle(e);
  }
  // Throws away the lines of the presses, leaving those from the loss of focus onwards.
  s.received();
  s.input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  s.input.handle(key(SDL_KEYUP, SDLK_w));  // the release that arrives later changes nothing
  s.input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, 0));
  EXPECT_EQ(s.received(), (std::vector<std::string>{"key '' 113 0 up", "cancel 5"}));
}

TEST(WindowInput, WheelResizeCaptureAndQuit) {
  WindowScene s;
  // A wheel step counts as -10, so 1 gives -10 and -0.5 gives 5. The flipped direction turns the
  // sign round, and 1 gives 10.
  s.input.handle(wheel(1));
  s.input.handle(wheel(-0.5f));
  s.input.handle(wheel(1, SDL_MOUSEWHEEL_FLIPPED));
  s.input.handle(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768));
  EXPECT_EQ(s.world.screen().size(), Vec2(1024, 768));
  s.input.setPointerCaptured(true);  // a hidden pointer stands at the centre and moves relatively
  // The event's own 3,700 is ignored while the pointer is captured and 0.5,0.5 is reported; just
  // the relative motion passes, with y turned over, so -7 becomes 7. The press below stands at the
  // centre too.
  s.input.handle(motion(3, 700, 5, -7));
  s.input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 700));
  EXPECT_EQ(s.received(), (std::vector<std::string>{"wheel -10", "wheel 5", "wheel 10", "resize 1024x768",
                                                    "move 4 0.5,0.5 d 5,7", "down 4 0.5,0.5 d 0,0"}));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  s.input.handle(quit);
  // A repeated quit must not add a second request, hence the single one expected below.
  s.input.handle(quit);
  EXPECT_TRUE(s.input.quitRequested());
  const auto requests = s.platform.launchService().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<QuitRequest>(requests[0]));
}

TEST(WindowKeys, MapToTheAppsKeyCodes) {
  struct Case {
    SDL_Keycode key;
    const char* name;
  };
  // Many rows sit at the edges of runs, where a mapping by offset would go wrong: SDL numbers F13
  // apart from F12, and keypad 0 after keypad 9. F21 and a lone Shift have no code here and give
  // NONE.
  const Case cases[] = {
      {SDLK_ESCAPE, "ESCAPE"},     {SDLK_RETURN, "RETURN"},       {SDLK_KP_ENTER, "NUMPAD_RETURN"},
      {SDLK_BACKSPACE, "BACKSPACE"}, {SDLK_UP, "UP"},             {SDLK_PAGEDOWN, "PAGE_DOWN"},
      {SDLK_F1, "F1"},             {SDLK_F12, "F12"},             {SDLK_F13, "F13"},
      {SDLK_F20, "F20"},           {SDLK_KP_0, "NUMPAD_0"},       {SDLK_KP_1, "NUMPAD_1"},
      {SDLK_KP_9, "NUMPAD_9"},     {SDLK_KP_PLUS, "NUMPAD_PLUS"}, {SDLK_KP_PERIOD, "DECIMAL"},
      {SDLK_0, "KEY_0"},           {SDLK_9, "KEY_9"},             {SDLK_a, "KEY_A"},
      {SDLK_z, "KEY_Z"},           {SDLK_SLASH, "SLASH"},         {SDLK_BACKQUOTE, "TILDE"},
      {SDLK_EQUALS, "EQUAL"},      {SDLK_SPACE, "SPACE"},         {SDLK_LSHIFT, "NONE"},
      {SDLK_F21, "NONE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window::keyCode(c.key), InputCodes::code(c.name).value()) << c.name;
  }
  // Left and right keys share one bit and the bits add up, while Num Lock and Caps Lock are left
  // out.
  const auto& m = InputCodes::modifiers;
  EXPECT_EQ(window::modifierBits(KMOD_NONE), 0);
  EXPECT_EQ(window::modifierBits(KMOD_RALT), m.Option);
  EXPECT_EQ(window::modifierBits(KMOD_LCTRL | KMOD_RSHIFT), m.Ctrl + m.Shift);
  EXPECT_EQ(window::modifierBits(KMOD_LGUI | KMOD_NUM | KMOD_CAPS), m.Cmd);
}

}  // namespace
}  // namespace oblar
