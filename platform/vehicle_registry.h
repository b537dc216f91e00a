// The vehicle package's scene registry: which car controller the player drives now.
#pragma once

#include "platform/component.h"

namespace mp {

class CarController;

/// Holds the active player vehicle; a scene may carry one as a component, but the registry is static.
///
/// Adoption: when, at a physics step, the registry holds no active player vehicle that is active in
/// the hierarchy and enabled, it adopts the first car (in the order the cars woke) that is active in
/// the hierarchy, enabled and has its control switch on, before that step's controls are applied.
/// So a level that only switches a car on (and leaves the registry alone) still hands it to the
/// player; a registered car that is parked (switched off) gives way to the next one switched on.
class VehicleRegistry : public Component {
 public:
  /// The car controller that takes the on-screen car controls; null: none.
  static Ref<CarController> activePlayer;
  static void setActivePlayer(CarController* c);
  static CarController* active();
  /// Whether the registered car can hold the controls (it exists, is active and enabled).
  static bool holdsLiveVehicle();

  static void registerType();
};

}  // namespace mp
