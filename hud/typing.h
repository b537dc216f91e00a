// The typewriter: types a message into the label on its own object one character per step, holds
// it for 4 seconds of game time, then hides the panel that holds the label. Every wait is scaled,
// so a pause freezes the typing and the hold alike.
#pragma once

#include "platform/component.h"
#include "platform/ui.h"

#include <string>

namespace mp {

class Typing : public Component {
 public:
  std::string message = "Hello World";
  /// The label on this object, taken on wake.
  Ref<Label> textComp;
  /// Seconds before the first step; `Typer` overwrites it.
  float startdelay = 2;
  /// Seconds between two steps; a wait shorter than a frame gives one step per frame.
  float typingDelay = 0.01f;

  void awake() override;
  /// Types `msg` after `startTime` seconds, as a new run beside any run already going.
  void Typer(std::string msg, float startTime);
  /// Empty label, then one more character per step up to the whole message; then the hold.
  Routine TypeIn();
  /// The whole message, then one character fewer per step down to the empty label; hides nothing.
  Routine TypeOff();

  /// The longest prefix of `text` that is at most `units` UTF-16 code units long and ends on a
  /// whole character. A malformed byte counts as one character of one unit.
  static std::string prefix(const std::string& text, size_t units);
  /// Length of `text` in UTF-16 code units (a character beyond the basic plane counts two).
  static size_t length(const std::string& text);

  static void registerType();

 private:
  static constexpr double kHoldSeconds = 4;
  Routine clearText();
};

}  // namespace mp
