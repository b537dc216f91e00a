/*
 * Waking runs the base class's own awake before publishing the horse, and the jump operation only
 * plays an animation state, moving nothing itself.
 */
#include "characters/horse_controller.h"

namespace mp {

Ref<Horse_Controller> Horse_Controller::instance;

void Horse_Controller::awake() {
  BodyController::awake();
  instance = this;
}

void Horse_Controller::HorseJump() {
  if (Animator* anim = animator_.get()) anim->play("horse_rear_up");
}

void Horse_Controller::registerType() {
  ClassBuilder<Horse_Controller> b("Horse_Controller");
  b.staticField("instance", &Horse_Controller::instance);
  registerShared(b);
  b.op("HorseJump", &Horse_Controller::HorseJump);
}

}  // namespace mp
