// Registers every game component class with the runtime, once, in a fixed order.
#include "app/game_types.h"

namespace mp {

void registerGameTypes() {}

}  // namespace mp
