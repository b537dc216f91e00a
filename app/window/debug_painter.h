// Paints the debug pass's shapes over the scene, seen from the screen camera, onto a Dear ImGui
// draw list (after the scene, before the UI). Lines crossing behind the camera are cut at its near
// plane, so nothing behind the player is smeared across the screen.
#pragma once

#include "platform/debug_draw.h"

#include <vector>

struct ImDrawList;

namespace mp {

class Camera;

class DebugPainter {
 public:
  /// Draws `shapes` as `camera` sees them on a screen of w x h points (top left origin).
  static void draw(ImDrawList& list, const std::vector<DebugShape>& shapes, const Camera& camera, float w, float h);
  /// The camera the renderer draws the screen from (the enabled screen camera of highest depth).
  static const Camera* screenCamera();
};

}  // namespace mp
