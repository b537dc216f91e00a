// The parking detector over a real spot collider: which rays count, the hold and its restart, the
// frame of the report, the completion step; and the self-running percentage bar.
#include "mission/game_manager.h"
#include "mission/mission_fixture.h"
#include "mission/objectives_handler.h"
#include "mission/parker.h"
#include "mission/parking_loading.h"
#include "mission/remove_parker_visiblilty.h"
#include "platform/camera.h"
#include "platform/car_controller.h"
#include "platform/collider.h"
#include "platform/reflect.h"

namespace mp::test {
namespace {

// Drives a parking detector over a flat trigger slab and watches the mission's objective index go
// from 0 to 1, which is how a report shows. SetUp builds the spot, the gauge template and a car
// with four checker points, then starts the mission, so a test begins with the car already in
// place and the hold about to run. Tests shift the car with place(), let frames pass, and read the
// hold and gauge from the detector and the report from the handler.
class Parking : public BuiltMission {
 protected:
  void SetUp() override {
    BuiltMission::SetUp();
    // Two objectives without players: the report shows as the move to the second.
    handler->AllMissions = {Mission{"Park", {Objective{}, Objective{}}}};

    spot = engine->createObject("Spot");
    spot->setLayer(10);
    auto* slab = spot->addComponent<BoxCollider>();
    slab->trigger = true;
    // Half of this is 2 across and 3 along, so checker points at x -1 and 1 and z -2 and 2 have
    // one unit to spare. The positions used by the tests are picked against these edges.
    slab->size = {4, 0.1f, 6};
    marking = engine->createObject("Line")->addComponent<Renderer>();
    marking->transform().setParent(&spot->transform());
    setField(spot->addComponent<RemoveParkerVisiblilty>(), "Renders", Value::list({Value::ref(marking->handle())}));

    gaugeTemplate = engine->createObject("Gauge");
    engine->createObject("Fill")->addComponent<Image>()->transform().setParent(&gaugeTemplate->transform());
    gaugeTemplate->setActive(false);

    car = engine->createObject("Car");
    car->addComponent<CarController>();
    GameObject* body = engine->createObject("Body");
    body->transform().setParent(&car->transform());
    parker = body->addComponent<Parker>();
    parker->ParkingImage_prefab = gaugeTemplate;
    // Bit 10 must agree with the layer given to the spot. From the car's height of 1, the ray
    // length of 2 set next is enough to reach the slab at height 0.
    setField(parker, "TargetLayer", Value::integer(1 << 10));
    setField(parker, "RayLenth", Value::number(2));
    for (Vec3 p : {Vec3(-1, 0, 2), Vec3(1, 0, 2), Vec3(-1, 0, -2), Vec3(1, 0, -2)}) {
      GameObject* c = engine->createObject("Checker");
      c->transform().setParent(&car->transform());
      c->transform().setLocalPosition(p);
      parker->CheckerPoints.push_back(&c->transform());
    }
    place({0, 1, 0});
    unfreeze();
    handler->InitMission(0);
  }
  static void setField(Component* c, const char* name, const Value& v) {
    // ASSERT_EQ leaves only this helper when it fails, so the calling test runs on with the field
    // unset. The name must exist in the type, as the looked-up field is used at once.
    ASSERT_EQ(c->type().field(name)->set(c, v), "") << name;
  }
  void place(Vec3 p) { car->transform().setPosition(p); }
  bool reported() const { return handler->currentObjective() == 1; }
  bool gaugeShown() const { return parker->gauge() && parker->gauge()->activeSelf(); }

  GameObject* spot = nullptr;
  Renderer* marking = nullptr;
  GameObject* gaugeTemplate = nullptr;
  GameObject* car = nullptr;
  Parker* parker = nullptr;
};

TEST_F(Parking, ThreeCornersOfFourOnTheSpotCountForNothing) {
  place({1.5f, 1, 0});  // the right-hand corners stand beyond the spot's edge
  // With the car at x 1.5 the corners stand at 0.5 and 2.5 while the slab ends at 2. The 240
  // frames are 4 seconds, longer than the 3 second hold, so a detector content with two corners
  // would have reported.
  frames(240);
  EXPECT_FALSE(gaugeShown());
  EXPECT_EQ(parker->heldFor(), 0);
  EXPECT_FALSE(reported());
}

TEST_F(Parking, TheReportComesOnTheFirstFrameAfterTheHoldIsReachedWithTheGaugeFull) {
  int frame = 0;
  float heldBefore = 0;
  while (!reported() && frame < 400) {
    // Sampled before the frame runs, so after the loop it holds the value with which the reporting
    // frame began. The 400 frame bound ends the loop if no report comes.
    heldBefore = parker->heldFor();
    engine->frame();
    ++frame;
    if (!reported()) {
      EXPECT_TRUE(gaugeShown()) << frame;
      EXPECT_LT(heldBefore, 3) << "no frame starting at the hold time passes without a report";
    }
  }
  ASSERT_TRUE(reported());
  EXPECT_GE(heldBefore, 3.0f);
  // The hold grows by one frame of 1/60 second, so the first value at or above 3 lies less than a
  // frame past it; 1e-4 absorbs the rounding of the summed floats.
  EXPECT_LT(heldBefore, 3.0f + 1.0f / 60 + 1e-4f);
  EXPECT_FLOAT_EQ(parker->gauge()->getComponentInChildren<Image>(true)->fill(), 1);
  EXPECT_TRUE(parker->parked());
  EXPECT_FALSE(marking->enabled()) << "the spot's markings hide";
  EXPECT_FALSE(car->getComponent<CarController>()->control);
  // Ref turns false once its object is destroyed, which a plain pointer could not show. The waits
  // of 0.9 and 0.2 put the one second mark between the two checks.
  Ref<GameObject> gauge = parker->gauge();
  wait(0.9);
  EXPECT_TRUE(gauge);
  wait(0.2);
  EXPECT_FALSE(gauge) << "the gauge copy goes a second later";
  frames(300);
  EXPECT_EQ(handler->currentObjective(), 1) << "latched: one report";
}

TEST_F(Parking, ASingleMissedRayStartsTheHoldOver) {
  wait(2.9);
  EXPECT_NEAR(parker->heldFor(), 2.9, 0.05);
  place({0, 1, 2});  // the front corners run off the spot for one frame
  // At z 2 the front corners reach 4, past the edge at 3, while the rear ones at 0 still hit. One
  // such frame has to clear 2.9 seconds of hold.
  frames(1);
  EXPECT_FALSE(gaugeShown());
  EXPECT_EQ(parker->heldFor(), 0);
  place({0, 1, 0});
  wait(2.9);
  EXPECT_FALSE(reported());
  wait(0.2);
  EXPECT_TRUE(reported());
}

TEST_F(Parking, TheHoldStandsStillWhileTheGameIsFrozen) {
  wait(1);
  float held = parker->heldFor();
  engine->setTimeScale(0);
  wait(5);
  // Exact equality is meant: scaled time adds nothing at scale 0, and the 5 seconds waited would
  // otherwise have completed the hold.
  EXPECT_EQ(parker->heldFor(), held);
  EXPECT_FALSE(reported());
}

TEST_F(Parking, WithoutCheckerPointsItCountsAsParkedAnywhere) {
  // With no points there is no ray that can miss, so the hold runs even this far from the slab and
  // ends between 2.95 and 3.05 seconds.
  parker->CheckerPoints.clear();
  place({50, 1, 50});
  wait(2.95);
  EXPECT_FALSE(reported());
  wait(0.1);
  EXPECT_TRUE(reported());
}

TEST_F(Parking, WithoutAGaugeTheReportStillComesAndTheMarkingsNeedTheirComponent) {
  GameObject* bare = engine->createObject("BareCar");
  auto* p = bare->addComponent<Parker>();
  setField(p, "TargetLayer", Value::integer(1 << 10));
  setField(p, "RayLenth", Value::number(2));
  setField(p, "ParkingTime", Value::number(0.5));
  p->CheckerPoints.push_back(&bare->transform());
  Objects::destroy(spot->getComponent<RemoveParkerVisiblilty>());
  // Both detectors feed the same mission; with this one's four rays off the slab, the objective
  // can move only through the bare car.
  place({50, 1, 50});  // the first detector stays off the spot
  bare->transform().setPosition({0, 1, 0});
  wait(0.6);
  EXPECT_TRUE(p->parked());
  EXPECT_EQ(p->gauge(), nullptr);
  EXPECT_TRUE(reported());
  EXPECT_TRUE(marking->enabled());
}

TEST_F(Parking, APercentBarReadsTheWholePercentThenDone) {
  GameObject* o = engine->createObject("Loading");
  auto* bar = engine->createObject("Bar")->addComponent<Image>();
  auto* text = engine->createObject("Text")->addComponent<Label>();
  GameObject* hint = engine->createObject("Hint");
  auto* l = o->addComponent<ParkingLoading>();
  l->LoadingBar = &bar->transform();
  l->TextIndicator = &text->transform();
  l->TextLoading = &hint->transform();
  // One frame takes 99.5 to 100.3, shown as the whole number 100; the following frame finds the
  // amount past 100 and switches to the finished text.
  setField(l, "CurrentAmount", Value::number(99.5));
  setField(l, "Speed", Value::number(0.8 * 60));  // 0.8 % a frame
  hint->setActive(false);
  frames(1);
  EXPECT_EQ(text->text, "100%");
  EXPECT_TRUE(hint->activeSelf());
  EXPECT_FLOAT_EQ(bar->fill(), 1) << "1.003, shown clamped";
  frames(1);
  EXPECT_EQ(text->text, "Done");
  EXPECT_FALSE(hint->activeSelf());
}

}  // namespace
}  // namespace mp::test
