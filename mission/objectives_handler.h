// The mission table of a mission-mode scene: starts the selected mission, spawns each objective's
// player, switches the objective's objects on and off, counts checkpoint and parking reports and
// tells the play controller when the last objective is done.
#pragma once

#include "platform/component.h"
#include "platform/ui.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mp {

class CheckPoint;

enum class ObjectiveTypes : int32_t { Park = 0, CheckPoints = 1, Race = 2 };

struct AssociateObject {
  /// Deactivate the object when its objective is cleared.
  bool DeActivateAfterCompletion = false;
  Ref<GameObject> AssociatedObject;
};

struct Objective {
  ObjectiveTypes ObjectiveType = ObjectiveTypes::Park;
  /// Template of the player object spawned when the objective starts.
  Ref<GameObject> Player;
  Ref<Transform> SpawnPoint;
  /// Checkpoint counter: the number of checkpoints at the start, lowered by reports.
  int32_t Count = 0;
  std::vector<Ref<CheckPoint>> CheckPoints;
  std::vector<AssociateObject> AssociatedObjects;
};

struct Mission {
  std::string Statment;
  std::vector<Objective> Objectives;
};

class ObjectivesHandler : public Component {
 public:
  /// Set when the component wakes.
  static Ref<ObjectivesHandler> instance;

  /// Indexed by the mission-mode level number.
  std::vector<Mission> AllMissions;
  Ref<Label> Num;
  Ref<Label> TotalNum;
  /// The player spawned for the running objective.
  Ref<GameObject> Player_Instanced;

  void awake() override;

  /// The statement of mission `index`; empty for a level outside the table.
  std::string GetStatment(int32_t index);
  void InitMission(int32_t index);
  void InitObjective(int32_t index);
  void ClearObjective(int32_t index);
  void Progressed();
  void Progressed(float t);
  void Parked();
  void CheckPointCrossed();
  void RacePointCleared() {}

  int missionCount() const { return static_cast<int>(AllMissions.size()); }
  int32_t currentMission() const { return CurrentMission; }
  int32_t currentObjective() const { return CurrentObjective; }
  int32_t progressValue() const { return progress; }
  /// Whether the mission's last objective is done (the play controller has been told).
  bool succeeded() const { return succeeded_; }

  static void registerType();

 private:
  /// The running mission, or nullptr before a mission starts.
  Mission* running();
  Objective* current();
  void advance(float successDelay);
  void show(const Ref<Label>& label, int value);

  int32_t CurrentMission = 0;
  int32_t CurrentObjective = 0;
  int32_t progress = 0;
  bool started_ = false;
  /// A mission succeeds once: later reports on the last objective schedule nothing more, so one
  /// win unlocks one level and sends one completion event.
  bool succeeded_ = false;
};

}  // namespace mp
