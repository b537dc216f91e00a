// A look-at camera that drifts sideways: each frame it faces its target, then moves along its own
// right axis one unit per second of game time, so it slowly circles away from the target.
#pragma once

#include "platform/component.h"

namespace mp {

class camrotate : public Component {
 public:
  Ref<Transform> Target;

  void update() override;
  static void registerType();
};

}  // namespace mp
