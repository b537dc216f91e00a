// Paints the debug pass's shapes over the scene, seen as the screen pass saw the world (the screen
// camera, or the parking camera while it is on), onto a Dear ImGui draw list (after the scene,
// before the UI). Lines crossing behind the camera are cut at its near
// plane, so nothing behind the player is smeared across the screen.
#pragma once

#include "platform/debug_draw.h"
#include "platform/math.h"

#include <vector>

struct ImDrawList;

namespace mp {

class DebugPainter {
 public:
  /// Draws `shapes` as seen through `viewProj` (whose right on screen is `right` in the world) on a
  /// screen of w x h points (top left origin).
  static void draw(ImDrawList& list, const std::vector<DebugShape>& shapes, const Mat4& viewProj, const Vec3& right,
                   float w, float h);
};

}  // namespace mp
