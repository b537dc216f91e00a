// The window's sounds of driving, headless: the shipped jeep's engine sound following its speed and
// the sounds channel, a thump when it hits a wall (and none when it only brakes or is put
// elsewhere), a chime for each parking and checkpoint done.
#include "app/game_types.h"
#include "mission/objectives_handler.h"
#include "platform/audio.h"
#include "platform/car_controller.h"
#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/rigid_body.h"
#include "platform/vehicle_registry.h"
#include "shell/sounds_manager.h"
#include "vehicle/static_variable.h"

#include <gtest/gtest.h>

#ifdef MP_HAS_WINDOW
#include "app/window/driving_sounds.h"
#endif

#include <memory>

namespace mp::test {
namespace {

#ifdef MP_HAS_WINDOW

class Driving : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameTypes();
    Log::setStderr(false);
    Types::resetStatics();
    Input::reset();
    store = ProgressStore::inMemory();
    EngineSettings s;
    s.contentDir = MP_CONTENT_DIR;
    engine = std::make_unique<Engine>(s, store.get());
    GameObject* ground = engine->createObject("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {400, 1, 400};
    GameObject* t = engine->loadTemplate("Jeep");
    ASSERT_NE(t, nullptr);
    car = engine->instantiate(*t, {0, 0.6f, 0}, Quat(1, 0, 0, 0))->getComponent<CarController>();
    ASSERT_NE(car, nullptr);
    VehicleRegistry::activePlayer = car;
    Input::setOwner(InputOwner::Scenario);
  }
  void TearDown() override {
    sounds.reset();
    engine.reset();
    Input::reset();
    Log::setStderr(true);
  }
  /// Starts listening, as the window does once a scene is attached.
  DrivingSounds& listen() {
    sounds = std::make_unique<DrivingSounds>(*engine);
    return *sounds;
  }
  void frames(int n, CarControls c = {}) {
    Input::setCarControls(c);
    for (int i = 0; i < n; ++i) {
      engine->frame();
      if (sounds) sounds->update(engine->frameTime());
    }
  }
  AudioMixer& mixer() { return engine->service<AudioMixer>(); }
  const Voice* engineSound() { return sounds ? mixer().ownVoice(sounds->engineVoice()) : nullptr; }

  std::unique_ptr<ProgressStore> store;
  std::unique_ptr<Engine> engine;
  CarController* car = nullptr;
  std::unique_ptr<DrivingSounds> sounds;
};

constexpr CarControls kFullThrottle{1, 0, 0};

TEST_F(Driving, TheEngineSoundRisesWithTheSpeedAndStopsWhileThePlayIsPaused) {
  listen();
  frames(60);  // dropped onto its wheels, at rest
  ASSERT_NE(engineSound(), nullptr);
  EXPECT_NEAR(engineSound()->pitch, DrivingSounds::kIdlePitch, 0.02f);
  EXPECT_NEAR(engineSound()->gain, DrivingSounds::kIdleGain, 0.02f) << "the channel at its stored default, 1";
  EXPECT_TRUE(engineSound()->loop);

  float lastPitch = engineSound()->pitch;
  for (int second = 0; second < 3; ++second) {
    frames(60, kFullThrottle);
    SCOPED_TRACE(second);
    float load = car->speed() / car->maxSpeed;
    EXPECT_GT(engineSound()->pitch, lastPitch + 0.1f) << "at " << car->speed() << " km/h";
    EXPECT_NEAR(engineSound()->pitch, DrivingSounds::kIdlePitch + (DrivingSounds::kTopPitch - DrivingSounds::kIdlePitch) * load, 0.1f);
    EXPECT_NEAR(engineSound()->gain, DrivingSounds::kIdleGain + (1 - DrivingSounds::kIdleGain) * load, 0.08f);
    lastPitch = engineSound()->pitch;
  }
  EXPECT_GT(car->speed(), 25.0f);

  engine->setTimeScale(0);
  frames(60);
  EXPECT_EQ(sounds->engineVoice(), 0u) << "faded out and let go";
  EXPECT_TRUE(mixer().voices().empty());
  engine->setTimeScale(1);
  frames(1);
  EXPECT_NE(engineSound(), nullptr) << "back with the play";
  car->gameObject().setActive(false);
  frames(60);
  EXPECT_EQ(sounds->engineVoice(), 0u) << "no car, no engine";
}

TEST_F(Driving, TheSoundsChannelIsTheManagersEffectsVolumeElseTheStoredOne) {
  store->setFloat("SoundsVolume", 0.5f);
  DrivingSounds& s = listen();
  frames(60);
  EXPECT_FLOAT_EQ(s.channelVolume(), 0.5f) << "no manager yet: the stored volume";
  EXPECT_NEAR(engineSound()->gain, 0.5f * DrivingSounds::kIdleGain, 0.02f);

  // The settings panel sets the manager's effects source; the window follows it, not the store.
  SoundsManager* manager = SoundsManager::Instance();
  ASSERT_NE(manager, nullptr);
  manager->SourceAudio_sounds->volume = 0.2f;
  frames(60);
  EXPECT_FLOAT_EQ(s.channelVolume(), 0.2f);
  EXPECT_NEAR(engineSound()->gain, 0.2f * DrivingSounds::kIdleGain, 0.02f);

  manager->SourceAudio_sounds->volume = 0;
  frames(60, kFullThrottle);
  std::vector<float> out(2048);
  mixer().mix(out.data(), 1024, 44100);
  for (float v : out) ASSERT_EQ(v, 0.0f) << "the channel at 0 is silence, at any speed";
}

TEST_F(Driving, AWallGivesOneThumpBrakingOrATeleportNone) {
  DrivingSounds& s = listen();
  frames(60);
  EXPECT_EQ(s.thumps(), 0) << "dropping onto its wheels is no crash";

  // Hard braking from speed, then put back at the start while rolling.
  frames(150, kFullThrottle);
  ASSERT_GT(car->speed(), 30.0f);
  frames(120, {0, 0, 1});
  EXPECT_LT(car->speed(), 1.0f);
  frames(90, kFullThrottle);
  car->gameObject().getComponent<RigidBody>()->teleport({0, 0.6f, 0}, Quat(1, 0, 0, 0));
  frames(30);
  EXPECT_EQ(s.thumps(), 0);

  // A wall across the way ahead.
  GameObject* wall = engine->createObject("Wall");
  wall->transform().setPosition({0, 2, car->transform().position().z + 30});
  wall->addComponent<BoxCollider>()->size = {40, 4, 1};
  frames(240, kFullThrottle);
  EXPECT_EQ(s.thumps(), 1);
  EXPECT_LT(car->speed(), 5.0f) << "held by the wall";
}

TEST_F(Driving, EachParkingAndCheckpointDoneChimesOnce) {
  DrivingSounds& s = listen();
  frames(1);
  // The vehicle mode's parking counter, back to 0 when a level ends.
  for (int32_t count : {1, 2, 0, 1}) {
    StaticVariable::count = count;
    frames(1);
  }
  EXPECT_EQ(s.chimes(), 3);

  // The mission mode: two checkpoints (each report counts twice), then a parking that wins.
  auto* handler = engine->createObject("Mission")->addComponent<ObjectivesHandler>();
  Objective checkpoints, park;
  checkpoints.ObjectiveType = ObjectiveTypes::CheckPoints;
  checkpoints.CheckPoints.resize(2);
  park.ObjectiveType = ObjectiveTypes::Park;
  handler->AllMissions = {Mission{"Go", {checkpoints, park}}};
  frames(1);
  handler->InitMission(0);
  frames(1);
  EXPECT_EQ(s.chimes(), 3) << "a mission starting is nothing done yet";
  handler->CheckPointCrossed();  // 2 left, then 0
  frames(1);
  EXPECT_EQ(s.chimes(), 4);
  handler->CheckPointCrossed();  // the objective is done: on to the parking
  frames(1);
  EXPECT_EQ(s.chimes(), 5);
  handler->Parked();
  frames(1);
  EXPECT_TRUE(handler->succeeded());
  EXPECT_EQ(s.chimes(), 6);
  handler->Parked();  // a win happens once
  frames(5);
  EXPECT_EQ(s.chimes(), 6);
}

#endif

}  // namespace
}  // namespace mp::test
