/*
 * Watches the ground below the target and runs a timed routine while it is over a parking spot.
 * update starts and cancels that routine, Parking fills the bar and ends in Parked, and Parked
 * counts the result, queues the hand-over and checks for completion. ParkingCheck marks a running
 * attempt and ParkedCheck a finished one.
 */
#include "vehicle/parking_point_collider1.h"

#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/progress_store.h"
#include "vehicle/game_controller1.h"
#include "vehicle/level_links.h"
#include "vehicle/level_tables.h"
#include "vehicle/parking_steps.h"
#include "vehicle/static_variable.h"
#include "vehicle/ui_manager.h"

namespace mp {

void ParkingPointCollider1::start() {
  if (!UiManager::instance || !UiManager::instance->ParkingImage) return;
  GameObject& gauge = *UiManager::instance->ParkingImage;
  Image* img = gauge.getComponent<Image>();
  if (!img) img = gauge.getComponentInChildren<Image>(true);
  // May stay null when the gauge has no image; parking then works without a visible bar.
  FillBar = img;
  if (img) img->setFill(0);
}

void ParkingPointCollider1::update() {
  if (ParkedCheck) return;
  RaycastHit hit;
  // A ray that hits nothing leaves a running attempt as it is; only a hit on some other collider
  // resets it.
  if (!Physics::raycast(transform().position(), Vec3(0, -1, 0), 3, hit) || !hit.collider) return;
  if (hit.collider->gameObject().compareTag("ParkPoint")) {
    // Without this flag a new routine would start on every frame spent over the spot.
    if (!ParkingCheck) {
      ParkingCheck = true;
      startRoutine("Parking");
    }
    return;
  }
  ParkingCheck = false;
  if (FillBar) FillBar->setFill(0);
  // Without this the routine would go on after the target has left the spot and still count a
  // parking.
  stopAllRoutines();
}

Routine ParkingPointCollider1::Parking() {
  float e = 0;
  while (e < 2) {
    // Half a second in, e is 0.5 and the bar shows 0.25. Progress follows deltaTime, so it does
    // not depend on the frame rate.
    if (FillBar) FillBar->setFill(e / 2);
    e += Time::deltaTime();
    co_await NextFrame{};
  }
  // The loop last drew a value below 1, so the full bar is set separately.
  if (FillBar) FillBar->setFill(1);
  Parked();
}

void ParkingPointCollider1::Parked() {
  // One result per level: once it is won, failed or timed out, nothing parks any more.
  if (UiManager::instance && UiManager::instance->hasResult()) return;
  StaticVariable::count += 1;
  // Ends the checks in update for good, so this target cannot count twice and needs no switching
  // off at the hand-over.
  ParkedCheck = true;
  if (StaticVariable::count > 0) invoke("NextCarSelection", 1);
  int level = Prefs::getInt("SelectedLevelIndex", 0);
  // A level the counts do not cover shows its count as -1 and never completes.
  int32_t need = -1;
  if (GameController1::instance) need = tables::value(GameController1::instance->LevelStaticCounts, level).value_or(-1);
  Log::info("game : " + std::to_string(level) + " and " + std::to_string(need) + " and " +
            std::to_string(StaticVariable::count));
  // The test for need >= 0 keeps the -1 of an uncovered level from ever matching.
  if (need >= 0 && need == StaticVariable::count) SuccesPart();
}

void ParkingPointCollider1::SuccesPart() { parking::succesPart(); }

void ParkingPointCollider1::NextCarSelection() {
  if (!UiManager::instance || !GameController1::instance) return;
  GameController1& gc = *GameController1::instance;
  int level = UiManager::instance->LevelIndex;
  int p;
  switch (level) {
    case 10: p = 0; break;
    case 12: p = 3; break;
    case 14: p = 6; break;
    case 16: p = 9; break;
    case 18: p = 12; break;
    // The other levels have no second body to hand over to, so a parking there only counts.
    default: return;
  }
  int n = p + 1;
  if (!parking::leaveEndPosition(gc.endPositions, p)) return;
  GameObject* end = tables::object(gc.endPositions, n);
  if (!end) return;
  end->setActive(true);
  // Control leaves the old rider before the soldiers and the follow camera move to the new body.
  // In level 14 that is from vehicle 6 to 7.
  if (!links::stopRider(gameObject())) return;
  gc.setRefOfTargets(n);
  gc.VehicleSelection(n);
}

void ParkingPointCollider1::registerType() {
  ClassBuilder<ParkingPointCollider1>("ParkingPointCollider1")
      .field("FillBar", &ParkingPointCollider1::FillBar)
      .field("ParkingCheck", &ParkingPointCollider1::ParkingCheck)
      .field("ParkedCheck", &ParkingPointCollider1::ParkedCheck)
      .op("Parking", &ParkingPointCollider1::Parking)
      .op("Parked", &ParkingPointCollider1::Parked)
      .op("NextCarSelection", &ParkingPointCollider1::NextCarSelection)
      .op("SuccesPart", &ParkingPointCollider1::SuccesPart);
}

}  // namespace mp
