/*
 * Passes a vehicle request on with the layout's own tables, and begins play by changing the music
 * before setting the clock to normal speed.
 */
#include "vehicle/level_layout.h"

#include "platform/engine.h"
#include "shell/sounds_manager.h"
#include "vehicle/vehicle_selection.h"

namespace mp {

GameObject* LevelLayout::showVehicle(int32_t num) const { return selection::show(endPositions, vehicles, num); }

void LevelLayout::beginPlay() {
  if (SoundsManager* s = SoundsManager::Instance()) s->ToGamePlay();
  Time::setTimeScale(1);
}

}  // namespace mp
