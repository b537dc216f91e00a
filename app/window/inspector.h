// The F1 inspector: objects by scene, their components and reflected fields (live, editable),
// the time scale, the quality level and the last log lines, drawn with Dear ImGui.
#pragma once

#include "platform/debug_draw.h"
#include "platform/handle.h"

#include <optional>

namespace mp {

class Inspector {
 public:
  bool open = false;
  /// Field edits change a run in ways a recording does not hold; while recording they are shown
  /// read-only.
  bool readOnly = false;
  /// The debug-draw pass over the scene (F2), and which of its layers show.
  bool debugDraw = false;
  DebugLayers debugLayers;

  /// Draws the inspector window (when open). A time-scale change is handed back, to be fed before
  /// the next frame like any other input.
  void draw(double frameSeconds, size_t objectsDrawn);
  /// The object chosen in the tree (what "selected" means to the debug pass); null when none.
  GameObject* selected() const;
  std::optional<double> takeTimeScale() {
    auto t = timeScale_;
    timeScale_.reset();
    return t;
  }

 private:
  void objectTree();
  void objectPanel();
  Handle selected_;
  std::optional<double> timeScale_;
};

}  // namespace mp
