// The mission table: objective order, spawns, associated objects, checkpoint counting and the
// report paths, on objects built in code.
#include "hud/mini_map.h"
#include "mission/check_point.h"
#include "mission/game_manager.h"
#include "mission/mission_fixture.h"
#include "mission/objectives_handler.h"
#include "platform/collider.h"
#include "platform/rigid_body.h"

namespace mp::test {
namespace {

// Drives the mission table with objects made in code instead of a shipped scene. A test builds
// objectives with objective() and associate(), hands them over through start(), and then reports
// progress by calling the handler directly. Results are read from the two labels, the current
// objective, the spawned player and whether the controller has a success scheduled. Objects have
// to be associated before start(), because it moves the list into the handler's table.
class Objectives : public BuiltMission {
 protected:
  // The base class comes first, since it creates the engine and the handler used here. The labels
  // are connected before unfreeze() runs the first frames.
  void SetUp() override {
    BuiltMission::SetUp();
    num = engine->createObject("Num")->addComponent<Label>();
    total = engine->createObject("TotalNum")->addComponent<Label>();
    handler->Num = num;
    handler->TotalNum = total;
    player = engine->createObject("PlayerTemplate");
    player->setActive(false);  // stands in for a template
    spawn = engine->createObject("Spawn");
    spawn->transform().setPosition({5, 1, 7});
    map = engine->createObject("Map")->addComponent<MiniMap>();
    unfreeze();  // start: the controller publishes itself and freezes time for its statement
  }
  // All objectives share one player template and one spawn point, so a new spawn is told apart by
  // its object, not its place. Checkpoints are created inactive, which makes their switching on
  // visible.
  Objective objective(ObjectiveTypes type, int checkpoints = 0) {
    Objective o;
    o.ObjectiveType = type;
    o.Player = player;
    o.SpawnPoint = &spawn->transform();
    for (int i = 0; i < checkpoints; ++i) {
      GameObject* c = engine->createObject("CP" + std::to_string(i));
      c->setActive(false);
      o.CheckPoints.push_back(c->addComponent<CheckPoint>());
    }
    return o;
  }
  // The object starts inactive so that a test can see its objective switch it on. The flag marks
  // it to be switched off again when that objective is finished and another follows.
  GameObject* associate(Objective& o, bool deactivate) {
    GameObject* a = engine->createObject("Assoc" + std::to_string(o.AssociatedObjects.size()));
    a->setActive(false);
    o.AssociatedObjects.push_back({deactivate, a});
    return a;
  }
  void start(std::vector<Objective> objectives) {
    handler->AllMissions = {Mission{"Go", std::move(objectives)}};
    handler->InitMission(0);
  }
  // True between scheduling and firing: it turns false again once the success has been delivered.
  bool successPending() const { return manager->isInvoking("OnSucess"); }

  Label* num = nullptr;
  Label* total = nullptr;
  GameObject* player = nullptr;
  GameObject* spawn = nullptr;
  MiniMap* map = nullptr;
};

TEST_F(Objectives, FourCheckpointsCompleteOnTheThirdReportWithNumShowing0_2_4_Then5) {
  start({objective(ObjectiveTypes::CheckPoints, 4)});
  // Taken from the handler's table, not from the objective passed in. Count was left alone by
  // objective(), so the 4 is filled in when the mission starts.
  Objective& o = handler->AllMissions[0].Objectives[0];
  EXPECT_EQ(o.Count, 4);
  EXPECT_TRUE(o.CheckPoints[3]->gameObject().activeSelf()) << "the checkpoints are switched on";
  std::vector<std::string> shown{num->text};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(successPending()) << "report " << i;
    handler->CheckPointCrossed();
    shown.push_back(num->text);
  }
  // The label starts at 0 and moves by two on each of the first two reports, then by one on the
  // report that completes the objective.
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "2", "4", "5"}));
  EXPECT_EQ(total->text, "4");
  EXPECT_TRUE(successPending());
}

TEST_F(Objectives, ReportsNeededGrowWithHalfTheCheckpoints) {
  struct Case {
    // The number needed is half the checkpoints, rounded down, plus one: 5 gives 2 + 1 = 3 and 6
    // gives 3 + 1 = 4.
    int checkpoints, reports;
  } cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}};
  for (const Case& c : cases) {
    // Two objectives, so the first one's end shows as the move to the second.
    start({objective(ObjectiveTypes::CheckPoints, c.checkpoints), objective(ObjectiveTypes::Park)});
    int reports = 0;
    // The cap of ten ends the loop if the objective never completes; the comparison below then
    // fails.
    while (handler->currentObjective() == 0 && reports < 10) {
      handler->CheckPointCrossed();
      ++reports;
    }
    EXPECT_EQ(reports, c.reports) << c.checkpoints << " checkpoints";
  }
}

TEST_F(Objectives, FinishingAnObjectiveClearsOnlyItsMarkedObjectsAndSpawnsTheNextPlayer) {
  std::vector<Objective> list{objective(ObjectiveTypes::Park), objective(ObjectiveTypes::Park),
                              objective(ObjectiveTypes::Park)};
  // The pointers are kept because the list is moved away by start(); the objects themselves stay
  // with the engine.
  GameObject* keep = associate(list[0], false);
  GameObject* drop = associate(list[0], true);
  GameObject* later = associate(list[1], true);
  start(std::move(list));
  GameObject* first = handler->Player_Instanced.get();
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->transform().position().z, 7, 1e-4);
  EXPECT_TRUE(keep->activeSelf());
  EXPECT_TRUE(drop->activeSelf());
  EXPECT_FALSE(later->activeSelf());
  // Three objectives minus a progress of 0.
  EXPECT_EQ(num->text, "3");
  EXPECT_EQ(total->text, "3");
  frames(1);
  EXPECT_EQ(map->Target.get(), &first->transform());

  // The half passed in does not remain: once the objective has moved on, the value reads -1, and
  // the label shows 3 + 1 = 4.
  handler->Progressed(0.5f);
  EXPECT_EQ(handler->progressValue(), -1);
  EXPECT_EQ(handler->currentObjective(), 1);
  EXPECT_TRUE(keep->activeSelf());
  EXPECT_FALSE(drop->activeSelf());
  EXPECT_TRUE(later->activeSelf());
  GameObject* second = handler->Player_Instanced.get();
  EXPECT_NE(second, first);
  EXPECT_NE(Ref<GameObject>(first).get(), nullptr) << "the first player stays in the scene";
  EXPECT_EQ(map->Target.get(), &second->transform());
  EXPECT_EQ(num->text, "4") << "objectives minus a progress of -1";
  EXPECT_FALSE(successPending());
}

TEST_F(Objectives, ALastParkObjectiveReportsSuccessInThreeSecondsAndClearsNothing) {
  std::vector<Objective> list{objective(ObjectiveTypes::Park)};
  GameObject* spot = associate(list[0], true);
  start(std::move(list));
  handler->Progressed();
  EXPECT_TRUE(successPending());
  EXPECT_TRUE(spot->activeSelf()) << "the last objective is not cleared";
  // The waits bracket the three seconds, with the success pending at 2.9 and delivered by 3.1.
  // unfreeze() has set time running for this.
  wait(2.9);
  EXPECT_TRUE(successPending());
  wait(0.2);
  EXPECT_FALSE(successPending());
}

TEST_F(Objectives, CheckpointReportsDuringAParkObjectiveAndRaceObjectivesChangeNothing) {
  start({objective(ObjectiveTypes::Park), objective(ObjectiveTypes::Race), objective(ObjectiveTypes::CheckPoints, 2)});
  // The checkpoint report must leave both the objective and the label untouched, as a parking
  // objective is current.
  handler->CheckPointCrossed();
  EXPECT_EQ(handler->currentObjective(), 0);
  EXPECT_EQ(num->text, "3");
  GameObject* first = handler->Player_Instanced.get();
  handler->Progressed();
  EXPECT_EQ(handler->currentObjective(), 1);
  EXPECT_EQ(handler->Player_Instanced.get(), first) << "a race objective spawns nothing";
  handler->CheckPointCrossed();
  EXPECT_EQ(handler->currentObjective(), 1) << "checkpoint reports are ignored during a race";
  handler->Progressed();  // only a direct report moves past it
  EXPECT_EQ(handler->currentObjective(), 2);
  EXPECT_NE(handler->Player_Instanced.get(), first);
}

TEST_F(Objectives, AParkingReportMovesOnlyAParkObjectiveOn) {
  start({objective(ObjectiveTypes::CheckPoints, 2), objective(ObjectiveTypes::Park), objective(ObjectiveTypes::Park)});
  handler->Parked();
  EXPECT_EQ(handler->currentObjective(), 0) << "not during a checkpoint objective";
  // A direct report ends the checkpoint objective without a single crossing, which makes the first
  // parking objective current.
  handler->Progressed();
  handler->Parked();
  EXPECT_EQ(handler->currentObjective(), 2);
  EXPECT_EQ(num->text, "3") << "objectives minus a progress of 0";
  handler->Parked();
  EXPECT_TRUE(successPending());
}

TEST_F(Objectives, ALevelOutsideTheTableStartsNothing) {
  handler->AllMissions = {Mission{"Only", {objective(ObjectiveTypes::Park)}}};
  // With one mission in the table only level 0 exists: -1 lies below it, 1 is the first index past
  // the end and 5 is well beyond. Reports made afterwards must be harmless too.
  for (int level : {-1, 1, 5}) {
    handler->InitMission(level);
    EXPECT_EQ(handler->Player_Instanced.get(), nullptr) << level;
    EXPECT_EQ(handler->GetStatment(level), "");
    handler->Progressed();
    handler->CheckPointCrossed();
    EXPECT_FALSE(successPending()) << level;
  }
}

TEST_F(Objectives, ACheckpointReportsEveryEntryByName) {
  start({objective(ObjectiveTypes::CheckPoints, 4)});
  GameObject* cp = &handler->AllMissions[0].Objectives[0].CheckPoints[0]->gameObject();
  auto* trigger = cp->addComponent<BoxCollider>();
  trigger->trigger = true;
  trigger->size = {4, 4, 4};
  GameObject* car = engine->createObject("Jeep(Clone)");
  car->addComponent<BoxCollider>();
  auto* body = car->addComponent<RigidBody>();
  // Without this the car would fall between the teleports and could miss the trigger.
  body->useGravity = false;
  // Each pass leaves the trigger before entering it, as only a fresh entry reports. The box
  // reaches 2 units from its centre, so 20 is well outside, and the frames let the physics notice
  // each move. Four checkpoints need three reports, so two passes leave the objective unfinished
  // with the label at 4.
  for (int pass = 0; pass < 2; ++pass) {
    body->teleport({20, 0, 0}, math::identity());
    frames(3);
    body->teleport({0, 0, 0}, math::identity());
    frames(3);
  }
  EXPECT_EQ(logCount("Check Point Crossed Jeep(Clone)"), 2) << "the same checkpoint counts again";
  EXPECT_EQ(num->text, "4");
}

}  // namespace
}  // namespace mp::test
