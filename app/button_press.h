// Pressing menu and panel buttons as a player would: a button is found by what its click does
// (the operation it is bound to, and the bound argument), and clicked only when a player could
// click it (shown, interactable, not covered by an overlay or a lock).
#pragma once

#include "platform/value.h"

#include <string>
#include <string_view>

namespace mp {

class Button;

class ButtonPress {
 public:
  /// The first button, in hierarchy order, bound to `operation` ("Type.Operation" or just
  /// "Operation", with `argument` equal to the bound one when given) that a player could click now;
  /// null when there is none, with `why` saying why each bound button cannot be clicked.
  static Button* find(std::string_view operation, const Value* argument = nullptr, std::string* why = nullptr);
  /// Clicks it; false when no such button can be clicked now.
  static bool press(std::string_view operation, const Value* argument = nullptr);
  /// Whether some button (clickable or not) is bound to it.
  static bool exists(std::string_view operation, const Value* argument = nullptr);
};

}  // namespace mp
