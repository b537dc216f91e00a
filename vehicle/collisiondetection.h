// A hazard volume of the rider levels: an object tagged "Miltary" entering it takes the joystick
// away at once and fails the level 3 seconds of scaled time later.
#pragma once

#include "platform/component.h"

namespace mp {

class collisiondetection : public Component {
 public:
  void onTriggerEnter(Collider& other) override;
  void waitfail();
  static void registerType();
};

}  // namespace mp
