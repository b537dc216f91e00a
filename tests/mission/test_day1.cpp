// The play controller and the mission table on the shipped "Day 1" scene: the statement with the
// game frozen, play, pause, the panel buttons and their waits, failure and success, the unlock rule.
#include "mission/game_manager.h"
#include "mission/mission_fixture.h"
#include "mission/objectives_handler.h"
#include "mission/parker.h"
#include "mission/remove_parker_visiblilty.h"
#include "mission/timeup.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/car_controller.h"
#include "platform/chase_camera.h"
#include "platform/vehicle_registry.h"
#include "vehicle/static_variable.h"

namespace mp::test {
namespace {

// Plays the shipped "Day 1" scene from the outside: the tests press its buttons or call the
// controller's handlers, step frames, and read back panels, preferences, ad calls and analytics
// events. open() only loads the scene, while play() goes on through the frozen statement to a
// running mission. gm() and handler() look up the current instances on each call, so their results
// must not be kept across a reload. Panels stop scaled time, so it matters whether a delay counts
// real or scaled seconds. A test that needs a second run resets the engine before it starts
// another.
class Day1 : public MissionRun {
 protected:
  // Runs no frame, so the work of the scene's first frame is still to come when it returns. The
  // level is stored after boot() and before load(), so the scene finds it when it starts. Level 0
  // writes nothing and relies on the preference being absent or already 0.
  void open(int level = 0) {
    boot();
    if (level) Prefs::setInt("SelectedLevelIndex", level);
    load("Day 1");
  }
  /// Opens the level and presses the start button of the statement.
  void play(int level = 0) {
    // Two frames are needed before the click: the statement, and with it the start button, appears
    // only on the second one.
    open(level);
    frames(2);
    click("Canvas/MissionPanel/StartButton");
    frames(1);
  }
  // Asks about the whole hierarchy: a panel that is active itself but sits under an inactive
  // parent counts as not shown.
  bool shown(const std::string& path) { return at(path)->activeInHierarchy(); }
  GameManager& gm() { return *GameManager::instance; }
  ObjectivesHandler& handler() { return *ObjectivesHandler::instance; }
  // Looks for an unfinished voice with that clip and not at loudness, so a clip started while the
  // listener's volume is 0 still counts as playing. The failure test below depends on that.
  bool playing(const std::string& clip) {
    for (const Voice& v : engine->service<AudioMixer>().voices())
      if (v.clip && v.clip->name() == clip && !v.done) return true;
    return false;
  }
};

// The order of frames is the point here: the first sends the banner and the level event with the
// panel still hidden, the second shows the statement and sets the time scale to 0.
TEST_F(Day1, TheStatementShowsOneFrameAfterSceneStartWithTheGameFrozen) {
  open();
  EXPECT_FALSE(shown("Canvas/MissionPanel"));
  frames(1);  // start: banner, level start, the statement scheduled for a later frame
  EXPECT_FALSE(shown("Canvas/MissionPanel"));
  EXPECT_EQ(adCount("ShowSmallBanner"), 1);
  EXPECT_EQ(eventCount("level_started_Jeep_Mode_0"), 1);
  EXPECT_TRUE(logged("Analytics: level_startedJeep_Mode_0"));
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
  frames(1);
  EXPECT_TRUE(shown("Canvas/MissionPanel"));
  EXPECT_EQ(engine->timeScale(), 0);
  EXPECT_EQ(at<Label>("Canvas/MissionPanel/Statement")->text, handler().AllMissions[0].Statment);
  EXPECT_FALSE(shown("Canvas/InGameUI"));
  EXPECT_FALSE(at<Canvas>("Controls")->enabled());
  // Read when time is already frozen and compared again after 120 frames; even one frame of scaled
  // time in between would change it.
  float left = at("GameManager")->getComponent<timeup>()->timeLeft();
  frames(120);
  EXPECT_EQ(handler().Player_Instanced.get(), nullptr) << "nothing spawns before the start button";
  EXPECT_FLOAT_EQ(at("GameManager")->getComponent<timeup>()->timeLeft(), left) << "the countdown stands still";
}

TEST_F(Day1, StartSpawnsTheFirstVehicleAtItsSpawnPointAndHandsItTheControls) {
  play();
  EXPECT_FALSE(shown("Canvas/MissionPanel"));
  EXPECT_EQ(engine->timeScale(), 1);
  EXPECT_TRUE(shown("Canvas/InGameUI"));
  EXPECT_TRUE(at<Canvas>("Controls")->enabled());
  GameObject* car = handler().Player_Instanced.get();
  ASSERT_NE(car, nullptr);
  // rfind from position 0 is a prefix test, so a suffix such as "(Clone)" does not matter.
  EXPECT_EQ(car->name().rfind("Jeep", 0), 0u);
  EXPECT_EQ(VehicleRegistry::active(), car->getComponent<CarController>());
  EXPECT_EQ(at<ChaseCamera>("MainCamera")->target.get(), &car->transform()) << "the camera follows it";
  // play() has run one frame since the press, so the car is compared with its spawn point within a
  // tolerance, and its height is left out.
  Vec3 spawn = at("SpawnPoints/BaseB")->transform().position();
  EXPECT_NEAR(car->transform().position().x, spawn.x, 0.01);
  EXPECT_NEAR(car->transform().position().z, spawn.z, 0.05);
  EXPECT_TRUE(shown("Spots/Spot_Start")) << "the objective's spot is switched on";
  EXPECT_EQ(at<Label>("Canvas/InGameUI/ObjectiveBox/Num")->text, "1");
  EXPECT_EQ(at<Label>("Canvas/InGameUI/ObjectiveBox/TotalNum")->text, "1");
}

// The first mission is won through the controls alone: throttle, then brake onto the bay.
TEST_F(Day1, TheFirstMissionIsWonByDrivingOntoTheBay) {
  play();
  GameObject* spot = at("Spots/Spot_Start");
  // The first value is the throttle and the third the brake; they stay set until the next call, so
  // each phase needs only one.
  Input::setCarControls({1, 0, 0});
  wait(3);
  Input::setCarControls({0, 0, 1});
  // Stops on the first frame that shows the panel. The cap of 600 frames ends the loop when the
  // car misses the bay, and the check after it then fails.
  for (int i = 0; i < 60 * 10 && !shown("Canvas/SuccessPanel"); ++i) engine->frame();
  EXPECT_TRUE(shown("Canvas/SuccessPanel"));
  EXPECT_FALSE(spot->getComponentInChildren<Renderer>()->enabled()) << "the bay's markings are hidden";
  EXPECT_FALSE(handler().Player_Instanced->getComponent<CarController>()->control);
  // Mission 0 was won with nothing unlocked, so the count goes from 0 to 1.
  EXPECT_EQ(Prefs::getInt("UnlockedLevels", 0), 1);
  EXPECT_EQ(engine->timeScale(), 0);
  EXPECT_EQ(eventCount("level_completed_Success_0"), 1);
  EXPECT_EQ(adCount("ShowMediumBanner"), 1);
  EXPECT_TRUE(playing("mission_success"));
}

// What the player sees of the gauge: the image drawn in front of the others is the one the
// detector fills, and it goes from empty to full over the hold.
TEST_F(Day1, TheGaugeBarDrawnInFrontFillsFromEmptyToFullOverTheHold) {
  play();
  Parker* parker = handler().Player_Instanced->getComponent<Parker>();
  ASSERT_NE(parker, nullptr);
  // The draw order runs from back to front, so the last image found under the gauge is the one the
  // player sees on top. Only objects whose root is the gauge itself are considered, which requires
  // the gauge to be a root object.
  auto frontImage = [&]() -> Image* {
    Image* front = nullptr;
    for (GameObject* g : UI::drawOrder())
      if (g->transform().root() == &parker->gauge()->transform())
        if (Image* i = g->getComponent<Image>()) front = i;
    return front;
  };
  Input::setCarControls({1, 0, 0});
  wait(3);
  Input::setCarControls({0, 0, 1});
  std::vector<float> fills;
  // The last pass is the frame in which parked() turns true. The gauge must still be showing in
  // that frame, or the samples would be cleared and the size check below would fail. The limit is
  // in real time and ends the loop if the car never parks.
  while (!parker->parked() && engine->unscaledTime() < 20) {
    engine->frame();
    if (parker->gauge() && parker->gauge()->activeInHierarchy()) {
      Image* front = frontImage();
      ASSERT_NE(front, nullptr);
      fills.push_back(front->fill());
    } else {
      fills.clear();  // the hold started over
    }
  }
  ASSERT_TRUE(parker->parked());
  ASSERT_GT(fills.size(), 100u) << "three seconds of holding";
  EXPECT_LT(fills.front(), 0.02f) << "empty when the hold begins";
  EXPECT_FLOAT_EQ(fills.back(), 1) << "full when it is reported";
  // The fill is linear over the hold: with 180 samples, for example, number 90 has to lie between
  // 0.45 and 0.55.
  EXPECT_NEAR(fills[fills.size() / 2], 0.5f, 0.05f);
  for (size_t i = 1; i < fills.size(); ++i) ASSERT_GE(fills[i], fills[i - 1]) << i;
}

TEST_F(Day1, PauseFreezesAndResumeWaitsThreeRealSecondsBehindTheLoadingOverlay) {
  play();
  click("Canvas/InGameUI/PauseButton");
  EXPECT_EQ(engine->timeScale(), 0);
  EXPECT_TRUE(shown("Canvas/PausePanel"));
  EXPECT_FALSE(shown("Canvas/InGameUI"));
  EXPECT_FALSE(at<Canvas>("Controls")->enabled());
  EXPECT_EQ(adCount("ShowMediumBanner"), 1);
  click("Canvas/PausePanel/ResumeButton");
  EXPECT_EQ(adCount("ShowInterstitialAdWithCustomPriority"), 1);
  // One small banner came from the scene start and the second from resuming.
  EXPECT_EQ(adCount("ShowSmallBanner"), 2);
  EXPECT_TRUE(shown("Canvas/Loading"));
  EXPECT_NE(UI::whyNotClickable(*at<Button>("Canvas/PausePanel/RestartButton")), "") << "the overlay covers the panel";
  // The two waits bracket the delay: the panel is still up after 2.9 seconds and gone by 3.1.
  wait(2.9);
  EXPECT_TRUE(shown("Canvas/PausePanel"));
  wait(0.2);
  EXPECT_FALSE(shown("Canvas/PausePanel"));
  EXPECT_FALSE(shown("Canvas/Loading"));
  EXPECT_TRUE(shown("Canvas/InGameUI"));
  EXPECT_EQ(engine->timeScale(), 1);
}

TEST_F(Day1, RestartFromPauseReloadsThreeRealSecondsPlusOneScaledSecondLater) {
  play();
  click("Canvas/InGameUI/PauseButton");
  wait(5);  // a pause of any length
  click("Canvas/PausePanel/RestartButton");
  // Taken after the click, so the five seconds spent paused do not count towards the delay.
  double pressed = engine->unscaledTime();
  // The reference turns empty when the old scene's manager is destroyed. That is how a reload is
  // noticed here, because the scene's name is the same before and after. The ten-second limit
  // keeps the loop finite if no reload comes.
  Ref<GameManager> before = GameManager::instance;
  while (before && engine->unscaledTime() - pressed < 10) engine->frame();
  ASSERT_FALSE(before) << "the scene was reloaded";
  // Three real seconds and one scaled second make 4, give or take two and a half frames at 60 a
  // second.
  EXPECT_NEAR(engine->unscaledTime() - pressed, 4, 2.5 / 60);
  EXPECT_EQ(Scenes::activeName(), "Day 1");
}

TEST_F(Day1, UnlockRuleRaisesUnlockedLevelsByOneOnlyWhenTheMissionIsTheHighestReached) {
  struct Case {
    int selected, unlocked, after;
  } cases[] = {{4, 2, 3}, {1, 2, 2}, {2, 2, 3}, {0, 0, 1}};
  for (const Case& c : cases) {
    boot();
    Prefs::setInt("SelectedLevelIndex", c.selected);
    Prefs::setInt("UnlockedLevels", c.unlocked);
    load("Day 1");
    frames(2);
    gm().OnSucess();
    EXPECT_EQ(Prefs::getInt("UnlockedLevels", 0), c.after) << c.selected << " with " << c.unlocked;
    EXPECT_EQ(eventCount("level_completed_Success_" + std::to_string(c.selected)), 1);
    engine.reset();
  }
}

// The menu, the mission table, the countdown's limits and the unlock rule count the same levels:
// every level button opens a mission with a statement, a vehicle and a limit, and the last one's
// success opens nothing beyond the buttons.
TEST_F(Day1, EveryLevelButtonOfTheMenuOpensAMissionWithAStatementVehiclesAndALimit) {
  boot();
  load("Main");
  std::set<int64_t> levels;
  for (Button* b : UI::allButtons())
    for (const UiBinding& bind : b->onClick)
      if (bind.operation == "SelectLevel" && b->gameObject().path().find("/Levels/") != std::string::npos)
        levels.insert(bind.argument.asInt());
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(*levels.begin(), 0);
  // The set holds distinct numbers, so a smallest of 0 and a largest of n - 1 leave no gap between
  // them.
  EXPECT_EQ(*levels.rbegin(), static_cast<int64_t>(levels.size()) - 1) << "buttons for levels 0 to n - 1";
  load("Day 1");
  ASSERT_EQ(handler().missionCount(), static_cast<int>(levels.size()));
  const auto& limits = at("GameManager")->getComponent<timeup>()->timeToCompleteLevels;
  // Fatal on a mismatch, because the loop below indexes the limits by mission number.
  ASSERT_EQ(limits.size(), levels.size());
  std::set<std::string> statements;
  for (size_t m = 0; m < levels.size(); ++m) {
    const Mission& mission = handler().AllMissions[m];
    EXPECT_GT(mission.Statment.size(), 40u) << m;
    // A prefix test again: with 20 levels, mission 0 must begin with "Mission 1 of 20. ".
    EXPECT_EQ(mission.Statment.rfind("Mission " + std::to_string(m + 1) + " of " + std::to_string(levels.size()) + ". ", 0), 0u)
        << "the briefing names the menu's number: " << mission.Statment;
    statements.insert(mission.Statment);
    EXPECT_GE(mission.Objectives.size(), 1u) << m;
    EXPECT_LE(mission.Objectives.size(), 3u) << m;
    EXPECT_GE(limits[m], 60) << m;
    std::set<GameObject*> spots;
    for (const Objective& o : mission.Objectives) {
      EXPECT_TRUE(o.Player && o.Player->getComponentInChildren<Parker>(true)) << m << ": a vehicle with its detector";
      EXPECT_TRUE(o.SpawnPoint) << m;
      if (o.ObjectiveType == ObjectiveTypes::CheckPoints) {
        EXPECT_FALSE(o.CheckPoints.empty()) << m;
      }
      if (o.ObjectiveType != ObjectiveTypes::Park) continue;
      GameObject* spot = nullptr;
      // The spot is recognised by its component, not by its name or its place in the list.
      for (const AssociateObject& a : o.AssociatedObjects)
        if (a.AssociatedObject && a.AssociatedObject->getComponent<RemoveParkerVisiblilty>()) spot = a.AssociatedObject.get();
      EXPECT_NE(spot, nullptr) << m << ": a parking objective switches on its spot";
      // A spot parked on once keeps its markings hidden: a mission never asks for it twice.
      EXPECT_TRUE(spots.insert(spot).second) << m << ": " << (spot ? spot->name() : "");
    }
  }
  EXPECT_EQ(statements.size(), levels.size()) << "each mission has its own statement";
  engine.reset();

  boot();
  // The last level is both selected and the highest reached, so its success must raise the count
  // once more: with 20 levels, from 19 to 20 and no further.
  Prefs::setInt("SelectedLevelIndex", static_cast<int>(levels.size()) - 1);
  Prefs::setInt("UnlockedLevels", static_cast<int>(levels.size()) - 1);
  load("Day 1");
  frames(2);
  gm().OnSucess();
  EXPECT_EQ(Prefs::getInt("UnlockedLevels", 0), static_cast<int>(levels.size())) << "the last button's success";
}

// A success is applied once, however many reports reach the last objective.
TEST_F(Day1, FurtherReportsOnTheLastObjectiveScheduleNoSecondSuccess) {
  play(1);  // one checkpoint objective with two checkpoints
  handler().CheckPointCrossed();
  handler().CheckPointCrossed();  // done: success in 3 s
  // Half a second into the three-second wait, so the extra reports arrive while the success is
  // still pending.
  frames(30);
  handler().CheckPointCrossed();  // crossed again during the wait
  handler().Progressed();
  wait(4);
  EXPECT_TRUE(shown("Canvas/SuccessPanel"));
  EXPECT_EQ(Prefs::getInt("UnlockedLevels", 0), 1);
  EXPECT_EQ(eventCount("level_completed_Success_1"), 1);
  click("Canvas/SuccessPanel/RestartButton");
  // The reload comes four seconds after the press, so this ends inside its scaled second, when a
  // leftover success could still fire. It would show: level 1 with 1 unlocked would raise the
  // count to 2.
  wait(3.5);  // scaled time runs again for the reload's second
  EXPECT_EQ(Prefs::getInt("UnlockedLevels", 0), 1);
  EXPECT_EQ(eventCount("level_completed_Success_1"), 1);
}

// A failure during the success wait holds the success for good, also through the second of
// scaled time a restart runs before the reload.
TEST_F(Day1, AFailureDuringTheSuccessWaitHoldsTheSuccessForGood) {
  for (bool timesUp1 : {false, true}) {
    play();
    // Mission 0 has a single objective, so one direct report finishes it and starts the success
    // wait.
    handler().Progressed();
    EXPECT_FALSE(shown("Canvas/InGameUI")) << "the display goes at once";
    wait(2.5);  // less than the reload's second of scaled time is left
    if (timesUp1) gm().OnTimesUp1();
    else gm().OnFailed();
    EXPECT_TRUE(shown("Canvas/FailPanel"));
    wait(5);
    click("Canvas/FailPanel/RestartButton");
    Ref<GameManager> before = GameManager::instance;
    // Checked on each frame up to the reload, since the success panel could otherwise appear
    // briefly and go unnoticed.
    while (before) {
      engine->frame();
      EXPECT_FALSE(shown("Canvas/SuccessPanel"));
    }
    EXPECT_EQ(Prefs::getInt("UnlockedLevels", 0), 0);
    EXPECT_EQ(eventCount("level_completed_Success_0"), 0);
    EXPECT_EQ(eventCount("level_failed_Failed_0"), 1);
    engine.reset();
  }
}

TEST_F(Day1, FailureSilencesTheListenerUntilTheNextMissionStartAndTimesUp1LeavesItAlone) {
  play();
  // Set to a value other than 0 so that the reset by the time-up handler can be seen.
  StaticVariable::count = 2;
  gm().OnTimesUp1();
  EXPECT_EQ(StaticVariable::count, 0);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
  EXPECT_TRUE(shown("Canvas/FailPanel"));
  EXPECT_EQ(engine->timeScale(), 0);
  EXPECT_EQ(adCount("ShowMediumBanner"), 1);
  EXPECT_EQ(eventCount("level_failed_Failed_0"), 1);
  EXPECT_FALSE(playing("mission_failed")) << "the second time-up failure has no sound";
  // Called on top of the first failure without a restart: the event is counted a second time, and
  // only now does the volume drop.
  gm().OnFailed();
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0) << "so the failure clip, started after it, is not heard";
  EXPECT_TRUE(playing("mission_failed"));
  EXPECT_EQ(eventCount("level_failed_Failed_0"), 2);
  click("Canvas/FailPanel/RestartButton");
  Ref<GameManager> before = GameManager::instance;
  while (before) engine->frame();
  // The old manager is gone at this point, but the new scene has not run its first frame.
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0) << "nothing restores it before the scene starts";
  frames(1);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
}

TEST_F(Day1, NextAdvancesTheLevelAndTheLastMissionGoesOnToARandomOne) {
  play();
  handler().Progressed();
  wait(3.1);
  ASSERT_TRUE(shown("Canvas/SuccessPanel"));
  click("Canvas/SuccessPanel/NextButton");
  Ref<GameManager> before = GameManager::instance;
  while (before) engine->frame();
  EXPECT_EQ(Prefs::getInt("SelectedLevelIndex", 0), 1);
  EXPECT_TRUE(logged("level1"));
  EXPECT_EQ(Scenes::activeName(), "Day 1") << "the level set lives in one scene";
  engine.reset();

  std::set<int> seen;
  // A fixed list of seeds makes the draws repeatable. The engine is built by hand because boot()
  // offers no way to set a seed.
  for (uint64_t seed = 0; seed < 12; ++seed) {
    EngineSettings s;
    s.seed = seed;
    engine = std::make_unique<Engine>(s, store.get());
    // Set again on each pass, because OnNext() stores the drawn level under the same key. Index 19
    // is the last of the 20 missions.
    Prefs::setInt("SelectedLevelIndex", 19);
    load("Day 1");
    frames(2);
    ASSERT_EQ(handler().missionCount(), 20);
    gm().OnNext();
    wait(3.1);
    int next = Prefs::getInt("SelectedLevelIndex", 0);
    EXPECT_GE(next, 0);
    // The range includes 19 itself, so the mission just played may be drawn again.
    EXPECT_LE(next, 19);
    seen.insert(next);
    engine.reset();
  }
  EXPECT_GT(seen.size(), 2u) << "drawn, not fixed";
}

TEST_F(Day1, NextWithoutOneSceneGameLoadsTheSceneAfterThisOneAndMainMenuLoadsMain) {
  open();
  frames(2);
  // Changed on the loaded instance, so it holds for this scene only and must come before OnNext().
  gm().OneSceneGame = false;
  gm().OnNext();
  wait(3.1);
  EXPECT_EQ(Scenes::activeName(), "GamePlay");
  engine.reset();
  open();
  frames(2);
  gm().OnMainMenu();
  EXPECT_EQ(adCount("ShowInterstitialAdWithCustomPriority"), 1);
  EXPECT_EQ(adCount("ShowSmallBanner"), 1) << "only the scene start's banner";
  wait(3.1);
  EXPECT_EQ(Scenes::activeName(), "Main");
  // OnMainMenu() was called with the statement still freezing the game, so time has to be running
  // again in the menu.
  EXPECT_EQ(engine->timeScale(), 1);
}

}  // namespace
}  // namespace mp::test
