// The app's key codes and modifier bits for SDL's keys. The numbers are the ones the app's
// `inputcodes` module names; the engine layer keeps its own copy of them.
#pragma once

#include <SDL2/SDL_keyboard.h>

namespace oblar::window {

// The app's code of an SDL key; 0 (NONE) for a key the app has no code for.
int keyCode(SDL_Keycode key);

// The sum of the app's modifier bits (Option 1, Ctrl 2, Shift 4, Cmd 8) of SDL's modifier state.
int modifierBits(Uint16 mod);

}  // namespace oblar::window
