// Registers every game component class with the runtime, once, in a fixed order.
#include "app/game_types.h"

#include "monetisation/monetisation_types.h"
#include "platform/engine.h"

namespace mp {

void registerGameTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registerPlatformTypes();
  registerMonetisationTypes();
}

}  // namespace mp
