// The vehicle package's chase camera: follows its target from behind and above, easing towards the
// target's heading and height rather than sitting rigidly on it.
#pragma once

#include "platform/component.h"

namespace mp {

class ChaseCamera : public Component {
 public:
  /// What it follows; null: it stays where it is.
  Ref<Transform> target;
  /// Behind the target, along its heading.
  float distance = 7;
  /// Above the target's origin.
  float height = 3;
  /// Height above the target's origin that it looks at.
  float lookHeight = 1;
  /// How fast it closes on the wanted height and heading (per second).
  float heightDamping = 3;
  float rotationDamping = 3;

  /// Follows `object` from now on, starting right behind it.
  void setTarget(Ref<GameObject> object);
  /// Jumps to the place behind the target at once.
  void snap();

  void lateUpdate() override;

  static void registerType();

 private:
  void follow(float t);
  bool snapNext_ = true;
};

}  // namespace mp
