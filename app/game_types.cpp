// Registers every game component class with the runtime, once, in a fixed order.
#include "app/game_types.h"

#include "characters/characters_types.h"
#include "hud/hud_types.h"
#include "mission/mission_types.h"
#include "monetisation/monetisation_types.h"
#include "platform/engine.h"
#include "shell/shell_types.h"
#include "vehicle/vehicle_types.h"

namespace mp {

void registerGameTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registerPlatformTypes();
  registerMonetisationTypes();
  registerShellTypes();
  registerCharactersTypes();
  registerVehicleTypes();
  registerHudTypes();
  registerMissionTypes();
}

}  // namespace mp
