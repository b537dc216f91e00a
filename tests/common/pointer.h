// The pointer as the window and scenarios hand it to the game, for tests that press on the screen.
#pragma once

#include "platform/input.h"

namespace mp::test {

/// Puts the pointer at (x, y) in screen pixels, y up from the bottom, held down or not.
inline void pointer(float x, float y, bool down) {
  Input::setPointer({x, y});
  Input::pointerPress(down);
}

}  // namespace mp::test
