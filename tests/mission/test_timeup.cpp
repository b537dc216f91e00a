// The mission countdown: its display, scaled time, the one failure per expiry, the re-arm; and the
// gate that opens once.
#include "mission/game_manager.h"
#include "mission/gate_opening.h"
#include "mission/mission_fixture.h"
#include "mission/timeup.h"
#include "platform/collider.h"
#include "platform/rigid_body.h"

namespace mp::test {
namespace {

// Runs a mission countdown in an otherwise empty scene and checks its display, its expiry and its
// effect on the game manager, then a gate opened by a car. make() puts the manager and the
// countdown on one object and wires them to labels and panels that start hidden. Scaled time
// drives the clock, so tests steer it through the time scale, and failures are counted by the
// event the manager records. The limits are filled in after the component is added, so a frame
// must run before the display is read.
class Countdown : public MissionRun {
 protected:
  void SetUp() override {
    MissionRun::SetUp();
    bootEmpty();
  }
  /// A countdown with these limits for level `level`, running with the game unfrozen.
  timeup& make(std::vector<int32_t> limits, int level = 0) {
    // Stored before the countdown component exists, so the level is in place whenever the
    // component picks its limit from the table.
    Prefs::setInt("SelectedLevelIndex", level);
    GameObject* root = engine->createObject("Controller");
    manager = root->addComponent<GameManager>();
    failPanel = engine->createObject("Failed");
    failPanel->setActive(false);
    manager->Failedpanel = failPanel;
    display = engine->createObject("Timer")->addComponent<Label>();
    panel = engine->createObject("TimeUpPanel");
    message = engine->createObject("Message")->addComponent<Label>();
    // The countdown is handed the label alone; this parent link is the only tie set up here
    // between the label and the panel that expiry must show.
    message->transform().setParent(&panel->transform());
    panel->setActive(false);
    auto* t = root->addComponent<timeup>();
    t->timecounterText = display;
    t->TimeUptext = message;
    t->timeToCompleteLevels = std::move(limits);
    return *t;
  }
  GameManager* manager = nullptr;
  GameObject* failPanel = nullptr;
  GameObject* panel = nullptr;
  Label* display = nullptr;
  Label* message = nullptr;
};

TEST_F(Countdown, TheDisplayShowsMinutesAndSecondsFromTheStartOfTheFrame) {
  struct Case {
    int limit;
    const char* first;
  } cases[] = {{60, "01:00"}, {90, "01:30"}, {9, "00:09"}, {600, "010:00"}, {0, "00:00"}};
  for (const Case& c : cases) {
    // Loading the empty scene again clears the previous case's objects, leaving one countdown, the
    // one whose label is read.
    engine->loadNow("Empty");
    timeup& t = make({c.limit});
    engine->setTimeScale(0);  // hold it at its limit for the first frame
    frames(1);
    EXPECT_EQ(display->text, c.first) << c.limit;
    (void)t;
  }
}

TEST_F(Countdown, SixtySecondsRead0100Then0059AndExpireOnceWithTheMessage) {
  timeup& t = make({60});
  frames(1);
  EXPECT_EQ(display->text, "01:00");
  wait(1.01);
  EXPECT_EQ(display->text, "00:59");
  (void)t;
  unfreeze();
  // Just over a second is already spent, so 61 more carry the clock past zero with time to spare.
  wait(61);
  EXPECT_TRUE(timeup::isTimeOver);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(message->text, "Time's Up You Are Late ");
  EXPECT_TRUE(failPanel->activeSelf());
  EXPECT_EQ(display->text, "00:00");
  engine->setTimeScale(1);  // even with time running on, it fails once per expiry
  wait(5);
  EXPECT_EQ(eventCount("level_failed_Failed_0"), 1);
}

TEST_F(Countdown, APauseHoldsTheTimeLeft) {
  timeup& t = make({20});
  unfreeze();
  while (t.timeLeft() > 12.5f) engine->frame();
  float left = t.timeLeft();
  manager->OnClickPause();
  // Longer than the roughly 12.5 seconds left, so a clock that ignored the pause would have
  // expired by now.
  wait(30);
  EXPECT_EQ(t.timeLeft(), left);
  engine->setTimeScale(1);
  wait(1);
  // The tolerance is a little over one frame of 1/60 second, the most by which a whole-frame wait
  // can be off.
  EXPECT_NEAR(t.timeLeft(), left - 1, 0.02);
}

TEST_F(Countdown, ReArmingAfterAnExpiryGivesTenSecondsThatRunOnlyOnceTimeRunsAgain) {
  timeup& t = make({1});
  unfreeze();
  wait(1.5);
  ASSERT_EQ(eventCount("level_failed_Failed_0"), 1);
  // Clears the static expiry flag and sets the clock to 10 but leaves the time scale alone, so the
  // 20 seconds waited next take nothing off it.
  t.starton_failtime();
  EXPECT_FALSE(timeup::isTimeOver);
  EXPECT_EQ(t.timeLeft(), 10);
  wait(20);
  EXPECT_EQ(t.timeLeft(), 10) << "the failure froze the game";
  engine->setTimeScale(1);
  wait(10.1);
  // The count reaches 2 because re-arming also lifts the once-per-expiry latch; without that the
  // second run-out would pass unrecorded.
  EXPECT_EQ(eventCount("level_failed_Failed_0"), 2);
}

TEST_F(Countdown, ALevelBeyondTheTableTakesTheLastLimit) {
  // Index 5 lies beyond the two entries, so the limit comes from the last one, 45, and the
  // substitution is logged.
  timeup& t = make({30, 45}, 5);
  frames(1);
  EXPECT_NEAR(t.timeLeft(), 45, 0.02);
  EXPECT_TRUE(logged("timeup: no time limit for level 5, using the last one"));
}

TEST_F(Countdown, AGateOpensOnceTowardsAYawOfMinus90) {
  GameObject* gate = engine->createObject("Gate");
  auto* trigger = gate->addComponent<BoxCollider>();
  trigger->trigger = true;
  trigger->size = {6, 4, 6};
  gate->addComponent<GateOpening>();
  auto drive = [&](const char* name) {
    GameObject* car = engine->createObject(name);
    car->addComponent<BoxCollider>();
    auto* body = car->addComponent<RigidBody>();
    body->useGravity = false;
    body->teleport({0, 0, -20}, math::identity());
    // Two frames at 20 units away let the physics see the car outside the trigger, so the jump to
    // the centre registers as an entry.
    frames(2);
    body->teleport({0, 0, 0}, math::identity());
    frames(2);
  };
  drive("Jeep");
  EXPECT_EQ(logCount("called"), 1);
  EXPECT_EQ(gate->getComponent<BoxCollider>(), nullptr) << "the trigger is gone";
  wait(1.1);
  // Wrapping gives a signed angle, so a yaw of 280 degrees compares as -80 against the bounds
  // below.
  float yaw = math::wrapAngle(gate->transform().eulerAngles().y);
  EXPECT_LT(yaw, -60) << "eased most of the way";
  EXPECT_GT(yaw, -90.01);
  int steps = 0;
  for (const LogLine& l : Log::captured()) steps += l.text.rfind("called +", 0) == 0;
  // The 1.1 seconds waited hold 66 frames, yet at most 62 step lines may appear: the opening
  // writes one a frame and stops after about a second.
  EXPECT_GE(steps, 55);
  EXPECT_LE(steps, 62);
  drive("Tank");
  // The count stays at 1 although the second car takes the same path, since the trigger went with
  // the first. The many step lines starting with the same word are not part of this count.
  EXPECT_EQ(logCount("called"), 1);
}

}  // namespace
}  // namespace mp::test
