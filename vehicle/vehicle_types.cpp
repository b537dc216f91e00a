/*
 * Registers the vehicle-mode components in one call by running the registerType of each class,
 * which hands its name and members to a ClassBuilder. A new component class of this mode needs its
 * header and its call added here.
 */
#include "vehicle/vehicle_types.h"

#include "vehicle/collisiondetection.h"
#include "vehicle/game_controller.h"
#include "vehicle/game_controller1.h"
#include "vehicle/parking_point_collider.h"
#include "vehicle/parking_point_collider1.h"
#include "vehicle/static_variable.h"
#include "vehicle/time_controller.h"
#include "vehicle/truck_parking_collider.h"
#include "vehicle/ui_manager.h"

namespace mp {

void registerVehicleTypes() {
  StaticVariable::registerType();
  UiManager::registerType();
  GameController::registerType();
  GameController1::registerType();
  ParkingPointCollider::registerType();
  ParkingPointCollider1::registerType();
  TruckParkingCollider::registerType();
  collisiondetection::registerType();
  TimeController::registerType();
}

}  // namespace mp
