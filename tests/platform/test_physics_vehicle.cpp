// The car controller on a jeep-sized body: driving, braking, the control rules, and runs that
// repeat bit for bit.
#include "common/quiet_engine.h"
#include "common/yard.h"
#include "platform/car_controller.h"
#include "platform/chase_camera.h"
#include "platform/collider.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rigid_body.h"
#include "platform/vehicle_registry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace mp::test {
namespace {

/// A flat world and one jeep at the origin, facing +z.
struct JeepWorld : QuietEngine {
  // The jeep must exist before car() is called, because car() reads through the jeep pointer.
  // Registering it here lets the tests drive it without further setup.
  JeepWorld() {
    start();
    addGround(*engine, 400);
    jeep = makeJeep("Jeep", {0, 0.6f, 0});
    VehicleRegistry::setActivePlayer(car());
  }
  GameObject* makeJeep(const std::string& name, Vec3 at) { return addJeep(*engine, name, at); }
  /// A chase camera on an object of its own, with no target yet.
  ChaseCamera* addChaseCamera() { return engine->createObject("Camera")->addComponent<ChaseCamera>(); }
  CarController* car() const { return jeep->getComponent<CarController>(); }
  Vec3 at() const { return jeep->transform().position(); }
  // Sets the controls once, then runs whole frames at 60 per second. Adding 0.5 rounds to the
  // nearest frame, so 2.5 s gives 150 frames and 0.1 s gives 6.
  void drive(float throttle, float steer, float brake, double seconds) {
    Input::setCarControls({throttle, steer, brake});
    frames(static_cast<int>(seconds * 60 + 0.5));
  }
  GameObject* jeep = nullptr;
};

TEST(Vehicle, FullThrottleDrivesAlongTheHeadingAndTheBrakeBringsItToRest) {
  JeepWorld w;
  w.drive(0, 0, 0, 1);  // settle on the suspension
  EXPECT_EQ(w.car()->wheelsOnGround(), 4);
  // Measured after the settling second, so the drop from the spawn height does not count as
  // movement.
  Vec3 start = w.at();
  EXPECT_NEAR(start.x, 0, 0.01f);
  w.drive(1, 0, 0, 2);
  Vec3 moved = w.at() - start;
  EXPECT_GT(moved.z, 5.0f) << "forward is +z";
  EXPECT_LT(std::fabs(moved.x), 0.1f) << "straight ahead";
  EXPECT_GT(w.car()->speed(), 15.0f) << "km/h after 2 s";
  w.drive(0, 0, 1, 3);
  EXPECT_LT(std::fabs(w.car()->speed()), 0.5f);
  Vec3 stopped = w.at();
  // A further second under the brake shows that the car neither creeps nor starts to reverse once
  // it has stopped.
  w.drive(0, 0, 1, 1);
  EXPECT_LT(glm::length(w.at() - stopped), 0.05f) << "at rest under the brake";
  EXPECT_GT(w.at().y, 0.2f) << "still on its wheels";
}

TEST(Vehicle, SteeringRightTurnsClockwiseSeenFromAbove) {
  JeepWorld w;
  w.drive(0, 0, 0, 1);
  w.drive(0.6f, 1, 0, 2.5);
  EXPECT_GT(w.at().x, 1.0f) << "positive steer goes right (+x)";
  // Yaw from +z towards +x counts as positive, so this agrees with the sideways check above.
  float yaw = math::wrapAngle(w.jeep->transform().eulerAngles().y);
  EXPECT_GT(yaw, 20.0f);
}

TEST(Vehicle, WithoutItsControlsItIgnoresInputAndBrakesToAStop) {
  struct Case {
    const char* what;
    bool control, enabled, registered;
  };
  const Case cases[] = {
      {"control switch off", false, true, true},
      {"disabled", true, false, true},
      {"not the active player vehicle", true, true, false},
  };
  // Each case switches off one of the three conditions and leaves the other two on, in a fresh
  // world.
  for (const Case& c : cases) {
    JeepWorld w;
    w.drive(0, 0, 0, 1);
    Vec3 start = w.at();
    w.car()->control = c.control;
    w.car()->setEnabled(c.enabled);
    // Another live car holds the registry, so this one is not adopted either.
    if (!c.registered) VehicleRegistry::setActivePlayer(w.makeJeep("Other", {8, 0.6f, 0})->getComponent<CarController>());
    EXPECT_FALSE(w.car()->driven()) << c.what;
    // Full throttle moves a driven jeep more than 5 m in the same two seconds, so staying within 5
    // cm shows that the input was ignored.
    w.drive(1, 1, 0, 2);
    EXPECT_LT(glm::length(w.at() - start), 0.05f) << c.what;
  }
  // Switched off while moving: it rolls out and stops.
  JeepWorld w;
  w.drive(0, 0, 0, 1);
  w.drive(1, 0, 0, 2);
  w.car()->control = false;
  // The throttle stays at full, so the stop has to come from the car itself and not from released
  // controls.
  w.drive(1, 0, 0, 6);
  EXPECT_LT(std::fabs(w.car()->speed()), 0.5f);
}

TEST(Vehicle, WithNoLiveActiveVehicleTheRegistryAdoptsTheFirstCarSwitchedOn) {
  struct Case {
    const char* what;
    bool clear;  // the registry holds nothing; else the registered jeep is disabled
    bool otherControl;
    bool expectOther;
  };
  const Case cases[] = {
      {"empty registry: the first car switched on", true, true, false},
      {"registered car disabled: the next one switched on", false, true, true},
      {"registered car disabled, the other's switch off: nobody", false, false, false},
  };
  for (const Case& c : cases) {
    JeepWorld w;
    // Created after the world's own jeep, which makes that jeep the first candidate when the
    // registry is empty.
    GameObject* other = w.makeJeep("Other", {8, 0.6f, 0});
    auto* second = other->getComponent<CarController>();
    second->control = c.otherControl;
    if (c.clear) {
      VehicleRegistry::setActivePlayer(nullptr);
    } else {
      w.car()->setEnabled(false);
    }
    // Adoption is given six frames to happen.
    w.drive(0, 0, 0, 0.1);
    // In the last case nobody is adopted, and the registry is expected to go on holding the
    // disabled jeep rather than nullptr.
    CarController* want = c.expectOther ? second : w.car();
    EXPECT_EQ(VehicleRegistry::active(), want) << c.what;
  }
}

TEST(Vehicle, TheRegistryForgetsADestroyedVehicle) {
  JeepWorld w;
  EXPECT_EQ(VehicleRegistry::active(), w.car());
  w.engine->destroy(w.jeep);
  // The jeep pointer is not cleared by this, so car() and at() must not be used from here on.
  w.engine->frame();
  EXPECT_EQ(VehicleRegistry::active(), nullptr);
  // The same state is read by name through the type information, which must show null as well.
  const StaticInfo* s = Types::find("VehicleRegistry")->staticField("activePlayer");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->get().isNull());
}

/// Positions of every body after a drive with steering, braking, a crate knocked over and a
/// second car parked in the way.
std::vector<Vec3> scriptedRun() {
  // The world is local, so each call starts from the same initial state. The script below runs 30
  // + 120 + 90 + 60 + 60 = 360 frames.
  JeepWorld w;
  GameObject* other = w.makeJeep("Other", {3, 0.6f, 18});
  GameObject* crate = w.engine->createObject("Crate");
  crate->transform().setPosition({-1, 3, 10});
  crate->addComponent<BoxCollider>();
  crate->addComponent<RigidBody>()->setMass(40);
  w.drive(0, 0, 0, 0.5);
  w.drive(1, 0.2f, 0, 2);
  w.drive(0.5f, -0.6f, 0, 1.5);
  w.drive(-1, 0, 0.3f, 1);
  w.drive(0, 0.4f, 1, 1);
  // The last element holds angles, not a position, so a difference in rotation alone is also
  // noticed.
  return {w.at(), other->transform().position(), crate->transform().position(),
          math::eulerAngles(w.jeep->transform().rotation())};
}

TEST(Vehicle, TheSameInputsGiveTheSamePositionsBitForBit) {
  std::vector<Vec3> a = scriptedRun();
  std::vector<Vec3> b = scriptedRun();
  ASSERT_EQ(a.size(), b.size());
  // Comparing bytes is stricter than ==, which would accept 0.0 against -0.0.
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(Vec3)), 0)
        << i << ": " << a[i].x << " " << a[i].y << " " << a[i].z << " vs " << b[i].x << " " << b[i].y << " " << b[i].z;
  // Two runs in which nothing moved would also be equal, so the jeep must have left the origin.
  EXPECT_GT(glm::length(a[0]), 5.0f) << "the run did drive somewhere";
}


/// Where the camera stands in the followed body's own frame.
Vec3 seenFrom(const GameObject& body, const ChaseCamera& camera) {
  // In this frame the body faces +z, so a camera behind it has a negative z whatever the car's
  // heading.
  return body.transform().inverseTransformPoint(camera.transform().position());
}

TEST(ChaseCamera, FollowsFromBehindAndAboveAndEasesIntoATurn) {
  JeepWorld w;
  auto* chase = w.addChaseCamera();
  const OperationInfo* op = chase->type().operation("SetTarget", 1);
  ASSERT_NE(op, nullptr);
  // The span passed to the call points at this local, so it has to outlive the call.
  Value arg = Value::ref(w.jeep->handle());
  op->call(chase, std::span<const Value>(&arg, 1));
  EXPECT_EQ(chase->target.get(), &w.jeep->transform());
  w.drive(0, 0, 0, 0.5);
  Vec3 rel = seenFrom(*w.jeep, *chase);
  EXPECT_NEAR(rel.z, -chase->distance, 0.3f) << "behind";
  EXPECT_NEAR(rel.y, chase->height, 0.3f) << "above";
  // The camera may tilt down towards the car, so the bound leaves about 37 degrees between the
  // directions.
  EXPECT_GT(math::dot(chase->transform().forward(), Vec3(0, 0, 1)), 0.8f) << "looking the car's way";
  // Turning: the camera lags the car's heading, then catches up.
  w.drive(0.7f, 1, 0, 1);
  float carYaw = w.jeep->transform().eulerAngles().y, camYaw = chase->transform().eulerAngles().y;
  // The difference is signed: positive means the car has turned further right than the camera.
  EXPECT_GT(math::deltaAngle(camYaw, carYaw), 2.0f) << "eases rather than sitting on the heading";
  // Braking stops the car's turn, which gives the camera a steady heading to close in on.
  w.drive(0, 0, 1, 3);
  carYaw = w.jeep->transform().eulerAngles().y;
  camYaw = chase->transform().eulerAngles().y;
  EXPECT_LT(std::fabs(math::deltaAngle(camYaw, carYaw)), 3.0f);
}

TEST(ChaseCamera, WithoutATargetOrInFollowModeItFollowsTheActivePlayerVehicle) {
  struct Case {
    const char* what;
    bool giveTarget, followMode;
    bool expectDriven;
  };
  const Case cases[] = {
      {"no target: the registry's vehicle", false, false, true},
      {"a target, plain mode: the target", true, false, false},
      {"a target, follow mode: the registry's vehicle", true, true, true},
  };
  for (const Case& c : cases) {
    JeepWorld w;
    // At 30 m apart, a camera following the wrong car misses the 0.3 m tolerance by far.
    GameObject* other = w.makeJeep("Other", {30, 0.6f, 0});
    auto* chase = w.addChaseCamera();
    chase->followActivePlayer = c.followMode;
    if (c.giveTarget) chase->setTarget(other);
    w.drive(0, 0, 0, 0.5);
    GameObject* followed = c.expectDriven ? w.jeep : other;
    Vec3 rel = seenFrom(*followed, *chase);
    EXPECT_NEAR(rel.z, -chase->distance, 0.3f) << c.what;
    EXPECT_NEAR(rel.x, 0, 0.3f) << c.what;
  }
  // The registry hands over to another car: a camera without a target moves to it at once.
  JeepWorld w;
  GameObject* other = w.makeJeep("Other", {30, 0.6f, 0});
  auto* chase = w.addChaseCamera();
  w.drive(0, 0, 0, 0.2);
  VehicleRegistry::setActivePlayer(other->getComponent<CarController>());
  // This is three frames, too few to ease across 30 m, so the camera has to jump.
  w.drive(0, 0, 0, 0.05);
  Vec3 rel = seenFrom(*other, *chase);
  EXPECT_NEAR(rel.z, -chase->distance, 0.3f);
}

}  // namespace
}  // namespace mp::test
