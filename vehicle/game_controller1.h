// The level controller of vehicle-mode levels 10 to 19, which start at once: the even levels hand
// the player a rider or an animal on the joystick and point the soldiers at a vehicle, the odd
// levels hand the player a truck under the car controls. It does nothing for other levels.
#pragma once

#include "vehicle/level_layout.h"

namespace mp {

class GameController1 : public LevelLayout {
 public:
  /// The scene's controller of levels 10 to 19; set on wake.
  static Ref<GameController1> instance;

  /// The camera rig that follows a rider or an animal.
  Ref<GameObject> AnimalCamera;
  Ref<GameObject> JoyStick;
  /// Parent whose direct children are the level's soldiers; may be absent.
  Ref<Transform> parentSoldiers;

  void awake() override;
  void start() override;

  /// Vehicle `num`'s end position, the vehicle, the minimap arrow and its marker on; the registry
  /// and the control switch are left as they are (the registry adopts a car switched on). The
  /// follow camera of `AnimalCamera` is pointed at the vehicle, so the rider camera always shows
  /// the body the player steers.
  void VehicleSelection(int32_t num);
  /// Points every soldier under `parentSoldiers` at vehicle `num`.
  void setRefOfTargets(int32_t num);
  void LevelCheck();

  /// The body the player steers now: the vehicle last selected (null before any).
  GameObject* selectedBody() const { return selected_.get(); }

  static void registerType();

 private:
  Ref<GameObject> selected_;
};

}  // namespace mp
