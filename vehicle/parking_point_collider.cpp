/*
 * Counts a parking through the shared gauge, checks at that moment whether the level is complete,
 * and a second later moves the player to the next vehicle. The delayed call to NextCarSelection is
 * queued by parking::frameGauge, not here, and finds the method by its registered name. The count
 * itself is in StaticVariable, so it runs on across the targets of successive vehicles.
 */
#include "vehicle/parking_point_collider.h"

#include "platform/car_controller.h"
#include "platform/progress_store.h"
#include "vehicle/game_controller.h"
#include "vehicle/level_tables.h"
#include "vehicle/parking_steps.h"
#include "vehicle/static_variable.h"
#include "vehicle/ui_manager.h"

namespace mp {

// Completion is tested only in the frame a parking is counted. With a needed count of 2, the first
// parking gives 1 and leads only to the hand-over; the second gives 2 and wins. A stored level
// outside the table yields no count and never completes.
void ParkingPointCollider::update() {
  if (!parking::frameGauge(*this)) return;
  if (!GameController::instance) return;
  auto need = tables::value(GameController::instance->LevelStaticCounts, Prefs::getInt("SelectedLevelIndex", 0));
  if (need && *need == StaticVariable::count) SuccesPart();
}

void ParkingPointCollider::SuccesPart() { parking::succesPart(); }

void ParkingPointCollider::NextCarSelection() {
  if (!UiManager::instance || !GameController::instance) return;
  GameController& gc = *GameController::instance;
  int level = UiManager::instance->LevelIndex;
  if (level < 0 || level > 9) return;
  // p: the vehicle handed from; n: the vehicle handed to.
  static constexpr int kFrom[10] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13};
  // Level 2 gives p = 3 and n = 4.
  int p = kFrom[level], n = p + 1;
  auto endOn = [&] {
    GameObject* end = tables::object(gc.endPositions, n);
    if (!end) return false;
    end->setActive(true);
    return true;
  };
  if (!parking::leaveEndPosition(gc.endPositions, p)) return;
  // Stops the old vehicle's target from casting its ray and driving the shared gauge alongside the
  // new one.
  if (!parking::switchBelow<ParkingPointCollider>(tables::object(gc.vehicles, p), false)) return;
  if (level == 0) {
    if (!endOn() || !parking::switchBelow<ParkingPointCollider>(tables::object(gc.vehicles, n), true)) return;
    gc.VehicleSelection(n);
    return;
  }
  if (level == 1) {
    Transform* vehicle = transform().parent();
    if (!vehicle || !vehicle->child(0)) return;
    // Turns back on the child that frameGauge switched off when this vehicle parked.
    vehicle->child(0)->gameObject().setActive(true);
  }
  gc.VehicleSelection(n);
  if (!endOn() || !parking::switchBelow<ParkingPointCollider>(tables::object(gc.vehicles, n), true)) return;
  GameObject* next = tables::object(gc.vehicles, n);
  auto* car = next ? next->getComponent<CarController>() : nullptr;
  if (!car) return;
  // VehicleSelection sets only the control flag; the component has to be enabled separately.
  car->setEnabled(true);
}

void ParkingPointCollider::registerType() {
  ClassBuilder<ParkingPointCollider>("ParkingPointCollider")
      .op("NextCarSelection", &ParkingPointCollider::NextCarSelection)
      .op("SuccesPart", &ParkingPointCollider::SuccesPart);
}

}  // namespace mp
