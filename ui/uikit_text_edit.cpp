/*
 * Maps key presses to editing commands and trims or masks text, keeping no state. keyCommand only
 * names the action; carrying it out is up to the caller.
 */
#include "ui/uikit_text_edit.hpp"

#include "core/inputcodes.hpp"

namespace oblar::uikit {

namespace {

bool isContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }
// 0xC0, 0xC1 and anything above 0xF4 never start a valid UTF-8 character.
bool isLead(unsigned char c) { return c <= 0x7F || (c >= 0xC2 && c <= 0xF4); }

KeyCommand shortcut(int keyCode) {
  switch (keyCode) {
    case InputCodes::KEY_C:
      return KeyCommand::Copy;
    case InputCodes::KEY_V:
      return KeyCommand::Paste;
    case InputCodes::KEY_X:
      return KeyCommand::Cut;
    default:
      return KeyCommand::None;
  }
}

}  // namespace

KeyCommand keyCommand(std::string_view character, int keyCode, int modifiers) {
  const auto& m = InputCodes::modifiers;
  const bool command = (modifiers & (m.Cmd | m.Ctrl)) != 0;
  // With Option also held, the press falls through to the ordinary keys, so a character it
  // produces is still inserted.
  if (command && (modifiers & m.Option) == 0) return shortcut(keyCode);
  switch (keyCode) {
    case InputCodes::UP:
      return KeyCommand::Up;
    case InputCodes::DOWN:
      return KeyCommand::Down;
    case InputCodes::BACKSPACE:
      return KeyCommand::Backspace;
    case InputCodes::RETURN:
    case InputCodes::NUMPAD_RETURN:
      return KeyCommand::Submit;
    default:
      return character.empty() ? KeyCommand::None : KeyCommand::Insert;
  }
}

bool removeLastCharacter(std::string& text) {
  std::size_t i = text.size();
  while (i > 0 && isContinuation(static_cast<unsigned char>(text[i - 1]))) --i;
  // For "é" (0xC3 0xA9) i stops at 1, the lead byte sits at 0 and both bytes go. Empty text, or
  // continuation bytes alone, ends with i at 0.
  if (i == 0 || !isLead(static_cast<unsigned char>(text[i - 1]))) return false;
  text.erase(i - 1);
  return true;
}

std::string passwordMask(std::string_view clear) { return std::string(clear.size(), '*'); }

}  // namespace oblar::uikit
