// The immediate-mode GUI that game code calls from its onGui() step: a widget is placed where it is
// called and answers at once. The calls of a frame's GUI pass make that frame's draw list, which
// the window paints (through Dear ImGui) over the UI model; headless the list is only kept, and the
// answers come from the pointer that a scenario or the driver holds.
#pragma once

#include "platform/math.h"

#include <cstdint>
#include <vector>

namespace mp {

class Texture;

/// A GUI rectangle: pixels, x right from the left edge, y down from the top of the screen.
struct GuiRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const GuiRect&) const = default;
};

class Gui {
 public:
  /// One widget drawn by the last GUI pass.
  struct Widget {
    enum class Kind { RepeatButton };
    Kind kind = Kind::RepeatButton;
    GuiRect rect;
    const Texture* texture = nullptr;  ///< drawn stretched over the rect; none: a plain box
    bool held = false;                 ///< what the widget answered
  };

  /// A button showing `texture` over `rect`. True in every pass in which the pointer is held down
  /// with its position inside the rect (edges included), as a repeat button reports a held press
  /// every pass rather than once per click. Only valid inside a GUI pass.
  static bool repeatButton(const GuiRect& rect, const Texture* texture);
  /// Whether the pointer, held down, is inside `rect`.
  static bool heldOn(const GuiRect& rect);
  /// The GUI pointer position: Input's pointer turned to y down from the top of the screen.
  static Vec2 pointer();

  /// The widgets of the current frame's GUI pass, in call order (empty before the pass or when
  /// nothing was called).
  static const std::vector<Widget>& drawList();

 private:
  static std::vector<Widget>& list();
};

}  // namespace mp
