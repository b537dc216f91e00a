// A rigid follower: keeps an exact offset from its target, in world axes or in the target's own
// space, and optionally turns to face it.
#pragma once

#include "platform/component.h"

namespace mp {

class CamFollow : public Component {
 public:
  enum class Space : int { World = 0, Self = 1 };

  Ref<Transform> target;
  Vec3 offsetPosition{0, 0, 0};
  /// Self: the offset turns and scales with the target.
  Space offsetPositionSpace = Space::Self;
  bool lookAt = true;

  void lateUpdate() override { Refresh(); }
  /// One follow step; callable at any time.
  void Refresh();
  static void registerType();
};

}  // namespace mp
