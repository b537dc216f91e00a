// Input as the game reads it: keyboard keys, the pointer, the on-screen joystick axes
// "Horizontal" and "Vertical", and the on-screen car controls (throttle, steer, brake).
// Exactly one source feeds it at a time (the window, a scenario, the driver, a replay); the
// source writes, the game reads.
#pragma once

#include "platform/math.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace mp {

enum class InputOwner { None, Window, Scenario, Driver, Replay };

/// The on-screen car controls: throttle and steer in -1..1, brake in 0..1.
struct CarControls {
  float throttle = 0;
  float steer = 0;
  float brake = 0;
  bool operator==(const CarControls&) const = default;
};

class Input {
 public:
  // --- reading, for game code --------------------------------------------------------------------
  /// Held now. Key names: "A".."Z", "0".."9", "Space", "Escape", "LeftShift", "UpArrow", "F1", ...
  static bool getKey(std::string_view key);
  /// Went down this frame.
  static bool getKeyDown(std::string_view key);
  static bool getKeyUp(std::string_view key);
  /// Pointer position in screen pixels, y up from the bottom.
  static Vec2 pointerPosition();
  static bool pointerHeld();
  static bool pointerDown();  ///< pressed this frame
  static bool pointerUp();    ///< released this frame
  /// An on-screen joystick axis ("Horizontal" or "Vertical"), -1..1.
  static float getAxis(std::string_view axis);
  static const CarControls& carControls();

  // --- writing, for the one source that owns input -----------------------------------------------
  static InputOwner owner();
  /// Hands input to a source; the previous source's held state is released.
  static void setOwner(InputOwner o);
  static void keyDown(std::string_view key);
  static void keyUp(std::string_view key);
  static void setPointer(const Vec2& p);
  static void pointerPress(bool down);
  static void setAxis(std::string_view axis, float v);
  static void setCarControls(const CarControls& c);
  /// Called by the engine at the end of each frame: "went down this frame" flags reset.
  static void endFrame();
  /// Everything released (a fresh run).
  static void reset();
};

}  // namespace mp
