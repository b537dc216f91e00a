// The man on foot (and the dog's walking): joystick steering whose mover calls are always made.
#pragma once

#include "characters/body_controller.h"

namespace mp {

class Character_Controller : public BodyController {
 public:
  static void registerType();

 protected:
  bool moverCallsAllowed() const override { return true; }
};

}  // namespace mp
