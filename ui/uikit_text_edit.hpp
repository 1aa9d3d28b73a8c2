// The text input's editing rules: what a key press does, and edits at the end of a UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace oblar::uikit {

// What a key press asks of a focused text input.
enum class KeyCommand {
  None,       // consumed, nothing happens
  Copy,       // copy the clear text to the clipboard
  Paste,      // append the clipboard
  Cut,        // copy the clear text, then empty it
  Up,         // run onUp
  Down,       // run onDown
  Backspace,  // drop the last UTF-8 character
  Submit,     // run onSubmit
  Insert,     // append the key's character
};

// The command of a key press (character, key code, modifier bits). Cmd or Ctrl without Option
// makes a clipboard shortcut (C, V, X) or nothing; otherwise the arrows, Backspace and Return
// act, and any other key appends its character when it has one.
KeyCommand keyCommand(std::string_view character, int keyCode, int modifiers);

// Drops the last character of a UTF-8 text: one lead byte (0x00-0x7F or 0xC2-0xF4) and all the
// continuation bytes (0x80-0xBF) after it. A text that does not end that way is left as it is.
// Gives whether something was removed.
bool removeLastCharacter(std::string& text);

// A password mask: one "*" per byte of the clear text.
std::string passwordMask(std::string_view clear);

}  // namespace oblar::uikit
