// The reserved event names that the engine layer itself sends through World::announce.
#pragma once

namespace oblar::platform_event {

constexpr int KeyboardInput = 3, VirtualKeyboardShown = 4, VirtualKeyboardHidden = 5, ScreenDidResize = 6,
              PointerShown = 8, PointerHidden = 9, PointerDown = 10, PointerUp = 11, PointerDrag = 13,
              PointerWheel = 18, PointerCancel = 19, PointerMove = 21, Action1Set = 22, Action2Set = 23,
              Action3Set = 24, Action1ReleaseSet = 25, Action2ReleaseSet = 26, Action3ReleaseSet = 27,
              DirPadSet = 28, AnalogPadSet = 29;

}  // namespace oblar::platform_event
