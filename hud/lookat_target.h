// A pointer that turns only about its parent's vertical axis: ten times a second of game time an
// auxiliary object aims at the target on all three axes, and the pointer copies just its yaw.
#pragma once

#include "platform/component.h"

namespace mp {

class LookatTarget : public Component {
 public:
  static constexpr double kPeriod = 0.1;

  Ref<Transform> Target;
  Ref<Transform> DummyArrow;

  /// Schedules PointToTarget every kPeriod seconds, first after kPeriod.
  void start() override;
  /// One pointing step.
  void PointToTarget();
  static void registerType();
};

}  // namespace mp
