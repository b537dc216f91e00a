// The vehicle package's chase camera: follows its target from behind and above, easing towards the
// target's heading and height rather than sitting rigidly on it. With no target it follows the
// registry's active player vehicle; with `followActivePlayer` on, that vehicle goes before the
// target, so a scene whose levels hand the controls from car to car keeps the driven one in view.
#pragma once

#include "platform/component.h"

namespace mp {

class ChaseCamera : public Component {
 public:
  /// What it follows; null: the registry's active player vehicle, or it stays where it is.
  Ref<Transform> target;
  /// The registry's active player vehicle, when active, goes before `target`.
  bool followActivePlayer = false;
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
  /// What it follows this frame.
  Transform* followed() const;
  bool snapNext_ = true;
  /// The body followed last frame: a new one is snapped to rather than swept to.
  Ref<Transform> last_;
};

}  // namespace mp
