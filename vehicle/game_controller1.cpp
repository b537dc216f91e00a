#include "vehicle/game_controller1.h"

#include "platform/chase_camera.h"
#include "platform/engine.h"
#include "vehicle/level_links.h"
#include "vehicle/level_tables.h"
#include "vehicle/ui_manager.h"

namespace mp {

Ref<GameController1> GameController1::instance;

namespace {

// Keep differs from Off: the object is not touched and may even be missing.
enum class Switch { On, Off, Keep };

/// One row of the table of levels 10 to 19.
struct Row {
  int vehicle;
  Switch animalCamera, joyStick, carCamera, carController;
  int chaseTarget;  ///< -1: the chase camera keeps its target
  int soldiersAt;   ///< -1: the soldiers are not pointed
};

constexpr Switch On = Switch::On, Off = Switch::Off, Keep = Switch::Keep;
// The row index is the level minus 10. Level 13 reads row 3: vehicle 5 is selected, the rider
// camera and joystick go off, the car camera and controls go on, and the chase camera is set on
// vehicle 5. In level 18 the player starts on vehicle 12 while the soldiers are pointed at 13.
constexpr Row kRows[10] = {
    {0, On, On, Keep, Off, -1, 0},      // 10
    {2, Off, Off, On, On, -1, -1},      // 11
    {3, On, On, Keep, Off, -1, 3},      // 12
    {5, Off, Off, On, On, 5, -1},       // 13
    {6, On, On, Keep, Off, -1, 6},      // 14
    {8, Off, Off, On, On, -1, -1},      // 15
    {9, On, On, Keep, Off, -1, 9},      // 16
    {11, Off, Off, On, On, -1, -1},     // 17
    {12, On, On, Off, Off, -1, 13},     // 18
    {14, Off, Off, On, On, -1, -1},     // 19
};

// A missing object counts as failure only when it has to be switched, so level 10 runs without a
// CarCamera while level 11 stops there.
bool apply(const Ref<GameObject>& o, Switch s) {
  if (s == Keep) return true;
  if (!o) return false;
  o->setActive(s == On);
  return true;
}

}  // namespace

void GameController1::awake() { instance = this; }

void GameController1::start() {
  LevelCheck();
  beginPlay();
}

void GameController1::VehicleSelection(int32_t num) {
  GameObject* v = showVehicle(num);
  if (!v) return;
  selected_ = v;
  // The rider camera follows the body the player steers now, the new one after a hand-over.
  if (AnimalCamera) links::followBody(*AnimalCamera, &v->transform());
}

// An unknown vehicle number still visits the soldiers and gives them a null target. Children
// without EnemyFollow are passed over, as the result of pointSoldier is not used.
void GameController1::setRefOfTargets(int32_t num) {
  Transform* parent = parentSoldiers.get();
  if (!parent) return;
  GameObject* v = tables::object(vehicles, num);
  // The count is read again on every pass: a soldier may leave the squad while it is pointed.
  for (size_t i = 0; i < parent->childCount(); ++i)
    links::pointSoldier(parent->child(i)->gameObject(), v ? &v->transform() : nullptr);
}

void GameController1::LevelCheck() {
  if (!UiManager::instance) return;
  UiManager& ui = *UiManager::instance;
  int level = ui.LevelIndex;
  if (level < 10 || level > 19) return;
  // The range check above keeps this index within 0 to 9.
  const Row& row = kRows[level - 10];
  GameObject* root = tables::object(Levels, level - 10);
  if (!root) return;
  root->setActive(true);
  VehicleSelection(row.vehicle);
  if (!apply(AnimalCamera, row.animalCamera) || !apply(JoyStick, row.joyStick) || !apply(CarCamera, row.carCamera) ||
      !apply(CarController, row.carController))
    return;
  if (row.chaseTarget >= 0) {
    // Needed because a Keep in the carCamera column passes apply without proving that the camera
    // exists.
    if (!CarCamera) return;
    if (auto* chase = CarCamera->getComponentInChildren<ChaseCamera>(true))
      chase->setTarget(tables::object(vehicles, row.chaseTarget));
  }
  for (Ref<GameObject>* o : {&ui.Map, &ui.MapPlayer, &ui.Pause}) {
    if (!*o) return;
    (*o)->setActive(true);
  }
  // The countdown of these levels starts with play (levels 10 to 19 share the times of 0 to 9).
  if (!ui.Timer) return;
  ui.Timer->setActive(true);
  GameObject* v = tables::object(vehicles, row.vehicle);
  if (!v) return;
  // The loop above has already returned if MapPlayer was missing, so it can be dereferenced here.
  links::pointArrow(*ui.MapPlayer, &v->transform());
  if (row.soldiersAt >= 0) setRefOfTargets(row.soldiersAt);
}

void GameController1::registerType() {
  ClassBuilder<GameController1> b("GameController1");
  b.staticField("instance", &GameController1::instance);
  registerLayout(b)
      .field("AnimalCamera", &GameController1::AnimalCamera)
      .field("JoyStick", &GameController1::JoyStick)
      .field("LevelStaticCounts", &GameController1::LevelStaticCounts)
      .field("parentSoldiers", &GameController1::parentSoldiers)
      .op("VehicleSelection", &GameController1::VehicleSelection)
      .op("setRefOfTargets", &GameController1::setRefOfTargets)
      .op("LevelCheck", &GameController1::LevelCheck);
}

}  // namespace mp
