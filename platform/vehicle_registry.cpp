/*
 * Keeps the single static reference to the player's car and exposes it to reflection.
 */
#include "platform/vehicle_registry.h"

#include "platform/car_controller.h"

namespace mp {

Ref<CarController> VehicleRegistry::activePlayer;

void VehicleRegistry::setActivePlayer(CarController* c) { activePlayer.reset(c); }
CarController* VehicleRegistry::active() { return activePlayer.get(); }
bool VehicleRegistry::holdsLiveVehicle() {
  CarController* c = activePlayer.get();
  // The null test comes first because an empty registry has no car to ask.
  return c && c->isActiveAndEnabled();
}

void VehicleRegistry::registerType() {
  ClassBuilder<VehicleRegistry>("VehicleRegistry").staticField("activePlayer", &VehicleRegistry::activePlayer);
}

}  // namespace mp
