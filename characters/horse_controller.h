// The horse: joystick steering like the man on foot, published in `instance`, moving only while
// its capsule mover is switched on (turning and "Speed" go on without it), and able to rear up.
#pragma once

#include "characters/body_controller.h"

namespace mp {

class Horse_Controller : public BodyController {
 public:
  /// The most recently woken horse.
  static Ref<Horse_Controller> instance;

  void awake() override;
  /// Plays the state "horse_rear_up".
  void HorseJump();

  static void registerType();

 protected:
  bool moverCallsAllowed() const override { return controller_ && controller_->enabled(); }
};

}  // namespace mp
