/*
 * Checks the text-editing helpers on their own, without a UI: which command a key event stands
 * for, how the last character is cut from a UTF-8 string, and how a password is masked. The first
 * two run through tables whose rows hold the input and the expected result.
 */
#include "ui/uikit_text_edit.hpp"

#include <gtest/gtest.h>

#include "core/inputcodes.hpp"

namespace oblar::uikit {
namespace {

using K = InputCodes;
constexpr int kCmd = InputCodes::modifiers.Cmd;
constexpr int kCtrl = InputCodes::modifiers.Ctrl;
constexpr int kOption = InputCodes::modifiers.Option;
constexpr int kShift = InputCodes::modifiers.Shift;

// Cmd or Ctrl blocks plain typing and leaves only the shortcuts, with Shift making no difference
// to cut. Return and Backspace go by the key code, so the "\r" or "\b" that comes with them is not
// inserted.
TEST(UIKitTextEdit, KeyCommands) {
  struct Case {
    const char* character;
    int key;
    int modifiers;
    KeyCommand expected;
  } cases[] = {
      {"a", K::KEY_A, 0, KeyCommand::Insert},
      {"A", K::KEY_A, kShift, KeyCommand::Insert},
      {"é", K::NONE, 0, KeyCommand::Insert},
      {"", K::F1, 0, KeyCommand::None},
      {"c", K::KEY_C, kCmd, KeyCommand::Copy},
      {"v", K::KEY_V, kCtrl, KeyCommand::Paste},
      {"x", K::KEY_X, kCmd | kShift, KeyCommand::Cut},
      {"a", K::KEY_A, kCmd, KeyCommand::None},
      {"", K::BACKSPACE, kCtrl, KeyCommand::None},
      // Option turns a shortcut back into a plain key.
      {"√", K::KEY_V, kCmd | kOption, KeyCommand::Insert},
      {"", K::KEY_V, kCtrl | kOption, KeyCommand::None},
      {"", K::UP, 0, KeyCommand::Up},
      {"", K::DOWN, 0, KeyCommand::Down},
      {"", K::BACKSPACE, 0, KeyCommand::Backspace},
      {"\r", K::RETURN, 0, KeyCommand::Submit},
      {"\r", K::NUMPAD_RETURN, kShift, KeyCommand::Submit},
      {"\b", K::BACKSPACE, kOption, KeyCommand::Backspace},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keyCommand(c.character, c.key, c.modifiers), c.expected)
        << "key " << c.key << " modifiers " << c.modifiers;
  }
}

// A character is a lead byte plus the continuation bytes up to the end of the text. 0xC0 and 0xF5
// do not count as leads, so those texts must come back whole.
TEST(UIKitTextEdit, BackspaceRemovesOneUtf8Character) {
  struct Case {
    std::string before;
    std::string after;
    bool removed;
  } cases[] = {
      {"", "", false},
      {"ab", "a", true},
      {"aé", "a", true},                  // two bytes
      {"a€", "a", true},                  // three bytes
      {"a😀", "a", true},                  // four bytes
      {"a\xC0\x80", "a\xC0\x80", false},  // overlong lead: nothing removed
      {"\x80\x80", "\x80\x80", false},    // continuation bytes only
      {"a\xF5\x80\x80\x80", "a\xF5\x80\x80\x80", false},
      {"x\x80\x80\x80\x80", "", true},  // a lead takes every continuation after it
  };
  for (auto c : cases) {
    // The helper edits its argument in place, so it works on a copy.
    std::string text = c.before;
    EXPECT_EQ(removeLastCharacter(text), c.removed) << c.before;
    EXPECT_EQ(text, c.after) << c.before;
  }
}

TEST(UIKitTextEdit, MaskHasOneStarPerByte) {
  EXPECT_EQ(passwordMask(""), "");
  EXPECT_EQ(passwordMask("é"), "**");
  // Two letters of one byte and an emoji of four make six stars.
  EXPECT_EQ(passwordMask("ab😀"), "******");
}

}  // namespace
}  // namespace oblar::uikit
