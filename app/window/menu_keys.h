// Menus by keyboard (or a gamepad's d-pad): a focus that Tab and the arrows move over the buttons a
// player could click now, Enter presses it, Escape goes back (or resumes from the pause panel).
// It works on the UI model only; the window turns its choices into clicks, so recordings hold them.
#pragma once

#include "platform/handle.h"

#include <vector>

namespace mp {

class Button;
class GameObject;

class MenuKeys {
 public:
  /// Buttons a key can reach now: clickable as a player would click them, in reading order (top
  /// row first, left to right).
  static std::vector<Button*> reachable();
  /// The button Escape presses when there is no pause button to press: one that resumes, else
  /// one that goes back ("Back", "No", "Close"); nullptr when there is none.
  static Button* backButton();

  /// Moves the focus `step` buttons on through reachable(), wrapping; from no focus, forward lands
  /// on the first and backward on the last.
  void move(int step);
  /// The focused button's object, or nullptr when it is gone or cannot be reached now.
  GameObject* focused() const;
  void clear() { focus_ = {}; }

 private:
  Handle focus_;
};

}  // namespace mp
