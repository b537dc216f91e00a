// Draws the UI model over the scene with Dear ImGui's draw lists: canvases by sort order, then
// elements in hierarchy order, each at its rect for the current screen size.
#pragma once

#include "platform/math.h"

#include <string>
#include <vector>

struct ImDrawList;
struct ImFont;

namespace mp {

class GameObject;
class LoadingOverlays;
class SceneRenderer;

/// Where the pointer is and what it is doing, for the buttons' hover and press looks.
struct PointerLook {
  Vec2 position{-1, -1};  ///< UI pixels, y up
  bool held = false;
  const GameObject* pressed = nullptr;  ///< the button, toggle or slider the press began on
  const GameObject* focused = nullptr;  ///< the button the keyboard's focus is on
};

class UiPainter {
 public:
  /// Draws every shown canvas into `list` for a screen of `width` x `height`, in UI order. With
  /// `overlays`, the loading overlays' elements are set aside instead (returned, in order) for
  /// drawOver() to paint above what the window draws next.
  static std::vector<const GameObject*> draw(ImDrawList& list, const SceneRenderer& scene, float width, float height,
                                             const PointerLook& pointer, LoadingOverlays* overlays = nullptr);
  /// Paints elements set aside by draw().
  static void drawOver(ImDrawList& list, const SceneRenderer& scene, float width, float height, const PointerLook& pointer,
                       const std::vector<const GameObject*>& elements);
  /// The font labels are drawn with (ImGui's default when none is set).
  static void setFont(ImFont* font);
  static ImFont* font();
  /// Shown images whose sprite is that name (a render texture's UI image), in draw order.
  static std::vector<GameObject*> imagesShowing(const std::string& sprite);
  /// The button, toggle or slider an element belongs to (itself or a parent), or nullptr.
  static GameObject* controlOf(GameObject* element);
};

}  // namespace mp
