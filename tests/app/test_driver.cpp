// The built-in driver on small hand-built levels: flat ground, a parking spot, something in the
// way. It must park the real jeep through the on-screen controls alone, the way the parking
// detector wants it (every checker point over the spot), or take it through checkpoints.
#include "app/driver.h"
#include "app/scene_map.h"
#include "common/game_run.h"
#include "mission/check_point.h"
#include "mission/objectives_handler.h"
#include "mission/parker.h"
#include "mission/remove_parker_visiblilty.h"
#include "platform/car_controller.h"
#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/vehicle_registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace mp::test {
namespace {

constexpr int kParkingLayer = 10;

class DriverLevel : public GameRun {
 protected:
  void SetUp() override {
    GameRun::SetUp();
    startEngine();  // the shipped content: the jeep, with its tuning and checker points
    box("Ground", {0, -0.5f, 0}, {200, 1, 200});
  }
  void TearDown() override {
    driver.reset();
    GameRun::TearDown();
    Input::setOwner(InputOwner::None);
  }

  // The position is the centre of the box, so a wall 2 high has to be placed at height 1 to stand
  // on the ground.
  GameObject* box(const std::string& name, Vec3 pos, Vec3 size, float yaw = 0) {
    GameObject* o = engine->createObject(name);
    o->transform().setPosition(pos);
    o->transform().setRotation(math::euler(0, yaw, 0));
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }
  /// A painted bay the parking rays see: a thin trigger slab on the parking layer.
  GameObject* spot(Vec3 pos, float yaw, Vec2 size = {5.5f, 10}) {
    GameObject* o = engine->createObject("Spot");
    o->setLayer(kParkingLayer);
    o->transform().setPosition(pos);
    o->transform().setRotation(math::euler(0, yaw, 0));
    auto* c = o->addComponent<BoxCollider>();
    // The second part of the size is the length along z. A slab 0.1 thick with its centre raised
    // by 0.05 rests on the ground.
    c->size = {size.x, 0.1f, size.y};
    c->center = {0, 0.05f, 0};
    c->trigger = true;
    o->addComponent<RemoveParkerVisiblilty>();
    return o;
  }
  GameObject* checkpoint(const std::string& name, Vec3 pos, float yaw) {
    GameObject* o = engine->createObject(name);
    o->transform().setPosition(pos);
    o->transform().setRotation(math::euler(0, yaw, 0));
    auto* c = o->addComponent<BoxCollider>();
    // The gate is 12 wide, 5 high and 2 deep, raised by half its height. At yaw 0 it is crossed
    // along z, at yaw 90 along x.
    c->size = {12, 5, 2};
    c->center = {0, 2.5f, 0};
    c->trigger = true;
    o->addComponent<CheckPoint>();
    return o;
  }
  Objective park(GameObject* at) {
    Objective o;
    o.ObjectiveType = ObjectiveTypes::Park;
    o.Player = engine->loadTemplate("Jeep");
    o.AssociatedObjects.push_back({true, at});
    return o;
  }
  /// Starts a one-mission table and hands the spawned jeep to the driver.
  void start(std::vector<Objective> objectives, Vec3 from = {0, 1.2f, 0}, float yaw = 0) {
    spawn = engine->createObject("Spawn");
    spawn->transform().setPosition(from);
    spawn->transform().setRotation(math::euler(0, yaw, 0));
    // Objectives without a spawn point share this one. The loop must run before the list is moved
    // into the mission table.
    for (Objective& o : objectives)
      if (!o.SpawnPoint) o.SpawnPoint = &spawn->transform();
    handler = engine->createObject("Missions")->addComponent<ObjectivesHandler>();
    handler->AllMissions.push_back({"test", std::move(objectives)});
    // The mission spawns the jeep, so it is started before the driver is switched on.
    handler->InitMission(0);
    driver = std::make_unique<Driver>();
    driver->setEnabled(true);
  }
  // Looked up afresh on each call, so after a later objective spawns another vehicle, car() and
  // parker() refer to that one.
  CarController* car() const { return VehicleRegistry::active(); }
  Parker* parker() const { return car() ? car()->getComponent<Parker>() : nullptr; }
  /// Runs frames with the driver at the controls until `done` or `seconds` of game time.
  template <class F>
  bool driveUntil(F done, double seconds) {
    // The limit counts game time, so a slow machine gets as many frames as a fast one.
    double end = engine->time() + seconds;
    while (engine->time() < end) {
      if (done()) return true;
      // The driver sets the controls first, so the engine frame that follows already moves the car
      // by them.
      driver->frame();
      engine->frame();
    }
    // The last frame may have met the condition just as time ran out, so it is checked once more.
    return done();
  }
  /// Whether every checker point of the jeep stands over the spot.
  bool overSpot(GameObject* s) const {
    // The test is made from above: the spot's outline and each checker point are compared in x and
    // z, and height plays no part.
    MapShape m = SceneMap::outline(*s->getComponent<Collider>());
    for (auto& p : parker()->CheckerPoints) {
      Vec3 w = p->position();
      if (!m.box.contains({w.x, w.z})) return false;
    }
    return true;
  }

  std::unique_ptr<Driver> driver;
  GameObject* spawn = nullptr;
  ObjectivesHandler* handler = nullptr;
};

TEST_F(DriverLevel, ParksTheJeepWhereverTheSpotLiesAndWhateverStandsBetween) {
  struct Case {
    const char* what;
    Vec3 spot;
    float yaw;
    std::vector<std::pair<Vec3, Vec3>> walls;  // centre, size
    // The time limit is in seconds of game time, and the least reversing is in metres.
    double within;
    double reverseAtLeast;
    float startZ = 0;  ///< the jeep starts there, facing +z
  };
  // The walls set the difficulty. In the dead end the side walls stand at 3.5 either way and are
  // 0.6 thick, which leaves a lane 6.4 wide. They reach back to z = -6 and the jeep starts at 0,
  // so it has to back out, and at least 8 metres of reversing are asked for.
  const Case cases[] = {
      {"straight ahead", {0, 0, 30}, 0, {}, 20, 0},
      {"behind a wall across the way", {0, 0, 40}, 0, {{{0, 1, 20}, {18, 2, 1}}}, 40, 0},
      {"off to the side and turned a quarter", {25, 0, 25}, 90, {}, 40, 0},
      {"behind the jeep", {0, 0, -25}, 0, {}, 50, 0},
      {"in a bay open only on its far side",
       {0, 0, 30},
       0,
       {{{-4.3f, 1, 30}, {0.6f, 2, 12}}, {{4.3f, 1, 30}, {0.6f, 2, 12}}, {{0, 1, 23.7f}, {9.2f, 2, 0.6f}}},
       60,
       0},
      {"behind it, out of a dead end too narrow to turn in",
       {0, 0, -16},
       0,
       {{{-3.5f, 1, 2}, {0.6f, 2, 16}}, {{3.5f, 1, 2}, {0.6f, 2, 16}}, {{0, 1, 6}, {7.6f, 2, 0.6f}}},
       60,
       8},
      {"across the way in a yard too tight to turn in without backing",
       {0, 0, 5},
       90,
       {{{-8, 1, 0}, {0.6f, 2, 24}}, {{8, 1, 0}, {0.6f, 2, 24}}, {{0, 1, 12}, {16, 2, 0.6f}}, {{0, 1, -12}, {16, 2, 0.6f}}},
       60,
       2,
       -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework sets up once per test, not per case, so the world is rebuilt by hand;
    // otherwise the walls and the jeep of the case before would still stand there.
    TearDown();
    SetUp();
    for (auto& [at, size] : c.walls) box("Wall", at, size);
    GameObject* s = spot(c.spot, c.yaw);
    start({park(s)}, {0, 1.2f, c.startZ});
    ASSERT_NE(car(), nullptr);
    // The controls are static too and could still hold the last case's values.
    Input::setCarControls({});
    double reversed = 0;  // metres driven backwards
    Vec3 last = car()->transform().position();
    bool parked = driveUntil(
        [&] {
          Vec3 p = car()->transform().position();
          // The half-unit margin keeps small backward rocking out of the sum. The condition runs
          // once per frame, so the short steps between frames add up to the distance driven.
          if (car()->speed() < -0.5f) reversed += glm::length(p - last);
          last = p;
          return parker()->parked();
        },
        c.within);
    EXPECT_GE(reversed, c.reverseAtLeast) << "metres backwards";
    EXPECT_TRUE(parked) << "the jeep ended at " << car()->transform().position().x << ", "
                        << car()->transform().position().z << " after " << driver->routesPlanned() << " routes";
    if (parked) {
      EXPECT_TRUE(overSpot(s));
    }
    // Parking is meant to end with the car's control switched off, which shows that the detector
    // itself accepted the position.
    EXPECT_FALSE(car()->control) << "the parking detector took the controls away";
    EXPECT_EQ(driver->routesFailed(), 0);
    EXPECT_LE(driver->routesPlanned(), 3) << "a route it can follow needs no second thoughts";
  }
}

TEST_F(DriverLevel, CrossesEachCheckpointInTurnThenParksTheNextVehicle) {
  GameObject* a = checkpoint("CP_A", {0, 0, 25}, 0);
  // Turned a quarter and set off to the left, this gate makes the driver steer to cross it and not
  // just carry straight on.
  GameObject* b = checkpoint("CP_B", {-30, 0, 45}, 90);
  GameObject* s = spot({20, 0, 10}, 0);
  Objective cross;
  cross.ObjectiveType = ObjectiveTypes::CheckPoints;
  cross.Player = engine->loadTemplate("Jeep");
  cross.CheckPoints = {a->getComponent<CheckPoint>(), b->getComponent<CheckPoint>()};
  start({cross, park(s)});
  CarController* first = car();
  // Two checkpoints take two reports; then the park objective spawns a second jeep.
  ASSERT_TRUE(driveUntil([&] { return handler->currentObjective() == 1; }, 40));
  // A different car shows that the second objective spawned its own jeep and did not reuse the
  // first.
  EXPECT_NE(car(), first);
  int crossed = 0;
  // Each comparison adds 1 for a line that starts with the text and 0 for any other, so two gates
  // must give exactly 2.
  for (const LogLine& l : Log::captured()) crossed += l.text.rfind("Check Point Crossed", 0) == 0;
  EXPECT_EQ(crossed, 2);
  EXPECT_TRUE(driveUntil([&] { return parker()->parked(); }, 40));
  EXPECT_TRUE(overSpot(s));
  // The first jeep was left where it stopped: the second one had to plan round it.
  EXPECT_GE(driver->trail().back().vehicle, 2);
}

TEST_F(DriverLevel, OnlyTheControlsMoveTheCarAndTurningItOffLetsGo) {
  GameObject* s = spot({0, 0, 40}, 0);
  start({park(s)});
  // The car must be moving well before the driver is switched off, or the roll to a stop below
  // would prove nothing.
  ASSERT_TRUE(driveUntil([&] { return car()->speed() > 10; }, 10));
  EXPECT_EQ(Input::owner(), InputOwner::Driver);
  EXPECT_GT(Input::carControls().throttle, 0) << "it drives through the throttle";
  driver->setEnabled(false);
  // Switching off clears the controls at once, before another frame runs, so no throttle is left
  // pressed.
  EXPECT_EQ(Input::carControls(), CarControls{});
  EXPECT_NE(Input::owner(), InputOwner::Driver);
  // Only the engine is stepped here, so whatever the car still does comes from its own motion.
  for (int i = 0; i < 300; ++i) engine->frame();
  EXPECT_NEAR(car()->speed(), 0, 0.5) << "nobody drives: it rolls to a stop";
  EXPECT_FALSE(parker()->parked());
}

TEST_F(DriverLevel, ASpotMovedWhileTheJeepMakesForItIsWhereItParks) {
  struct Case {
    const char* what;
    Vec3 to;
    float yaw;
  };
  // Moved or turned by game code on the way: the target follows the spot, not the first look at it.
  const Case cases[] = {{"moved along", {12, 0, 40}, 0}, {"turned where it lies", {0, 0, 30}, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    GameObject* s = spot({0, 0, 30}, 0);
    start({park(s)});
    ASSERT_TRUE(driveUntil([&] { return car()->speed() > 5; }, 10));
    s->transform().setPosition(c.to);
    s->transform().setRotation(math::euler(0, c.yaw, 0));
    EXPECT_TRUE(driveUntil([&] { return parker()->parked(); }, 60));
    EXPECT_TRUE(overSpot(s));
  }
}

TEST_F(DriverLevel, EachMapCaptureSeesTheWorldAsItIsNowAndPlanningTakesTheSameObstacles) {
  auto names = [](const std::vector<MapShape>& shapes) {
    std::vector<std::string> out;
    for (const MapShape& s : shapes) out.push_back(s.name);
    return out;
  };
  using Names = std::vector<std::string>;
  GameObject* wall = box("Wall", {10, 1, 0}, {2, 2, 2});
  spot({0, 0, 30}, 0);
  SceneMap full = SceneMap::capture(nullptr, 0);
  EXPECT_EQ(names(full.obstacles), Names{"Wall"});
  EXPECT_EQ(names(full.spots), Names{"Spot"});

  // A block made after the first look, and one made under the wall: both counted at the next look,
  // in the order of the tree.
  GameObject* crate = box("Crate", {-10, 1, 0}, {2, 2, 2});
  GameObject* post = box("Post", {10, 1, 5}, {1, 2, 1});
  post->transform().setParent(&wall->transform());
  EXPECT_EQ(names(SceneMap::capture(nullptr, 0).obstacles), (Names{"Wall", "Post", "Crate"}));
  // Moved in the hierarchy: the order follows.
  post->transform().setParent(nullptr);
  EXPECT_EQ(names(SceneMap::capture(nullptr, 0).obstacles), (Names{"Wall", "Crate", "Post"}));
  // Switched off, then destroyed: gone from the map, and no look afterwards touches it.
  crate->setActive(false);
  EXPECT_EQ(names(SceneMap::capture(nullptr, 0).obstacles), (Names{"Wall", "Post"}));
  crate->setActive(true);
  Objects::destroy(crate);
  frames(1);
  EXPECT_EQ(names(SceneMap::capture(nullptr, 0).obstacles), (Names{"Wall", "Post"}));
  // Moved by game code: the outline is where the object is now.
  wall->transform().setPosition({12, 1, 0});
  full = SceneMap::capture(nullptr, 0);
  EXPECT_DOUBLE_EQ(full.obstacles[0].box.center.x, 12);

  // What a route is planned on is the same, without what only the picture needs.
  SceneMap planning = SceneMap::capture(nullptr, 0, SceneMap::Parts::Planning);
  ASSERT_EQ(names(planning.obstacles), names(full.obstacles));
  for (size_t i = 0; i < full.obstacles.size(); ++i) {
    EXPECT_EQ(planning.obstacles[i].box.center, full.obstacles[i].box.center);
    EXPECT_EQ(planning.obstacles[i].box.yaw, full.obstacles[i].box.yaw);
  }
  EXPECT_EQ(planning.lo, full.lo);
  EXPECT_EQ(planning.hi, full.hi);
  EXPECT_TRUE(planning.spots.empty());
}

}  // namespace
}  // namespace mp::test
