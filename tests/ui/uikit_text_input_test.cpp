/*
 * Drives text inputs with keys, taps, focus calls and time steps, and checks the resulting text,
 * callbacks, colours, layout and on-screen keyboard. Keys go to the one input that holds the
 * focus, across the shared and the system UI alike, and pass on when there is none. Expected
 * colours and paddings are read from the current theme, while the fixed numbers rest on text 20
 * points high and 8 points wide per character. The last test checks the choice of look by itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/inputcodes.hpp"
#include "tests/support/ui_fixture.hpp"
#include "ui/uikit_metrics.hpp"
#include "ui/uitheme.hpp"

namespace oblar {
namespace {

using testing::UIFixture;
using K = InputCodes;
constexpr int kCmd = InputCodes::modifiers.Cmd;
constexpr int kOption = InputCodes::modifiers.Option;

struct UIKitTextInputTest : ::testing::Test {
  UIFixture fx;
  // Must stay below fx: members are built in the order they are declared, and this reference needs
  // fx's world. It stays bound to the theme that was current when the test began.
  const Theme& theme = *fx.world.require<UITheme>().current;

  // Every text shown anywhere under a node.
  static std::vector<std::string> shownTexts(const UINodePtr& node) {
    std::vector<std::string> out;
    // The walk does not ask whether a node is visible, so it also finds a clear text left in a
    // hidden node. It is a std::function because the lambda has to call itself by name.
    std::function<void(const UINodePtr&)> walk = [&](const UINodePtr& n) {
      if (auto t = std::dynamic_pointer_cast<TextNode>(n)) out.push_back(t->Text());
      for (const auto& c : n->children()) walk(c);
    };
    walk(node);
    return out;
  }
};

// One key event of a table row, together with the result expected from sending it: captured is
// true when the input takes the event.
struct Key {
  std::string character;
  int code;
  int modifiers;
  bool down;
  bool captured;
};
// The last two values say that the key goes down and must be captured. That holds even for a press
// that changes nothing, such as Backspace on an empty text.
Key press(std::string character, int code, int modifiers = 0) {
  return {std::move(character), code, modifiers, true, true};
}
// A release: never captured.
Key release(std::string character, int code) { return {std::move(character), code, 0, false, false}; }

TEST_F(UIKitTextInputTest, KeyEditsTable) {
  struct Case {
    const char* name;
    bool password;
    std::string text;
    std::string clipboard;
    std::vector<Key> keys;
    std::string after;
    std::string clipboardAfter;
    // Number of onTextChange calls, not of characters: pasting "xyz" is one change, a refused cut
    // is none.
    int changes;
    // The callbacks in the order they ran, each name followed by a space.
    std::string callbacks;
  } cases[] = {
      // clang-format off
      {"typing", false, "", "", {press("a", K::KEY_A), press("é", K::NONE)}, "aé", "", 2, ""},
      {"backspace drops a whole UTF-8 character", false, "", "",
       {press("a", K::KEY_A), press("é", K::NONE), press("", K::BACKSPACE)}, "a", "", 3, ""},
      {"backspace on an empty text", false, "", "", {press("", K::BACKSPACE)}, "", "", 0, ""},
      {"a password edits its clear text", true, "", "", {press("é", K::NONE)}, "é", "", 1, ""},
      {"paste appends the clipboard once", false, "ab", "xyz", {press("v", K::KEY_V, kCmd)}, "abxyz", "xyz", 1, ""},
      {"an empty clipboard pastes nothing", false, "ab", "", {press("v", K::KEY_V, kCmd)}, "ab", "", 0, ""},
      {"Option turns the shortcut into typing", false, "", "xyz", {press("√", K::KEY_V, kCmd | kOption)}, "√",
       "xyz", 1, ""},
      {"copy", false, "secret", "old", {press("c", K::KEY_C, kCmd)}, "secret", "secret", 0, ""},
      {"copy refused on a password", true, "secret", "old", {press("c", K::KEY_C, kCmd)}, "secret", "old", 0, ""},
      {"cut", false, "secret", "old", {press("x", K::KEY_X, kCmd)}, "", "secret", 1, ""},
      {"cut refused on a password", true, "secret", "old", {press("x", K::KEY_X, kCmd)}, "secret", "old", 0, ""},
      {"another shortcut does nothing", false, "ab", "", {press("a", K::KEY_A, kCmd)}, "ab", "", 0, ""},
      {"Return submits", false, "ab", "", {press("\r", K::RETURN), press("\r", K::NUMPAD_RETURN)}, "ab", "", 0,
       "submit submit "},
      {"up and down", false, "ab", "", {press("", K::UP), press("", K::DOWN)}, "ab", "", 0, "up down "},
      {"releases pass on", false, "ab", "", {release("c", K::KEY_C), release("", K::RETURN)}, "ab", "", 0, ""},
      // clang-format on
  };
  for (const auto& c : cases) {
    // Each row gets its own fixture, so no focus, clipboard or text carries over from the row
    // before.
    UIFixture f;
    TextInputConfig config;
    config.password = c.password;
    auto input = f.ui.createTextInput(c.text, "", config);
    int changes = 0;
    std::string callbacks;
    // The handlers are set after the input is created, so the starting text is not counted as a
    // change.
    input->onTextChange = [&](UINode&) { ++changes; };
    input->onSubmit = [&](UINode&) { callbacks += "submit "; };
    input->onUp = [&](UINode&) { callbacks += "up "; };
    input->onDown = [&](UINode&) { callbacks += "down "; };
    f.device.writeClipboard(c.clipboard);
    f.systemUI();  // the clipboard is read with the system instance's privilege
    input->focus();
    for (const auto& k : c.keys) {
      EXPECT_EQ(f.key(k.character, k.code, k.modifiers, k.down), k.captured) << c.name;
    }
    EXPECT_EQ(input->Text(), c.after) << c.name;
    EXPECT_EQ(f.device.readClipboard(), c.clipboardAfter) << c.name;
    EXPECT_EQ(changes, c.changes) << c.name;
    EXPECT_EQ(callbacks, c.callbacks) << c.name;
    // size() counts bytes, as the mask does: "é" must show two stars.
    if (c.password) {
      EXPECT_EQ(input->hiddenString()->Text(), std::string(c.after.size(), '*')) << c.name;
    }
  }
}

// Both kits get the same event and the same clipboard; they differ only in whether access was
// passed when the kit was loaded. Without it the paste is dropped and "ab" stays.
TEST(UIKitTextInputPaste, AKitLoadedWithThePrivilegePastesWithoutTheSystemInstance) {
  for (bool privileged : {true, false}) {
    testing::WorldFixture f;
    auto& device = testing::installFakeDeviceHost(f.platform);
    auto& bus = f.world.require<LocalEvent>();
    auto& kit = privileged ? f.world.require<UIKit>(f.access()) : f.world.require<UIKit>();
    auto input = kit.sharedUI().createTextInput("ab");
    device.writeClipboard("xyz");
    input->focus();
    // The values are the character, the key code, the modifiers and whether the key is down.
    bus.Send(LocalEvent::Name::KeyboardInput, f.access(),
             {Value("v"), Value(K::KEY_V), Value(kCmd), Value(true)});
    EXPECT_EQ(input->Text(), privileged ? "abxyz" : "ab") << privileged;
  }
  testing::WorldFixture f;
  Platform other;
  // Access that belongs to another platform is refused with an error, not treated as a kit without
  // privilege.
  EXPECT_THROW(f.world.require<UIKit>(other.systemAccess()), ScriptError);
}

TEST_F(UIKitTextInputTest, ReturnWithoutOnSubmitIsConsumedAndChangesNothing) {
  auto input = fx.ui.createTextInput("ab");
  input->focus();
  // The focused input takes Return and Up even with no handler to call, so they do not reach
  // anything behind it.
  EXPECT_TRUE(fx.key("\r", K::RETURN));
  EXPECT_EQ(input->Text(), "ab");
  input->onUp = nullptr;
  EXPECT_TRUE(fx.key("", K::UP));
}

TEST_F(UIKitTextInputTest, SizeAndLayout) {
  auto input = fx.ui.createTextInput("abcde", "hint");
  // The inset on one side. With the dark theme's padding of 6 and border of 2 it is 8, which makes
  // the input 20 + 16 = 36 points high.
  const double q = theme.padding + theme.textInputBorderSize;
  EXPECT_EQ(input->Width(), 200);
  EXPECT_EQ(input->Height(), 20 + 2 * q);
  // The background lies inside the border: 200 less 2 points on either side is 196.
  EXPECT_EQ(input->background()->size(), Vec2(196, 20 + 2 * theme.padding));
  EXPECT_EQ(input->textContainer()->size(), Vec2(196, 20 + 2 * theme.padding));
  EXPECT_FALSE(input->placeholder()->isVisible());
  input->setHeight(500);  // follows the text
  EXPECT_EQ(input->Height(), 20 + 2 * q);
  input->setWidth(100);
  EXPECT_EQ(input->textContainer()->Width(), 96);
  EXPECT_EQ(input->Color(), theme.textInputBackgroundColor);
  EXPECT_EQ(input->border()->Color(), theme.textInputBackgroundColor.withBrightnessDiff(-0.1));

  // A text wider than the field shows its beginning until focused, then its end and the cursor.
  input->setText("abcdefghnoabcdefghno");  // 160 points in a field of 96 - 12
  EXPECT_EQ(input->placeholder()->isVisible(), false);
  // Picks the clear text by its place among the children, so the test depends on their order.
  auto string = std::dynamic_pointer_cast<TextNode>(input->textContainer()->children()[1]);
  EXPECT_EQ(string->pos().x, theme.padding);
  EXPECT_FALSE(input->cursor()->isVisible());
  input->focus();
  // 6 - 160 + 84 = -70: the text moves left until its end meets the right edge of the 84-point
  // area. The cursor then stands at that edge, at 6 + 84 = 90.
  EXPECT_EQ(string->pos().x, theme.padding - 160 + 84);
  EXPECT_TRUE(input->cursor()->isVisible());
  EXPECT_EQ(input->cursor()->pos().x, theme.padding + 84);
  EXPECT_EQ(input->cursor()->Height(), 20);

  input->setText("");
  EXPECT_TRUE(input->placeholder()->isVisible());

  TextInputConfig small;
  small.textSize = "small";
  auto tiny = fx.ui.createTextInput("a", "b", small);
  EXPECT_EQ(tiny->placeholder()->label()->fontSize(), 12);
  // The third argument can also be the size name itself instead of a config.
  EXPECT_EQ(fx.ui.createTextInput("a", "b", "big")->placeholder()->label()->fontSize(), 24);
}

TEST_F(UIKitTextInputTest, APasswordShowsItsMaskAndNowhereItsClearText) {
  TextInputConfig config;
  config.password = true;
  auto input = fx.ui.createTextInput("aé", "", config);
  EXPECT_EQ(input->Text(), "aé");
  // Three stars for two characters, as "é" takes two bytes.
  EXPECT_EQ(input->hiddenString()->Text(), "***");
  EXPECT_TRUE(input->isTextHidden());
  for (const auto& t : shownTexts(input)) EXPECT_EQ(t.find('a'), std::string::npos) << t;
  // Its height is the clear text's, measured without showing it.
  EXPECT_EQ(input->Height(), 20 + 2 * (theme.padding + theme.textInputBorderSize));

  input->showText();
  EXPECT_FALSE(input->isTextHidden());
  EXPECT_FALSE(input->hiddenString()->isVisible());
  // Once shown, the clear text must be in the tree. This also proves that the searches for 'a'
  // before and after would find it.
  const auto shown = shownTexts(input);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "aé"), shown.end());
  input->hideText();
  EXPECT_TRUE(input->isTextHidden());
  for (const auto& t : shownTexts(input)) EXPECT_EQ(t.find('a'), std::string::npos) << t;
}

TEST_F(UIKitTextInputTest, FocusMovesBetweenInputs) {
  auto a = fx.ui.createTextInput();
  // The second input belongs to the system UI, so the test covers focus moving from one UI
  // instance to another.
  auto b = fx.systemUI().createTextInput();
  std::string log;
  a->onFocus = [&](UINode&) { log += "a+ "; };
  a->onFocusLost = [&](UINode&) { log += "a- "; };
  b->onFocus = [&](UINode&) { log += "b+ "; };
  b->onFocusLost = [&](UINode&) { log += "b- "; };
  a->focus();
  a->focus();  // already focused
  EXPECT_EQ(a->background()->Color(), theme.textInputBackgroundColorFocused);
  b->focus();
  // The old input loses the focus before the new one gains it, and the repeated a->focus() adds
  // nothing.
  EXPECT_EQ(log, "a+ a- b+ ");
  EXPECT_EQ(fx.kit.focused(), b);
  EXPECT_FALSE(a->isFocused());
  EXPECT_EQ(a->background()->Color(), theme.textInputBackgroundColor);
  fx.type("x");
  EXPECT_EQ(a->Text(), "");
  EXPECT_EQ(b->Text(), "x");

  // A disabled input keeps the focus and its edits, in the disabled colours.
  b->disable();
  fx.type("y");
  EXPECT_EQ(b->Text(), "xy");
  EXPECT_EQ(b->background()->Color(), theme.textInputBackgroundColorDisabled);
}

TEST_F(UIKitTextInputTest, TapsFocusAndAnyPressUnfocuses) {
  auto input = fx.ui.createTextInput("", "hint");
  input->setPos(100, 100);
  std::string log;
  input->onFocus = [&](UINode&) { log += "focus "; };
  input->onFocusLost = [&](UINode&) { log += "lost "; };
  // Going down only marks the input as pressed; the focus comes with the release.
  EXPECT_TRUE(fx.down(110, 105));
  EXPECT_EQ(input->state(), uikit::State::Pressed);
  EXPECT_EQ(input->background()->Color(), theme.textInputBackgroundColorPressed);
  fx.up(110, 105);
  EXPECT_TRUE(input->isFocused());
  EXPECT_EQ(fx.device.keyboardRequests, (std::vector<bool>{true}));
  // A press on the focused input unfocuses, presses and focuses again.
  fx.tap(110, 105);
  // A press on empty screen passes on but unfocuses.
  EXPECT_FALSE(fx.tap(900, 400));
  EXPECT_EQ(log, "focus lost focus lost ");
  // Nothing holds the focus any more, so the key is not captured.
  EXPECT_FALSE(fx.key("a", K::KEY_A));
  // A release off the input cancels the press.
  fx.down(110, 105);
  fx.up(900, 400);
  EXPECT_EQ(input->state(), uikit::State::Idle);
  EXPECT_EQ(log, "focus lost focus lost ");
  // A disabled input ignores presses.
  input->disable();
  // Without the disable() above, this tap would focus the input.
  fx.tap(110, 105);
  EXPECT_FALSE(input->isFocused());
}

TEST_F(UIKitTextInputTest, RemovingTheFocusedInputUnfocusesIt) {
  auto input = fx.ui.createTextInput();
  int lost = 0;
  input->onFocusLost = [&](UINode&) { ++lost; };
  input->focus();
  input->remove();
  // Removal runs onFocusLost exactly once. It must also close the on-screen keyboard, which is the
  // false in the requests below.
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(fx.kit.focused(), nullptr);
  EXPECT_EQ(fx.device.keyboardRequests, (std::vector<bool>{true, false}));
  EXPECT_FALSE(fx.key("a", K::KEY_A));
}

TEST_F(UIKitTextInputTest, TheKeyboardLiftsBothRootsOverTheFocusedInput) {
  auto& system = fx.systemUI();
  auto input = fx.ui.createTextInput();
  input->setPos(0, 40);
  auto sharedRoot = fx.rootOf(*input);
  // The node is created only to reach the root of the system UI.
  auto systemRoot = fx.rootOf(*system.createNode());
  input->focus();
  fx.world.input().showVirtualKeyboard(300);
  // The roots move over time, so the test lets 0.3 seconds pass before reading where they came to
  // rest.
  fx.run(0.3);
  // -250 is the resting height. A lift of 272 takes the input from 40 to 312, which is 12 points
  // above the 300-point keyboard.
  EXPECT_NEAR(sharedRoot->localPosition().y, -250 + 272, 1e-6);
  EXPECT_NEAR(systemRoot->localPosition().y, -250 + 272, 1e-6);
  EXPECT_EQ(sharedRoot->localPosition().x, -500);

  fx.world.input().hideVirtualKeyboard();
  // Hiding the keyboard takes the focus away as well as letting the roots sink back.
  EXPECT_FALSE(input->isFocused());
  fx.run(0.3);
  EXPECT_NEAR(sharedRoot->localPosition().y, -250, 1e-6);
  EXPECT_NEAR(systemRoot->localPosition().y, -250, 1e-6);

  // An input high enough leaves the roots where they are.
  input->setPos(0, 400);
  // At 400 the input already stands above the 300 points of the keyboard.
  input->focus();
  fx.world.input().showVirtualKeyboard(300);
  fx.run(0.3);
  EXPECT_NEAR(sharedRoot->localPosition().y, -250, 1e-6);
}

TEST_F(UIKitTextInputTest, TheCursorBlinksWhileFocused) {
  auto input = fx.ui.createTextInput("ab");
  input->focus();
  const double w = theme.textInputCursorWidth;
  EXPECT_EQ(input->cursor()->Width(), w);
  // The cursor starts out shown and flips every 0.3 seconds: after 0.2 it is still shown, after
  // 0.35 hidden, after 0.65 shown again. Hiding it sets its width to 0.
  fx.world.step(0.2);
  EXPECT_TRUE(input->cursorShown());
  fx.world.step(0.15);
  EXPECT_FALSE(input->cursorShown());
  EXPECT_EQ(input->cursor()->Width(), 0);
  fx.world.step(0.3);
  EXPECT_EQ(input->cursor()->Width(), w);
  input->remove();
  fx.world.step(0.3);  // no tick left behind
}

// Pressed wins over everything, then disabled, then focused. Changing that order breaks the rows
// in which several flags are set.
TEST(UIKitTextInputLook, StateTable) {
  using L = uikit::TextInputLook;
  struct Case {
    bool pressed, focused, disabled;
    L look;
  } cases[] = {{false, false, false, L::Normal}, {true, false, false, L::Pressed},
               {true, true, true, L::Pressed},   {false, true, false, L::Focused},
               {false, true, true, L::Disabled}, {false, false, true, L::Disabled}};
  for (const auto& c : cases) EXPECT_EQ(uikit::textInputLook(c.pressed, c.focused, c.disabled), c.look);
}

}  // namespace
}  // namespace oblar
