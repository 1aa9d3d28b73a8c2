// Key codes and modifier bits that the platform delivers with the KeyboardInput event.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace oblar {

// One macro list of names and codes is expanded twice, into the KeyCode enum and into the kCodes
// table that code() searches, so a key added to the list appears in both. The list macro is
// undefined after the struct, which leaves the enum and the table as the ways to reach the codes.
class World;

// Every key name with its code, 0 to 117.
// clang-format off
#define OBLAR_KEY_CODES(X)                                                                                 \
  X(NONE, 0) X(ESCAPE, 1) X(RETURN, 2) X(NUMPAD_RETURN, 3) X(TAB, 4) X(BACKSPACE, 5) X(UP, 6) X(DOWN, 7)   \
  X(LEFT, 8) X(RIGHT, 9) X(INSERT, 10) X(DELETE, 11) X(HOME, 12) X(END, 13) X(PAGE_UP, 14)                 \
  X(PAGE_DOWN, 15) X(PRINT, 16) X(CLEAR, 17) X(F1, 18) X(F2, 19) X(F3, 20) X(F4, 21) X(F5, 22) X(F6, 23)   \
  X(F7, 24) X(F8, 25) X(F9, 26) X(F10, 27) X(F11, 28) X(F12, 29) X(F13, 30) X(F14, 31) X(F15, 32)          \
  X(F16, 33) X(F17, 34) X(F18, 35) X(F19, 36) X(F20, 37) X(GAMEPAD_A, 38) X(GAMEPAD_B, 39)                 \
  X(GAMEPAD_X, 40) X(GAMEPAD_Y, 41) X(GAMEPAD_THUMB_L, 42) X(GAMEPAD_THUMB_R, 43)                          \
  X(GAMEPAD_SHOULDER_L, 44) X(GAMEPAD_SHOULDER_R, 45) X(GAMEPAD_UP, 46) X(GAMEPAD_DOWN, 47)                \
  X(GAMEPAD_LEFT, 48) X(GAMEPAD_RIGHT, 49) X(GAMEPAD_SHOULDER_BACK, 50) X(GAMEPAD_SHOULDER_START, 51)      \
  X(GAMEPAD_SHOULDER_GUIDE, 52) X(PLUS, 53) X(NUMPAD_PLUS, 54) X(MINUS, 55) X(NUMPAD_MINUS, 56)            \
  X(DIVIDE, 57) X(MULTIPLY, 58) X(DECIMAL, 59) X(EQUAL, 60) X(NUMPAD_EQUAL, 61) X(LEFT_BRACKET, 62)        \
  X(RIGHT_BRACKET, 63) X(SEMICOLON, 64) X(QUOTE, 65) X(COMMA, 66) X(PERIOD, 67) X(SLASH, 68)               \
  X(BACKSLASH, 69) X(TILDE, 70) X(NUMPAD_0, 71) X(NUMPAD_1, 72) X(NUMPAD_2, 73) X(NUMPAD_3, 74)            \
  X(NUMPAD_4, 75) X(NUMPAD_5, 76) X(NUMPAD_6, 77) X(NUMPAD_7, 78) X(NUMPAD_8, 79) X(NUMPAD_9, 80)          \
  X(KEY_0, 81) X(KEY_1, 82) X(KEY_2, 83) X(KEY_3, 84) X(KEY_4, 85) X(KEY_5, 86) X(KEY_6, 87)               \
  X(KEY_7, 88) X(KEY_8, 89) X(KEY_9, 90) X(KEY_A, 91) X(KEY_B, 92) X(KEY_C, 93) X(KEY_D, 94)               \
  X(KEY_E, 95) X(KEY_F, 96) X(KEY_G, 97) X(KEY_H, 98) X(KEY_I, 99) X(KEY_J, 100) X(KEY_K, 101)             \
  X(KEY_L, 102) X(KEY_M, 103) X(KEY_N, 104) X(KEY_O, 105) X(KEY_P, 106) X(KEY_Q, 107) X(KEY_R, 108)        \
  X(KEY_S, 109) X(KEY_T, 110) X(KEY_U, 111) X(KEY_V, 112) X(KEY_W, 113) X(KEY_X, 114) X(KEY_Y, 115)        \
  X(KEY_Z, 116) X(SPACE, 117)
// clang-format on

struct InputCodes {
  static constexpr std::string_view kName = "inputcodes";

  // Keeps nothing of the world, since the codes are compile-time constants.
  explicit InputCodes(World&) {}

  // Each pair of the list becomes one enumerator: X(KEY_A, 91) turns into KEY_A = 91. The enum is
  // unscoped, so InputCodes::KEY_A converts to int by itself.
  enum KeyCode : int {
#define OBLAR_KEY_CODE(name, code) name = code,
    OBLAR_KEY_CODES(OBLAR_KEY_CODE)
#undef OBLAR_KEY_CODE
  };

  // The modifiers argument of KeyboardInput is the sum of the bits of the keys held.
  struct ModifierBits {
    int Option;  // the Alt key
    int Ctrl;
    int Shift;
    int Cmd;
  };
  // The values follow the field order above. Each is a separate bit, so a sum can be taken apart
  // again: Ctrl and Shift held give 2 + 4 = 6, and 6 & modifiers.Shift is 4, while 6 &
  // modifiers.Cmd is 0.
  static constexpr ModifierBits modifiers{1, 2, 4, 8};

  struct Entry {
    // Views a string literal made by the macro, so it stays valid for the whole run.
    std::string_view name;
    int code;
  };
  // The # operator makes text of the name, so X(KEY_A, 91) becomes Entry{"KEY_A", 91}. The array's
  // size is deduced from the entries and needs no upkeep when the list grows.
  static constexpr std::array kCodes = {
#define OBLAR_KEY_CODE(name, code) Entry{#name, code},
      OBLAR_KEY_CODES(OBLAR_KEY_CODE)
#undef OBLAR_KEY_CODE
  };

  // The code of a key name ("KEY_A" -> 91); absent for any other name.
  static std::optional<int> code(std::string_view name);
};

#undef OBLAR_KEY_CODES

}  // namespace oblar
