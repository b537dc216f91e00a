// The loading overlays: the panels game code shows while it waits (a scene on its way, the short
// waits behind the menu's and the panels' buttons). Content marks them as a component's object
// field named like "Loading" or "Quality_loading"; the window draws them above everything else it
// draws (the whole UI, the game's GUI pass, the controls legend), and while one shows, the pointer
// on it reaches nothing under it.
#pragma once

#include "platform/handle.h"
#include "platform/math.h"

#include <cstdint>
#include <vector>

namespace mp {

class GameObject;
class Scene;

class LoadingOverlays {
 public:
  /// Whether an element is one of the overlays or lies in one. Follows the active scene: the
  /// marking fields are looked up again when it changes.
  bool contains(const GameObject& element);
  /// Whether a shown overlay takes the pointer at this point (UI pixels, y up).
  bool covers(Vec2 point);
  /// Whether any overlay is on screen now.
  bool anyShown();

 private:
  void rescan();
  uint64_t load_ = 0;
  std::vector<Ref<GameObject>> overlays_;
};

}  // namespace mp
