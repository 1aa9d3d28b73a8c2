/*
 * Maps SDL keycodes to the app's codes, by arithmetic where both sides run in sequence and by a
 * table for the rest, and folds SDL's modifier state into four bits.
 */
#include "window/window_keys.hpp"

#include <array>
#include <utility>

namespace oblar::window {

namespace {

// SDL's keys by the app's code. Letters and digits are contiguous in both.
constexpr int kKey0 = 81, kKeyA = 91, kNumpad0 = 71, kF1 = 18;

// Searched from the front after the ranges in `keyCode` have failed. Two SDL keys may share a
// code, as both clear keys do with 17. The array's size has to follow when an entry is added.
constexpr std::array<std::pair<SDL_Keycode, int>, 38> kNamed = {{
    {SDLK_ESCAPE, 1},        {SDLK_RETURN, 2},       {SDLK_KP_ENTER, 3},      {SDLK_TAB, 4},
    {SDLK_BACKSPACE, 5},     {SDLK_UP, 6},           {SDLK_DOWN, 7},          {SDLK_LEFT, 8},
    {SDLK_RIGHT, 9},         {SDLK_INSERT, 10},      {SDLK_DELETE, 11},       {SDLK_HOME, 12},
    {SDLK_END, 13},          {SDLK_PAGEUP, 14},      {SDLK_PAGEDOWN, 15},     {SDLK_PRINTSCREEN, 16},
    {SDLK_CLEAR, 17},        {SDLK_PLUS, 53},        {SDLK_KP_PLUS, 54},      {SDLK_MINUS, 55},
    {SDLK_KP_MINUS, 56},     {SDLK_KP_DIVIDE, 57},   {SDLK_KP_MULTIPLY, 58},  {SDLK_KP_PERIOD, 59},
    {SDLK_EQUALS, 60},       {SDLK_KP_EQUALS, 61},   {SDLK_LEFTBRACKET, 62},  {SDLK_RIGHTBRACKET, 63},
    {SDLK_SEMICOLON, 64},    {SDLK_QUOTE, 65},       {SDLK_COMMA, 66},        {SDLK_PERIOD, 67},
    {SDLK_SLASH, 68},        {SDLK_BACKSLASH, 69},   {SDLK_BACKQUOTE, 70},    {SDLK_SPACE, 117},
    {SDLK_KP_CLEAR, 17},     {SDLK_SYSREQ, 16},
}};

}  // namespace

int keyCode(SDL_Keycode key) {
  // For example, `c` is 91 + 2 = 93.
  if (key >= SDLK_a && key <= SDLK_z) return kKeyA + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return kKey0 + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return kF1 + (key - SDLK_F1);
  // SDL's F13 does not follow its F12, so this run is offset separately: F13 is 18 + 12 = 30.
  if (key >= SDLK_F13 && key <= SDLK_F20) return kF1 + 12 + (key - SDLK_F13);
  // SDL places keypad 0 after keypad 9, so it cannot join the range below.
  if (key == SDLK_KP_0) return kNumpad0;
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return kNumpad0 + 1 + (key - SDLK_KP_1);
  for (const auto& [sdl, code] : kNamed) {
    if (sdl == key) return code;
  }
  return 0;
}

int modifierBits(Uint16 mod) {
  int bits = 0;
  // Each KMOD mask covers the left and right key, so either sets the bit. Ctrl with Shift gives 2
  // + 4 = 6; lock keys add nothing.
  if (mod & KMOD_ALT) bits |= 1;
  if (mod & KMOD_CTRL) bits |= 2;
  if (mod & KMOD_SHIFT) bits |= 4;
  if (mod & KMOD_GUI) bits |= 8;
  return bits;
}

}  // namespace oblar::window
