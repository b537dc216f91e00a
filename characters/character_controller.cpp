/*
 * Registers this class with the base's shared fields and operations alone.
 */
#include "characters/character_controller.h"

namespace mp {

void Character_Controller::registerType() {
  ClassBuilder<Character_Controller> b("Character_Controller");
  registerShared(b);
}

}  // namespace mp
