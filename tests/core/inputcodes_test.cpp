/*
 * Pins the numeric code of each key name and the modifier bits, so that a renumbering can't slip
 * in unnoticed. The expected table is compared with InputCodes::kCodes row by row, and each name
 * is also looked up through code(), which ties the table and the lookup together. The named
 * constants are checked at compile time.
 */
#include "core/inputcodes.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

// Rows are compared by position, so they must stand in the same order as kCodes. The codes run
// without gaps from 0 for NONE to 117 for SPACE, which makes each code equal to its row index. A
// key inserted in the middle would shift the codes of the rows after it, while one added at the
// end leaves them alone.
const std::pair<const char*, int> kExpected[] = {
    {"NONE", 0},
    {"ESCAPE", 1},
    {"RETURN", 2},
    {"NUMPAD_RETURN", 3},
    {"TAB", 4},
    {"BACKSPACE", 5},
    {"UP", 6},
    {"DOWN", 7},
    {"LEFT", 8},
    {"RIGHT", 9},
    {"INSERT", 10},
    {"DELETE", 11},
    {"HOME", 12},
    {"END", 13},
    {"PAGE_UP", 14},
    {"PAGE_DOWN", 15},
    {"PRINT", 16},
    {"CLEAR", 17},
    {"F1", 18},
    {"F2", 19},
    {"F3", 20},
    {"F4", 21},
    {"F5", 22},
    {"F6", 23},
    {"F7", 24},
    {"F8", 25},
    {"F9", 26},
    {"F10", 27},
    {"F11", 28},
    {"F12", 29},
    {"F13", 30},
    {"F14", 31},
    {"F15", 32},
    {"F16", 33},
    {"F17", 34},
    {"F18", 35},
    {"F19", 36},
    {"F20", 37},
    {"GAMEPAD_A", 38},
    {"GAMEPAD_B", 39},
    {"GAMEPAD_X", 40},
    {"GAMEPAD_Y", 41},
    {"GAMEPAD_THUMB_L", 42},
    {"GAMEPAD_THUMB_R", 43},
    {"GAMEPAD_SHOULDER_L", 44},
    {"GAMEPAD_SHOULDER_R", 45},
    {"GAMEPAD_UP", 46},
    {"GAMEPAD_DOWN", 47},
    {"GAMEPAD_LEFT", 48},
    {"GAMEPAD_RIGHT", 49},
    {"GAMEPAD_SHOULDER_BACK", 50},
    {"GAMEPAD_SHOULDER_START", 51},
    {"GAMEPAD_SHOULDER_GUIDE", 52},
    {"PLUS", 53},
    {"NUMPAD_PLUS", 54},
    {"MINUS", 55},
    {"NUMPAD_MINUS", 56},
    {"DIVIDE", 57},
    {"MULTIPLY", 58},
    {"DECIMAL", 59},
    {"EQUAL", 60},
    {"NUMPAD_EQUAL", 61},
    {"LEFT_BRACKET", 62},
    {"RIGHT_BRACKET", 63},
    {"SEMICOLON", 64},
    {"QUOTE", 65},
    {"COMMA", 66},
    {"PERIOD", 67},
    {"SLASH", 68},
    {"BACKSLASH", 69},
    {"TILDE", 70},
    {"NUMPAD_0", 71},
    {"NUMPAD_1", 72},
    {"NUMPAD_2", 73},
    {"NUMPAD_3", 74},
    {"NUMPAD_4", 75},
    {"NUMPAD_5", 76},
    {"NUMPAD_6", 77},
    {"NUMPAD_7", 78},
    {"NUMPAD_8", 79},
    {"NUMPAD_9", 80},
    {"KEY_0", 81},
    {"KEY_1", 82},
    {"KEY_2", 83},
    {"KEY_3", 84},
    {"KEY_4", 85},
    {"KEY_5", 86},
    {"KEY_6", 87},
    {"KEY_7", 88},
    {"KEY_8", 89},
    {"KEY_9", 90},
    {"KEY_A", 91},
    {"KEY_B", 92},
    {"KEY_C", 93},
    {"KEY_D", 94},
    {"KEY_E", 95},
    {"KEY_F", 96},
    {"KEY_G", 97},
    {"KEY_H", 98},
    {"KEY_I", 99},
    {"KEY_J", 100},
    {"KEY_K", 101},
    {"KEY_L", 102},
    {"KEY_M", 103},
    {"KEY_N", 104},
    {"KEY_O", 105},
    {"KEY_P", 106},
    {"KEY_Q", 107},
    {"KEY_R", 108},
    {"KEY_S", 109},
    {"KEY_T", 110},
    {"KEY_U", 111},
    {"KEY_V", 112},
    {"KEY_W", 113},
    {"KEY_X", 114},
    {"KEY_Y", 115},
    {"KEY_Z", 116},
    {"SPACE", 117},
};

TEST(InputCodes, EveryKeyNameHasItsCode) {
  // This has to be an ASSERT: with a shorter kCodes, the loop below would index past its end.
  ASSERT_EQ(InputCodes::kCodes.size(), std::size(kExpected));
  for (std::size_t i = 0; i < std::size(kExpected); ++i) {
    const auto& [name, code] = kExpected[i];
    EXPECT_EQ(InputCodes::kCodes[i].name, name);
    EXPECT_EQ(InputCodes::kCodes[i].code, code);
    // The lookup by name must agree with the row just checked by index.
    EXPECT_EQ(InputCodes::code(name), code) << name;
  }
  // Names match whole and with case: "KEY_AA" is not taken for KEY_A, nor is "key_a". An unknown
  // name gives nullopt rather than 0, because 0 is the valid code of NONE.
  EXPECT_EQ(InputCodes::code("KEY_AA"), std::nullopt);
  EXPECT_EQ(InputCodes::code("key_a"), std::nullopt);
}

TEST(InputCodes, ConstantsAndModifierBits) {
  testing::WorldFixture f;
  EXPECT_EQ(f.world.require<InputCodes>().modifiers.Shift, 4);
  // These are constant expressions, so a changed value stops the build instead of failing at run
  // time.
  static_assert(InputCodes::NONE == 0 && InputCodes::DELETE == 11 && InputCodes::KEY_A == 91 &&
                InputCodes::SPACE == 117);
  constexpr auto m = InputCodes::modifiers;
  // Each modifier has a bit of its own, so a set of them fits in one integer: Ctrl with Shift is 2
  // | 4 = 6.
  static_assert(m.Option == 1 && m.Ctrl == 2 && m.Shift == 4 && m.Cmd == 8);
}

}  // namespace
}  // namespace oblar
