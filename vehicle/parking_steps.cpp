/*
 * Holds the parking logic that several targets call. frameGauge turns frames spent over a spot
 * into one parking: it stops the vehicle, raises the shared counter and schedules the target's own
 * hand-over. That hand-over is then built from the small steps at the end, which return false when
 * an object is missing so that the caller can stop. succesPart ends a level, and reaches the
 * panels, the minimap and the controls through the scene's singletons.
 */
#include "vehicle/parking_steps.h"

#include "platform/car_controller.h"
#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/progress_store.h"
#include "platform/rigid_body.h"
#include "platform/ui.h"
#include "shell/unlock_rule.h"
#include "vehicle/game_controller.h"
#include "vehicle/game_controller1.h"
#include "vehicle/level_tables.h"
#include "vehicle/parking_point_collider.h"
#include "vehicle/part_switches.h"
#include "vehicle/static_variable.h"
#include "vehicle/ui_manager.h"

namespace mp::parking {

namespace {
constexpr float kRayLength = 3;

Image* gaugeImage(GameObject& gauge) {
  // The image on the gauge object itself wins; only without one are its children searched,
  // switched-off ones included.
  if (auto* img = gauge.getComponent<Image>()) return img;
  return gauge.getComponentInChildren<Image>(true);
}
}  // namespace

bool frameGauge(Component& target) {
  RaycastHit hit;
  // A ray that hits nothing within 3 units ends the step with the gauge untouched; a hit on
  // anything but a spot hides and empties it.
  if (!Physics::raycast(target.transform().position(), Vec3(0, -1, 0), kRayLength, hit) || !hit.collider) return false;
  UiManager* ui = UiManager::instance.get();
  GameObject* gauge = ui ? ui->ParkingImage.get() : nullptr;
  if (!gauge) return false;
  Image* fill = gaugeImage(*gauge);
  if (!hit.collider->gameObject().compareTag("ParkPoint")) {
    gauge->setActive(false);
    if (fill) fill->setFill(0);
    return false;
  }
  gauge->setActive(true);
  if (!fill) return false;
  fill->setFill(fill->fill() + 0.01f);
  if (fill->fill() != 1.0f) return false;
  // One result per level: once it is won, failed or timed out, nothing parks any more.
  if (ui->hasResult()) return false;

  Log::info("Enter Collider");
  // The gauge is shared by the targets, so it is emptied here for the next vehicle to start from
  // 0.
  fill->setFill(0);
  Transform* vehicle = target.transform().parent();
  if (!vehicle) return false;
  if (Transform* marker = vehicle->child(0)) marker->gameObject().setActive(false);
  auto* body = target.getComponentInParent<RigidBody>(true);
  if (!body) return false;
  body->setKinematic(true);
  if (!stopCar(target)) return false;
  // With its collider off, the spot can no longer be hit by the ray, so it cannot be counted
  // twice. The returns above come before the counter is raised, so a vehicle lacking a part does
  // not count as parked.
  hit.collider->setEnabled(false);

  StaticVariable::count += 1;
  Log::info("count= " + std::to_string(StaticVariable::count));
  // The call goes by name to the target's own type, which is how each kind of target gets its own
  // hand-over from this shared step. The type must register an op of this name.
  if (StaticVariable::count > 0) target.invoke("NextCarSelection", 1);
  return true;
}

void succesPart() {
  int m = Prefs::getInt("SelectedModeIndex", 0);
  std::string key = "UnlockedLevels" + std::to_string(m);
  Log::info("before : " + std::to_string(Prefs::getInt(key, 0)) + "and " + std::to_string(m) + " and " +
            std::to_string(Prefs::getInt("SelectedLevelIndex", 0)));
  // The clock stops before any object is looked up, so the game stands still even when a missing
  // object ends the steps early.
  Time::setTimeScale(0);
  UiManager* ui = UiManager::instance.get();
  if (!ui) return;
  ui->SuccessPannel();
  if (!ui->MapPlayer) return;
  ui->MapPlayer->setActive(false);
  if (!ui->Map) return;
  ui->Map->setActive(false);
  // The counter is static and outlives the scene, so without this the next level would start with
  // this level's parkings.
  StaticVariable::count = 0;
  m = Prefs::getInt("SelectedModeIndex", 0);
  if (m == 0) {
    if (!GameController::instance || !GameController::instance->CarController) return;
    GameController::instance->CarController->setActive(false);
  } else if (m == 1 || m == 2) {
    if (!GameController1::instance || !GameController1::instance->JoyStick) return;
    GameController1::instance->JoyStick->setActive(false);
  }
  // Reached in a mode other than 0 to 2 as well; there no controls are switched off. For mode 2
  // the key is "UnlockedLevels2".
  UnlockRule::apply(key);
  Log::info("after : " + std::to_string(Prefs::getInt(key, 0)) + "and " + std::to_string(m));
}

bool stopCar(const Component& from) {
  auto* car = switchAbove<CarController>(from.gameObject(), false);
  if (car) car->control = false;
  return car;
}

bool leaveEndPosition(const std::vector<Ref<GameObject>>& endPositions, int p) {
  GameObject* end = tables::object(endPositions, p);
  if (!end) return false;
  end->setActive(false);
  Log::info("instacne endpoint" + end->toString());
  return true;
}

int handedFrom(int levelInRange) {
  // Each pair of levels shares three vehicles: levels 0 and 1 use 0 to 2, levels 2 and 3 use 3 to
  // 5. Level 3 therefore hands over from vehicle 4 to 5, and vehicle 5 is never handed from.
  static constexpr int kFrom[10] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13};
  return levelInRange >= 0 && levelInRange <= 9 ? kFrom[levelInRange] : -1;
}

bool showEndPosition(const std::vector<Ref<GameObject>>& endPositions, int n) {
  GameObject* end = tables::object(endPositions, n);
  if (!end) return false;
  end->setActive(true);
  return true;
}

bool showMarker(Component& target) {
  Transform* vehicle = target.transform().parent();
  if (!vehicle || !vehicle->child(0)) return false;
  vehicle->child(0)->gameObject().setActive(true);
  return true;
}

bool takeOver(const std::vector<Ref<GameObject>>& vehicles, int n) {
  GameObject* next = tables::object(vehicles, n);
  // A null vehicle also gives null here, so next can be used below without a test of its own.
  if (!switchBelow<ParkingPointCollider>(next, true)) return false;
  // Looked up on the vehicle's root object only, whereas stopCar searches upwards from the target.
  auto* car = next->getComponent<CarController>();
  if (!car) return false;
  car->setEnabled(true);
  return true;
}

}  // namespace mp::parking
