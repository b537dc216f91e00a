/*
 * Walks a mission through its objectives one at a time. InitMission marks the table as started and
 * sets up objective 0. Checkpoint and parking reports then reach advance, which clears the
 * finished objective and sets up the next, or hands over to GameManager::OnSucessAfter when none
 * is left. running and current turn the stored indexes into pointers and give nullptr when these
 * do not fit, so reports before the start are ignored.
 */
#include "mission/objectives_handler.h"

#include "hud/mini_map.h"
#include "mission/check_point.h"
#include "mission/game_manager.h"
#include "platform/car_controller.h"
#include "platform/chase_camera.h"
#include "platform/engine.h"
#include "platform/vehicle_registry.h"

namespace mp {

Ref<ObjectivesHandler> ObjectivesHandler::instance;

void ObjectivesHandler::awake() { instance = this; }

Mission* ObjectivesHandler::running() {
  // CurrentMission starts at 0, which is a valid index, so started_ is what tells mission 0 in
  // play from no mission at all.
  if (!started_ || CurrentMission < 0 || CurrentMission >= missionCount()) return nullptr;
  return &AllMissions[static_cast<size_t>(CurrentMission)];
}

Objective* ObjectivesHandler::current() {
  Mission* m = running();
  if (!m || CurrentObjective < 0 || CurrentObjective >= static_cast<int>(m->Objectives.size())) return nullptr;
  return &m->Objectives[static_cast<size_t>(CurrentObjective)];
}

void ObjectivesHandler::show(const Ref<Label>& label, int value) {
  if (label) label->text = std::to_string(value);
}

std::string ObjectivesHandler::GetStatment(int32_t index) {
  if (index < 0 || index >= missionCount()) return {};
  return AllMissions[static_cast<size_t>(index)].Statment;
}

void ObjectivesHandler::InitMission(int32_t index) {
  // A level number outside the table changes nothing: no mission starts, and one already running
  // goes on.
  if (index < 0 || index >= missionCount()) return;
  CurrentMission = index;
  started_ = true;
  InitObjective(0);
}

void ObjectivesHandler::InitObjective(int32_t index) {
  Mission* m = running();
  if (!m || index < 0 || index >= static_cast<int>(m->Objectives.size())) return;
  Objective& o = m->Objectives[static_cast<size_t>(index)];
  // A Race objective goes no further: nothing is spawned or switched on, and the labels keep their
  // text.
  if (o.ObjectiveType != ObjectiveTypes::Park && o.ObjectiveType != ObjectiveTypes::CheckPoints) return;

  int checkpoints = static_cast<int>(o.CheckPoints.size());
  if (o.Player) {
    // Without a spawn point the player appears at the world origin, unrotated.
    Vec3 p = o.SpawnPoint ? o.SpawnPoint->position() : Vec3(0);
    Quat q = o.SpawnPoint ? o.SpawnPoint->rotation() : math::identity();
    Player_Instanced = Objects::instantiate(*o.Player, p, q);
    // The spawned vehicle is the one the player drives from now on; earlier ones coast to a stop.
    if (auto* car = Player_Instanced->getComponentInChildren<CarController>()) VehicleRegistry::setActivePlayer(car);
    // Camera and map have to be pointed at each new spawn, or they would keep following the
    // earlier vehicle.
    if (auto* camera = Objects::findObjectOfType<ChaseCamera>()) camera->setTarget(Player_Instanced);
    if (MiniMap* map = MiniMap::Instance()) map->Target = &Player_Instanced->transform();
  }
  // Refilled at every start, so a Count set in the mission data has no effect on a checkpoint
  // objective.
  if (o.ObjectiveType == ObjectiveTypes::CheckPoints) o.Count = checkpoints;
  CurrentObjective = index;
  for (AssociateObject& a : o.AssociatedObjects)
    if (a.AssociatedObject) a.AssociatedObject->setActive(true);
  if (o.ObjectiveType == ObjectiveTypes::CheckPoints)
    for (Ref<CheckPoint>& c : o.CheckPoints)
      if (c) c->gameObject().setActive(true);
  int objectives = static_cast<int>(m->Objectives.size());
  if (o.ObjectiveType == ObjectiveTypes::Park) {
    show(Num, objectives - progress);
    show(TotalNum, objectives);
  } else {
    // With 5 checkpoints the two labels start as 0 and 5.
    show(Num, checkpoints - o.Count);
    show(TotalNum, checkpoints);
  }
}

void ObjectivesHandler::ClearObjective(int32_t index) {
  Mission* m = running();
  if (!m || index < 0 || index >= static_cast<int>(m->Objectives.size())) return;
  // Only flagged objects are switched off; the others, and the objective's checkpoints, stay as
  // they are.
  for (AssociateObject& a : m->Objectives[static_cast<size_t>(index)].AssociatedObjects)
    if (a.AssociatedObject && a.DeActivateAfterCompletion) a.AssociatedObject->setActive(false);
}

void ObjectivesHandler::advance(float successDelay) {
  Mission* m = running();
  if (!m) return;
  int32_t i = CurrentObjective;
  // With 3 objectives, indexes 0 and 1 move on and index 2 ends the mission. CurrentObjective
  // stays on the last one, so a further report comes back here and stops at succeeded_.
  if (i + 1 >= static_cast<int>(m->Objectives.size())) {
    if (succeeded_) return;
    succeeded_ = true;
    if (GameManager::instance) GameManager::instance->OnSucessAfter(successDelay);
    return;
  }
  // Clearing comes before starting, so an object shared by both objectives goes off and then on
  // again. In the other order it would end up off.
  ClearObjective(i);
  // Set here as well as in InitObjective, which returns for a Race objective before it stores the
  // index.
  CurrentObjective = i + 1;
  InitObjective(i + 1);
}

// Leaves `progress` alone. The 3 is the delay in seconds before the success panel and matters only
// on the last objective.
void ObjectivesHandler::Progressed() { advance(3); }

void ObjectivesHandler::Progressed(float t) {
  --progress;
  advance(t);
}

void ObjectivesHandler::Parked() {
  Objective* o = current();
  if (!o || o->ObjectiveType != ObjectiveTypes::Park) return;
  // With `progress` at 0 a report finishes the objective; above 0 it only refreshes the label.
  if (progress <= 0) Progressed();
  if (Mission* m = running()) show(Num, static_cast<int>(m->Objectives.size()) - progress);
}

void ObjectivesHandler::CheckPointCrossed() {
  Objective* o = current();
  if (!o || o->ObjectiveType != ObjectiveTypes::CheckPoints) return;
  // Each report counts twice while checkpoints remain: the game's rule for how many crossings an
  // objective takes.
  --o->Count;
  // With 5 checkpoints the first report leaves Count at 3, the second at 1, and the third brings
  // it to 0 and completes the objective.
  if (o->Count > 0) --o->Count;
  else Progressed();
  // Fetched again, because Progressed may have moved on to the next objective.
  if (Objective* now = current()) show(Num, static_cast<int>(now->CheckPoints.size()) - now->Count);
}

// Progressed is registered twice under one name; the casts pick the overload for each entry.
void ObjectivesHandler::registerType() {
  ClassBuilder<ObjectivesHandler>("ObjectivesHandler")
      .staticField("instance", &ObjectivesHandler::instance)
      .field("AllMissions", &ObjectivesHandler::AllMissions)
      .field("CurrentMission", &ObjectivesHandler::CurrentMission)
      .field("CurrentObjective", &ObjectivesHandler::CurrentObjective)
      .field("progress", &ObjectivesHandler::progress)
      .field("Num", &ObjectivesHandler::Num)
      .field("TotalNum", &ObjectivesHandler::TotalNum)
      .field("Player_Instanced", &ObjectivesHandler::Player_Instanced)
      .op("GetStatment", &ObjectivesHandler::GetStatment)
      .op("InitMission", &ObjectivesHandler::InitMission)
      .op("InitObjective", &ObjectivesHandler::InitObjective)
      .op("ClearObjective", &ObjectivesHandler::ClearObjective)
      .op("Progressed", static_cast<void (ObjectivesHandler::*)()>(&ObjectivesHandler::Progressed))
      .op("Progressed", static_cast<void (ObjectivesHandler::*)(float)>(&ObjectivesHandler::Progressed))
      .op("Parked", &ObjectivesHandler::Parked)
      .op("CheckPointCrossed", &ObjectivesHandler::CheckPointCrossed)
      .op("RacePointCleared", &ObjectivesHandler::RacePointCleared);
}

}  // namespace mp
