/*
 * Runs the shared gauge step each frame and, in the frame of a parking, compares the shared
 * counter with the selected level's count. A match completes the level. The hand-over runs
 * separately, through the call that the gauge step schedules by name, and passes play from one
 * vehicle to the next.
 */
#include "vehicle/parking_point_collider.h"

#include "platform/progress_store.h"
#include "vehicle/game_controller.h"
#include "vehicle/level_tables.h"
#include "vehicle/parking_steps.h"
#include "vehicle/part_switches.h"
#include "vehicle/static_variable.h"
#include "vehicle/ui_manager.h"

namespace mp {

void ParkingPointCollider::update() {
  if (!parking::frameGauge(*this)) return;
  if (!GameController::instance) return;
  auto need = tables::value(GameController::instance->LevelStaticCounts, Prefs::getInt("SelectedLevelIndex", 0));
  // Tested by equality, and only in a parking frame: with a count of 2, the first parking leaves 1
  // and play goes on, and the second completes the level.
  if (need && *need == StaticVariable::count) SuccesPart();
}

void ParkingPointCollider::SuccesPart() { parking::succesPart(); }

void ParkingPointCollider::NextCarSelection() {
  if (!UiManager::instance || !GameController::instance) return;
  GameController& gc = *GameController::instance;
  int level = UiManager::instance->LevelIndex;
  if (level < 0 || level > 9) return;
  // p: the vehicle handed from; n: the vehicle handed to.
  int p = parking::handedFrom(level), n = p + 1;
  if (!parking::leaveEndPosition(gc.endPositions, p)) return;
  if (!switchBelow<ParkingPointCollider>(tables::object(gc.vehicles, p), false)) return;
  // Level 0 prepares the next spot and target before selecting the vehicle, and leaves the car
  // controller alone; the other levels select first and then call takeOver, which switches that
  // controller on too.
  if (level == 0) {
    if (!parking::showEndPosition(gc.endPositions, n) ||
        !switchBelow<ParkingPointCollider>(tables::object(gc.vehicles, n), true))
      return;
    gc.VehicleSelection(n);
    return;
  }
  if (level == 1 && !parking::showMarker(*this)) return;
  gc.VehicleSelection(n);
  if (!parking::showEndPosition(gc.endPositions, n)) return;
  parking::takeOver(gc.vehicles, n);
}

void ParkingPointCollider::registerType() {
  ClassBuilder<ParkingPointCollider>("ParkingPointCollider")
      .op("NextCarSelection", &ParkingPointCollider::NextCarSelection)
      .op("SuccesPart", &ParkingPointCollider::SuccesPart);
}

}  // namespace mp
