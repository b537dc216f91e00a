// The level controller of vehicle-mode levels 0 to 9: activates the level's objects, runs its
// 10-second intro camera, then hands the level's first vehicle to the player under the car
// controls and the chase camera. It does nothing for levels outside 0 to 9.
#pragma once

#include "vehicle/level_layout.h"

namespace mp {

class GameController : public LevelLayout {
 public:
  /// The scene's controller of levels 0 to 9; set on wake.
  static Ref<GameController> instance;

  void awake() override;
  void start() override;

  /// Makes vehicle `num` the player's current one: its end position, the minimap arrow, its
  /// marker, the registry's active player vehicle and its control switch.
  void VehicleSelection(int32_t num);
  void LevelCheckForRotation();
  Routine LevelCheck(float delayTime);

  /// The first vehicle of a level 0 to 9 (the table of levels); -1 for any other level.
  static int firstVehicle(int level);

  static void registerType();
};

}  // namespace mp
