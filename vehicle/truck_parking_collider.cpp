/*
 * Uses the same gauge step as the general target, but what follows depends on the level. In the
 * odd levels from 11 to 19 a parking completes the level at once, without comparing the counter
 * with a table. In the others update does nothing more, and play continues with the hand-over that
 * the gauge step scheduled. The hand-over treats levels 10 and 11 specially, because a rider is
 * stopped in the first and a different kind of target takes over in the second.
 */
#include "vehicle/truck_parking_collider.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "shell/unlock_rule.h"
#include "vehicle/game_controller1.h"
#include "vehicle/level_links.h"
#include "vehicle/level_tables.h"
#include "vehicle/parking_point_collider.h"
#include "vehicle/parking_point_collider1.h"
#include "vehicle/parking_steps.h"
#include "vehicle/part_switches.h"
#include "vehicle/static_variable.h"
#include "vehicle/ui_manager.h"

namespace mp {

void TruckParkingCollider::update() {
  if (!parking::frameGauge(*this)) return;
  UiManager& ui = *UiManager::instance;  // the gauge step found it
  int level = ui.LevelIndex;
  if (level != 11 && level != 13 && level != 15 && level != 17 && level != 19) return;
  Time::setTimeScale(0);
  ui.SuccessPannel();
  if (!ui.MapPlayer || !ui.Map) return;
  ui.MapPlayer->setActive(false);
  ui.Map->setActive(false);
  if (!GameController1::instance || !GameController1::instance->CarController) return;
  GameController1::instance->CarController->setActive(false);
  // Reset by hand because this path does not go through parking::succesPart, which does it for the
  // general targets.
  StaticVariable::count = 0;
  // Absent, the entry counts as this level; every completion raises it by one.
  UnlockRule::truckStep(level);
  if (level == 11) Log::info("lock: " + std::to_string(Prefs::getInt("UnlockedLevels", 1)));
}

void TruckParkingCollider::NextCarSelection() {
  if (!UiManager::instance || !GameController1::instance) return;
  GameController1& gc = *GameController1::instance;
  int level = UiManager::instance->LevelIndex;
  if (level < 10 || level > 19) return;
  // The table counts from the start of the range: level 13 looks up 3 and gets vehicle 4, so play
  // passes to vehicle 5.
  int p = parking::handedFrom(level - 10), n = p + 1;
  // Here vehicle 0 hands over to 1. What must be stopped is the horse and its rider, not a car,
  // and only when both were found is the next vehicle selected.
  if (level == 10) {
    if (!parking::leaveEndPosition(gc.endPositions, p) || !parking::showEndPosition(gc.endPositions, n) ||
        !links::stopRider(gameObject()))
      return;
    gc.VehicleSelection(n);
    return;
  }
  if (level == 11 && !parking::stopCar(*this)) return;
  if (!parking::leaveEndPosition(gc.endPositions, p)) return;
  if (!switchBelow<ParkingPointCollider>(tables::object(gc.vehicles, p), false)) return;
  if (level == 11 && !parking::showMarker(*this)) return;
  gc.VehicleSelection(n);
  if (!parking::showEndPosition(gc.endPositions, n)) return;
  // Vehicle 2 takes over here and carries the timed kind of target, so takeOver, which looks for
  // the frame-counted kind and a car controller, is not used.
  if (level == 11) {
    switchBelow<ParkingPointCollider1>(tables::object(gc.vehicles, n), true);
    return;
  }
  parking::takeOver(gc.vehicles, n);
}

void TruckParkingCollider::registerType() {
  ClassBuilder<TruckParkingCollider>("TruckParkingCollider").op("NextCarSelection", &TruckParkingCollider::NextCarSelection);
}

}  // namespace mp
