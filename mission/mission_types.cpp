/*
 * Makes the mission-mode types known to the platform's type registry in one call, going from the
 * parts to the classes that hold them.
 */
#include "mission/mission_types.h"

#include "mission/check_point.h"
#include "mission/game_manager.h"
#include "mission/gate_opening.h"
#include "mission/objectives_handler.h"
#include "mission/parker.h"
#include "mission/parking_loading.h"
#include "mission/remove_parker_visiblilty.h"
#include "mission/timeup.h"

namespace mp {

void registerMissionTypes() {
  CheckPoint::registerType();  // before the records that hold checkpoint references
  // The names and numbers match the enumerators of ObjectiveTypes; a new kind of objective has to
  // be added in both places.
  Types::enumeration<ObjectiveTypes>("ObjectiveTypes", {{"Park", 0}, {"CheckPoints", 1}, {"Race", 2}});
  Types::record<AssociateObject>("AssociateObject")
      .field("DeActivateAfterCompletion", &AssociateObject::DeActivateAfterCompletion)
      .field("AssociatedObject", &AssociateObject::AssociatedObject);
  // Comes after the enumeration and AssociateObject, which its fields use, and before Mission,
  // which holds a list of objectives.
  Types::record<Objective>("Objective")
      .field("ObjectiveType", &Objective::ObjectiveType)
      .field("Player", &Objective::Player)
      .field("SpawnPoint", &Objective::SpawnPoint)
      .field("Count", &Objective::Count)
      .field("CheckPoints", &Objective::CheckPoints)
      .field("AssociatedObjects", &Objective::AssociatedObjects);
  Types::record<Mission>("Mission").field("Statment", &Mission::Statment).field("Objectives", &Mission::Objectives);
  GameManager::registerType();
  // Its AllMissions field is a list of Mission, so the three records are registered by now.
  ObjectivesHandler::registerType();
  GateOpening::registerType();
  Parker::registerType();
  RemoveParkerVisiblilty::registerType();
  ParkingLoading::registerType();
  timeup::registerType();
}

}  // namespace mp
