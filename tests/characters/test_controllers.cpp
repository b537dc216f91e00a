// The joystick controllers, the dog, the soldiers and the poses, on objects built in code: the
// fault paths and choices that the scenarios on the fixture scenes do not reach.
#include "app/game_types.h"
#include "characters/body_pose.h"
#include "characters/character_controller.h"
#include "characters/dog_script.h"
#include "characters/enemy_follow.h"
#include "characters/horse_controller.h"
#include "common/yard.h"
#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mp::test {
namespace {

// Each test builds its objects in a new engine on flat ground, sets the stick or a key through
// Input, steps some frames and reads back the transforms and the animator. Input and the statics
// of the game types are shared by the whole process, so fresh() resets them along with the engine,
// and a test with several cases calls it again for each. The bodies are built with parts left out
// on purpose, to show that a controller without them stands still and does not fail.
class Characters : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameTypes();
    Log::setStderr(false);
    fresh();
  }
  /// A new run on flat ground, with the stick centred.
  void fresh() {
    // The old engine goes first, so its objects are gone before the statics and the input they may
    // use are reset.
    engine.reset();
    Types::resetStatics();
    Input::reset();
    engine = std::make_unique<Engine>(EngineSettings{}, nullptr);
    addGround(*engine, 100);
  }
  void TearDown() override {
    engine.reset();
    Input::reset();
    Log::setStderr(true);
  }
  /// A body with (optionally) its state machine and mover, then the controller T.
  template <class T>
  T* body(const char* name, bool withAnimator = true, bool withMover = true) {
    GameObject* o = engine->createObject(name);
    // The animator and the mover are added before the controller, because tests read animator_ as
    // soon as this returns.
    if (withAnimator) o->addComponent<Animator>();
    if (withMover) {
      auto* m = o->addComponent<CharacterMover>();
      m->center = {0, 1, 0};
    }
    auto* c = o->addComponent<T>();
    // With auto-run off, a body moves only by the stick. The test of auto-run switches it back on.
    c->flashSpeed = false;
    return c;
  }
  Camera* camera(const char* name, float yaw, bool main) {
    GameObject* o = engine->createObject(name);
    o->transform().setEulerAngles({0, yaw, 0});
    // The tag alone makes this the main camera. Without it the object is just one more camera in
    // the scene.
    if (main) o->setTag("MainCamera");
    return o->addComponent<Camera>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame();
  }
  // Brings the yaw into 0 to 360, so a body turned to -45 reads as 315.
  static float yawOf(const Component& c) { return math::repeatAngle(c.transform().eulerAngles().y); }
  std::unique_ptr<Engine> engine;
};

TEST_F(Characters, TheCameraChosenAtStartFollowsTheExternalCameraAndTheMainCameraSwitch) {
  struct Case {
    bool external, useMain, mainExists;
    const char* chosen;  // "external", "main" or ""
  };
  // The main camera wins when the switch is on and a tagged one exists. Otherwise the external
  // camera stays, and without one there is no camera at all.
  const Case cases[] = {
      {true, true, true, "main"},   {true, true, false, "external"}, {true, false, true, "external"},
      {false, true, true, "main"},  {false, false, true, ""},        {false, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "external " << c.external << ", useMainCamera " << c.useMain << ", main "
                                    << c.mainExists);
    fresh();
    Camera* ext = camera("External", 0, false);
    // The object is made in every case, but untagged when mainExists is false, so the controller
    // must go by the tag and not take whichever camera it finds.
    Camera* main = camera("Main", 0, c.mainExists);
    auto* h = body<Horse_Controller>("Horse");
    if (c.external) h->ExternalCamera = ext;
    h->useMainCamera = c.useMain;
    // The fields above are set before the first frame, since the choice is made when the
    // controller starts.
    frames(1);
    Camera* want = std::string(c.chosen) == "main" ? main : std::string(c.chosen) == "external" ? ext : nullptr;
    EXPECT_EQ(h->mainCamera(), want);
  }
}

TEST_F(Characters, WithoutACameraAutoRunStandsStillAndSteeringTakesYawZero) {
  auto* man = body<Character_Controller>("Man");
  man->flashSpeed = true;
  Input::setAxis("Vertical", 1);
  frames(30);
  EXPECT_EQ(man->transform().position().z, 0) << "auto-run needs a camera";
  EXPECT_EQ(man->animator_->getFloat("Speed"), 0) << "the whole step is skipped";
  man->flashSpeed = false;
  // Half a stick to the left is 0.5 * 90 = 45 degrees. From a yaw of 0 that gives -45, read as
  // 315; had the body's own 70 been the base, it would be 25. The 90 frames leave time for the
  // turn.
  man->transform().setEulerAngles({0, 70, 0});
  Input::setAxis("Horizontal", -0.5f);
  frames(90);
  EXPECT_NEAR(yawOf(*man), 315, 0.01) << "0 - 45";
}

TEST_F(Characters, ABodyWithoutItsStateMachineOrMoverDoesNothing) {
  Input::setAxis("Vertical", 1);
  Input::setAxis("Horizontal", 1);
  auto* noAnimator = body<Character_Controller>("NoAnimator", false, true);
  auto* noMover = body<Horse_Controller>("NoMover", true, false);
  frames(30);
  for (BodyController* c : {static_cast<BodyController*>(noAnimator), static_cast<BodyController*>(noMover)}) {
    EXPECT_EQ(c->inputMove, 0) << c->name();
    EXPECT_EQ(yawOf(*c), 0) << c->name();
    EXPECT_EQ(c->transform().position(), Vec3(0)) << c->name();
  }
  // dead() still switches it off; HorseJump without a state machine is a no-op.
  noAnimator->dead();
  EXPECT_FALSE(noAnimator->enabled());
  // Made after the NoMover horse, so the check on instance below also shows that a later horse
  // takes the place of an earlier one.
  auto* bare = body<Horse_Controller>("Bare", false, false);
  bare->HorseJump();
  EXPECT_EQ(Horse_Controller::instance.get(), bare) << "the latest horse woken";
}

TEST_F(Characters, AStickReadingThatIsNoNumberCountsAsCentred) {
  auto* man = body<Character_Controller>("Man");
  // A NaN that got into the movement would spread to the position and the rotation and stay there,
  // so both are checked as well as inputMove.
  Input::setAxis("Vertical", std::numeric_limits<float>::quiet_NaN());
  frames(10);
  EXPECT_EQ(man->inputMove, 0);
  Vec3 p = man->transform().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
  EXPECT_EQ(yawOf(*man), 0);
}

TEST_F(Characters, TheDogWithoutAWalkingControllerDoesNothing) {
  GameObject* o = engine->createObject("Dog");
  o->addComponent<CharacterMover>()->center = {0, 0.4f, 0};
  auto* dog = o->addComponent<dogScript>();
  GameObject* mouth = engine->createObject("Mouth");
  // The mouth starts switched off, so a dog that reacted to the key by showing it would be caught.
  mouth->setActive(false);
  dog->mouthSphere = mouth;
  frames(5);
  Input::keyDown("I");
  frames(1);
  EXPECT_EQ(dog->velocity(), Vec3(0));
  EXPECT_FALSE(mouth->activeSelf());
}

TEST_F(Characters, ASoldierWithoutAnAgentDoesNothingAndWithoutAnAnimatorOnlyChases) {
  GameObject* horse = engine->createObject("Horse");
  // The horse is straight ahead at yaw 0 while the soldiers stand at yaw 10, so one that turned to
  // face it would leave 10. At a distance of 1 it is also inside the stopping distance of 2.
  horse->transform().setPosition({0, 0, 1});
  auto chaser = [&](const char* name, bool agent, bool animator) {
    GameObject* o = engine->createObject(name);
    o->transform().setEulerAngles({0, 10, 0});
    if (agent) o->addComponent<NavAgent>()->stoppingDistance = 2;
    auto* e = o->addComponent<EnemyFollow>();
    if (animator) e->anim = o->addComponent<Animator>();
    e->target = &horse->transform();
    return e;
  };
  EnemyFollow* noAgent = chaser("NoAgent", false, true);
  EnemyFollow* noAnim = chaser("NoAnim", true, false);
  frames(30);
  EXPECT_EQ(noAgent->anim->state(), "") << "never animated";
  EXPECT_NEAR(yawOf(*noAgent), 10, 1e-3);
  EXPECT_EQ(noAnim->getComponent<NavAgent>()->destination(), Vec3(0, 0, 1)) << "still chases";
  EXPECT_NEAR(yawOf(*noAnim), 10, 1e-3) << "but does not turn";
}

TEST_F(Characters, BodyPoseSwingsTheLegsWhileWalkingAndLaysTheBodyDownWhenDead) {
  auto* man = body<Character_Controller>("Man");
  GameObject* model = engine->createObject("Model");
  model->transform().setParent(&man->transform(), false);
  GameObject* legL = engine->createObject("LegL");
  GameObject* legR = engine->createObject("LegR");
  legL->transform().setParent(&model->transform(), false);
  legR->transform().setParent(&model->transform(), false);
  auto* pose = man->gameObject().addComponent<BodyPose>();
  pose->body = &model->transform();
  pose->legs = {&legL->transform(), &legR->transform()};
  frames(2);
  EXPECT_EQ(legL->transform().localEulerAngles(), Vec3(0)) << "at rest while standing";

  Input::setAxis("Vertical", 1);
  float widest = 0, highest = 0;
  for (int i = 0; i < 60; ++i) {
    engine->frame();
    // Angles come back signed, so a small backward swing reads as -10 and not 350, and the two
    // legs can be compared as opposites.
    float l = math::wrapAngle(legL->transform().localEulerAngles().x);
    float r = math::wrapAngle(legR->transform().localEulerAngles().x);
    EXPECT_NEAR(l, -r, 1e-3) << "the legs swing in turn";
    widest = std::max(widest, std::fabs(l));
    highest = std::max(highest, model->transform().localPosition().y);
  }
  // The frames need not hit the very top of the swing, so nine tenths of the stride is enough,
  // while the upper limit is kept tight. The bob is checked in the same way.
  EXPECT_GT(widest, pose->stride * 0.9f);
  EXPECT_LE(widest, pose->stride + 1e-3f);
  EXPECT_GT(highest, pose->bob * 0.9f) << "the body bobs";

  Input::setAxis("Vertical", 0);
  frames(60);
  EXPECT_NEAR(math::wrapAngle(legL->transform().localEulerAngles().x), 0, 1e-3) << "settled back";

  // dead() switches the controller off, but the pose is a component of its own and goes on laying
  // the body down in the frames that follow.
  man->dead();
  frames(60);
  EXPECT_NEAR(model->transform().localEulerAngles().z, pose->deadAngle, 1e-2) << "fallen onto its side";
}

TEST_F(Characters, BodyPoseRearsUpAndComesDownOverTheStatesTime) {
  auto* horse = body<Horse_Controller>("Horse");
  Animator* anim = horse->animator_.get();
  anim->states = {"Idle", "horse_rear_up"};
  // The way back to Idle names no parameter, so the rear-up ends by the 1.2 at the end of the row,
  // within the 90 frames stepped below.
  anim->transitions = {{"horse_rear_up", "Idle", "", ">", 0, 1.2f}};
  GameObject* model = engine->createObject("Model");
  model->transform().setParent(&horse->transform(), false);
  auto* pose = horse->gameObject().addComponent<BodyPose>();
  pose->body = &model->transform();
  frames(2);
  horse->HorseJump();
  float steepest = 0;
  for (int i = 0; i < 90; ++i) {
    engine->frame();
    // Nose up is a negative turn about x, so the sign is flipped: 330 wraps to -30 and counts as
    // 30.
    steepest = std::max(steepest, -math::wrapAngle(model->transform().localEulerAngles().x));
  }
  EXPECT_NEAR(steepest, pose->rearAngle, 0.5f) << "nose up";
  EXPECT_EQ(anim->state(), "Idle") << "the state ends after its time";
  EXPECT_NEAR(math::wrapAngle(model->transform().localEulerAngles().x), 0, 1e-3) << "down again";
}

}  // namespace
}  // namespace mp::test
