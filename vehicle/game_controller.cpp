/*
 * Opens a level in two stages, using UiManager's LevelIndex to pick entries in the Levels and
 * RotatorCamera tables. On start the level root goes on, the car camera and controls go off, and
 * the LevelCheck routine begins. After its wait, that routine selects the vehicle and restores
 * camera, controls and panels. Either stage stops at the first missing object and leaves its
 * earlier changes in place.
 */
#include "vehicle/game_controller.h"

#include "platform/car_controller.h"
#include "platform/chase_camera.h"
#include "platform/engine.h"
#include "platform/vehicle_registry.h"
#include "vehicle/level_links.h"
#include "vehicle/level_tables.h"
#include "vehicle/ui_manager.h"

namespace mp {

Ref<GameController> GameController::instance;

namespace {
// Indexed by level, giving an index into `vehicles`: level 3 starts with vehicle 5.
constexpr int kFirstVehicle[10] = {0, 2, 3, 5, 6, 8, 9, 11, 12, 14};

// False means the reference is empty, even when switching off, so callers can chain calls and stop
// there.
bool activate(const Ref<GameObject>& o, bool on) {
  if (!o) return false;
  o->setActive(on);
  return true;
}
}  // namespace

int GameController::firstVehicle(int level) { return level >= 0 && level <= 9 ? kFirstVehicle[level] : -1; }

void GameController::awake() { instance = this; }

void GameController::start() {
  LevelCheckForRotation();
  beginPlay();
}

void GameController::VehicleSelection(int32_t num) {
  GameObject* v = showVehicle(num);
  if (!v) return;
  // Qualified because the inherited member CarController hides the component type of the same
  // name.
  auto* car = v->getComponent<mp::CarController>();
  VehicleRegistry::setActivePlayer(car);
  if (car) car->control = true;
}

void GameController::LevelCheckForRotation() {
  if (!UiManager::instance) return;
  int level = UiManager::instance->LevelIndex;
  if (level < 0 || level > 9) return;
  GameObject* root = tables::object(Levels, level);
  if (!root) return;
  root->setActive(true);
  if (!activate(CarCamera, false) || !activate(CarController, false)) return;
  // Level 0 shows its timer during the intro; the other levels get theirs when LevelCheck resumes.
  if (level == 0 && !activate(UiManager::instance->Timer, true)) return;
  startRoutine("LevelCheck", LevelCheck(10));
}

Routine GameController::LevelCheck(float delayTime) {
  if (!UiManager::instance) co_return;
  int level = UiManager::instance->LevelIndex;
  GameObject* intro = tables::object(RotatorCamera, level);
  if (!intro) co_return;
  intro->setActive(true);
  co_await WaitSeconds{delayTime};
  intro->setActive(false);
  int v = firstVehicle(level);
  VehicleSelection(v);
  if (!activate(CarCamera, true) || !activate(CarController, true)) co_return;
  UiManager& ui = *UiManager::instance;
  // Passing this loop proves MapPlayer is set, which the dereference for the arrow below relies
  // on.
  for (Ref<GameObject>* o : {&ui.Timer, &ui.Map, &ui.MapPlayer, &ui.Pause})
    if (!activate(*o, true)) co_return;
  GameObject* vehicle = tables::object(vehicles, v);
  if (!vehicle) co_return;
  links::pointArrow(*ui.MapPlayer, &vehicle->transform());
  if (auto* chase = CarCamera->getComponentInChildren<ChaseCamera>(true)) chase->setTarget(vehicle);
}

void GameController::registerType() {
  ClassBuilder<GameController> b("GameController");
  b.staticField("instance", &GameController::instance);
  registerLayout(b)
      .field("LevelStaticCounts", &GameController::LevelStaticCounts)
      .op("VehicleSelection", &GameController::VehicleSelection)
      .op("LevelCheckForRotation", &GameController::LevelCheckForRotation)
      .op("LevelCheck", &GameController::LevelCheck);
}

}  // namespace mp
