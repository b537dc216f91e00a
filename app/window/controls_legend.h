// The keys and pads of the mode in play, listed under the pause panel: what drives a car, or what
// pushes the rider's joystick, from the keyboard, the mouse and a gamepad.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ImDrawList;
struct ImFont;

namespace mp {

class ControlsLegend {
 public:
  enum class Mode { Car, Rider };
  /// The rows shown for a mode: what to press, what it does. Gamepad rows only with a pad plugged in.
  static std::vector<std::pair<std::string, std::string>> rows(Mode mode, bool gamepad);
  /// Whether a pause panel shows now (an object named "PausePanel" on screen).
  static bool pauseShown();
  /// Draws the rows in a box along the bottom of a screen of `w` x `h`.
  static void draw(ImDrawList& dl, ImFont* font, float w, float h, Mode mode, bool gamepad);
};

}  // namespace mp
