// Colliders, queries, triggers, rigid bodies and the capsule mover, on small hand-built scenes.
#include "common/quiet_engine.h"
#include "platform/character_mover.h"
#include "platform/collider.h"
#include "platform/physics.h"
#include "platform/rigid_body.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mp::test {
namespace {

/// Writes down every trigger entry it hears of, as "entering object name".
class TriggerProbe : public Component {
 public:
  // The list is a function-local static, so every probe in the process shares it and it outlives
  // each engine; a test that did not clear it would read the entries of the one before.
  static std::vector<std::string>& log() {
    static std::vector<std::string> l;
    return l;
  }
  // The probe's own object stands on the left and the collider that came in on the right with its
  // tag, as in "Gate<-Car:Miltary".
  void onTriggerEnter(Collider& other) override { log().push_back(name() + "<-" + other.name() + ":" + other.tag()); }
  // SetUp calls this before each test, but the type registry outlasts a single test, so the flag
  // lets the registration run once per process.
  static void registerOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    registerPlatformTypes();
    ClassBuilder<TriggerProbe>("TriggerProbe");
  }
};

// Each test gets a freshly started engine and an empty trigger log. The probe type is registered
// before start(), so any test can add one to an object.
class PhysicsTest : public EngineTest {
 protected:
  void SetUp() override {
    TriggerProbe::registerOnce();
    TriggerProbe::log().clear();
    start();
  }
  // Makes an object with a box collider centred on pos, so a box of size 1 at z 5 has its front
  // face at 4.5. It has no rigid body and so counts as static unless the caller adds one.
  GameObject* box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false, int layer = 0) {
    GameObject* o = engine->createObject(name);
    o->transform().setPosition(pos);
    o->setLayer(layer);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->trigger = trigger;
    return o;
  }
};

// Four unit boxes stand in a row on the z axis with front faces at 1.5, 3, 4.5 and 9.5. Each case
// rules some of them out by mask, trigger rule, length or start point, and the nearest one left
// must be the hit.
TEST_F(PhysicsTest, RaycastFindsTheClosestColliderByDistanceMaskTriggerRuleAndStartPoint) {
  box("Trigger", {0, 0, 2}, Vec3(1), true);
  box("Hidden", {0, 0, 3.5f}, Vec3(1), false, kIgnoreRaycastLayer);
  box("Near", {0, 0, 5}, Vec3(1));
  box("Far", {0, 0, 10}, Vec3(1), false, 8);
  struct Case {
    const char* what;
    Vec3 origin, dir;
    float maxDistance;
    uint32_t mask;
    QueryTriggers triggers;
    const char* expect;  // nullptr: no hit
    // Read only when a hit is expected; the 0 in the other cases is a filler.
    float distance;
  };
  // The full mask takes in the ignore-raycast layer, which the default ray mask leaves out; layer
  // 8 holds only the Far box.
  const uint32_t all = kAllLayers, only8 = 1u << 8;
  // The limits sit close to the faces: a ray of 1.4 ends before the trigger's face at 1.5, and one
  // of 1.6 reaches it. A start inside a box skips that box, so from z 5 the next face is Far's,
  // 9.5 - 5 = 4.5 away.
  const Case cases[] = {
      {"trigger hit by default", {0, 0, 0}, {0, 0, 1}, 100, kDefaultRaycastLayers, QueryTriggers::Collide, "Trigger", 1.5f},
      {"trigger ignored, ignore-ray layer skipped", {0, 0, 0}, {0, 0, 1}, 100, kDefaultRaycastLayers,
       QueryTriggers::Ignore, "Near", 4.5f},
      {"every layer hits the ignore-ray box", {0, 0, 0}, {0, 0, 1}, 100, all, QueryTriggers::Ignore, "Hidden", 3.0f},
      {"too short", {0, 0, 0}, {0, 0, 1}, 1.4f, all, QueryTriggers::Collide, nullptr, 0},
      {"just long enough", {0, 0, 0}, {0, 0, 1}, 1.6f, all, QueryTriggers::Collide, "Trigger", 1.5f},
      {"mask of one layer", {0, 0, 0}, {0, 0, 1}, 100, only8, QueryTriggers::Collide, "Far", 9.5f},
      {"empty mask", {0, 0, 0}, {0, 0, 1}, 100, 0, QueryTriggers::Collide, nullptr, 0},
      {"from inside a box: not that box", {0, 0, 5}, {0, 0, 1}, 100, all, QueryTriggers::Collide, "Far", 4.5f},
      {"from inside a trigger: not that trigger", {0, 0, 2}, {0, 0, 1}, 100, all, QueryTriggers::Collide, "Hidden",
       1.0f},
      {"unnormalised direction", {0, 0, 0}, {0, 0, 7}, 100, kDefaultRaycastLayers, QueryTriggers::Ignore, "Near", 4.5f},
      {"away from everything", {0, 0, 0}, {0, 0, -1}, 100, all, QueryTriggers::Collide, nullptr, 0},
      {"zero direction", {0, 0, 0}, {0, 0, 0}, 100, all, QueryTriggers::Collide, nullptr, 0},
  };
  for (const Case& c : cases) {
    // A new hit for each case, so the null collider checked after a miss cannot be hidden by one
    // left from an earlier case.
    RaycastHit hit;
    bool got = Physics::raycast(c.origin, c.dir, c.maxDistance, hit, c.mask, c.triggers);
    if (!c.expect) {
      EXPECT_FALSE(got) << c.what << ": hit " << (hit.collider ? hit.collider->name() : "");
      EXPECT_EQ(hit.collider, nullptr) << c.what;
      continue;
    }
    // Must be an ASSERT: the next lines go through hit.collider, which is null when nothing was
    // hit.
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(hit.collider->name(), c.expect) << c.what;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
    // Every expected hit lies along +z, so the point is the start plus the distance and the normal
    // faces back along the ray. The direction of length 7 shows that distance is in world units
    // and not in multiples of the direction.
    EXPECT_NEAR(hit.point.z, c.origin.z + c.distance, 1e-3f) << c.what;
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f) << c.what;
  }
}

// No frame runs between switching the collider or its object and the next ray, so these changes
// must reach the query world directly and not wait for a step.
TEST_F(PhysicsTest, EnablingDisablingAndDestroyingAColliderChangesQueriesAtOnce) {
  GameObject* wall = box("Wall", {0, 0, 5}, Vec3(1));
  auto* col = wall->getComponent<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 10, hit));
  col->setEnabled(false);
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 10, hit)) << "disabled: gone before any frame";
  col->setEnabled(true);
  EXPECT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 10, hit)) << "enabled again";
  wall->setActive(false);
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 10, hit)) << "object switched off";
  wall->setActive(true);
  EXPECT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 10, hit));
  // Only the component goes, the object stays. The ray is cast after a frame, so this checks the
  // state once the frame has run and not straight after the call.
  engine->destroy(col);
  engine->frame();
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 10, hit)) << "destroyed";
}

// Static colliders are read again only when something tells the world (their transform, or
// fieldsChanged()): every way game code can change one must be seen at the next step.
TEST_F(PhysicsTest, AStaticColliderChangedByGameCodeIsWhereItsObjectIsAtTheNextStep) {
  // Each change gets all three objects of the hierarchy, so a case can alter the wall itself or
  // something one or two levels above it.
  struct Case {
    std::string what;
    std::function<void(GameObject& wall, GameObject& rack, GameObject& yard)> change;
    float distance;  ///< of the wall's front face along the ray; 0: no hit
    // Only the case that turns the wall into a trigger needs Ignore; under Collide the ray would
    // still hit it and show no difference.
    QueryTriggers triggers = QueryTriggers::Collide;
  };
  // The wall (1 x 1 x 1 at z 5) stands on a rack (at z 0) in a yard (at z 0); the ray goes up z.
  const std::vector<Case> cases = {
      {"moved", [](GameObject& w, GameObject&, GameObject&) { w.transform().setPosition({0, 0, 8}); }, 7.5f},
      {"moved and scaled", [](GameObject& w, GameObject&, GameObject&) {
         w.transform().setPosition({0, 0, 8});
         w.transform().setLocalScale({1, 1, 3});  // 3 deep: front face at 6.5
       }, 6.5f},
      {"moved by its local position", [](GameObject& w, GameObject&, GameObject&) {
         // The rack is at the origin, so local z 3 is also world z 3 and the front face is at 2.5.
         w.transform().setLocalPosition({0, 0, 3});
       }, 2.5f},
      {"translated", [](GameObject& w, GameObject&, GameObject&) { w.transform().translate({0, 0, 1}); }, 5.5f},
      {"its parent moved", [](GameObject&, GameObject& r, GameObject&) { r.transform().setPosition({0, 0, 2}); }, 6.5f},
      {"the object above its parent scaled", [](GameObject&, GameObject&, GameObject& y) {
         y.transform().setLocalScale({1, 1, 2});  // the wall at z 10, 2 deep
       }, 9},
      {"the object above its parent turned away", [](GameObject&, GameObject&, GameObject& y) {
         y.transform().setLocalEulerAngles({0, 90, 0});  // the wall now at x 5
       }, 0},
      {"the object above its parent rotated", [](GameObject&, GameObject&, GameObject& y) {
         y.transform().rotate({0, 180, 0});  // behind the ray
       }, 0},
      {"taken off its parent onto another", [](GameObject& w, GameObject&, GameObject&) {
         // The lambda captures nothing and cannot reach the fixture's engine, so it asks for the
         // current one.
         GameObject* cart = Engine::current().createObject("Cart");
         cart->transform().setPosition({0, 0, 3});
         // With false the wall keeps its local position: z 5 under a cart at z 3 puts it at z 8,
         // front face at 7.5.
         w.transform().setParent(&cart->transform(), false);
       }, 7.5f},
      {"its size written through its field", [](GameObject& w, GameObject&, GameObject&) {
         auto* c = w.getComponent<BoxCollider>();
         // set() returns an error text, so empty means it was accepted. No fieldsChanged()
         // follows: a write through the field must be noticed by itself. A depth of 5 around z 5
         // brings the face to 2.5.
         ASSERT_TRUE(c->type().field("size")->set(c, Value::vector({1, 1, 5})).empty());
       }, 2.5f},
      {"its centre written in code, then said", [](GameObject& w, GameObject&, GameObject&) {
         auto* c = w.getComponent<BoxCollider>();
         c->center = {0, 0, -2};
         // A plain member write tells nobody, so the collider has to be told. The box centre is
         // then at z 3 and its face at 2.5.
         c->fieldsChanged();
       }, 2.5f},
      {"made a trigger through its field", [](GameObject& w, GameObject&, GameObject&) {
         auto* c = w.getComponent<BoxCollider>();
         ASSERT_TRUE(c->type().field("trigger")->set(c, Value::boolean(true)).empty());
       }, 0, QueryTriggers::Ignore},
      {"moved twice, then its parent moved back", [](GameObject& w, GameObject& r, GameObject&) {
         w.transform().setPosition({0, 0, 9});
         w.transform().setPosition({0, 0, 7});
         // The wall was last put at z 7 under a rack at 0; the rack going to -1 carries it to z 6,
         // face at 5.5. Both the second move and the parent's move must count.
         r.transform().setPosition({0, 0, -1});
       }, 5.5f},
  };
  for (const Case& c : cases) {
    // The framework has already called SetUp once and will call TearDown once at the end, so
    // tearing down first and setting up after keeps the calls paired while each case gets a new
    // engine.
    TearDown();
    SetUp();
    GameObject* yard = engine->createObject("Yard");
    GameObject* rack = engine->createObject("Rack");
    rack->transform().setParent(&yard->transform(), false);
    GameObject* wall = box("Wall", {0, 0, 5}, Vec3(1));
    wall->transform().setParent(&rack->transform(), true);
    // Lets the world take in the wall at its first place, so the later check is about noticing a
    // change and not about adding a new collider.
    frames(2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 20, hit, kDefaultRaycastLayers, c.triggers)) << c.what;
    ASSERT_NEAR(hit.distance, 4.5f, 1e-3f) << c.what;
    c.change(*wall, *rack, *yard);
    // Exactly one frame: a change that took two steps to show would fail here.
    frames(1);
    bool hits = Physics::raycast({0, 0, 0}, {0, 0, 1}, 20, hit, kDefaultRaycastLayers, c.triggers);
    // An ASSERT, because the distance is worth comparing only if hit and miss came out as the case
    // says.
    ASSERT_EQ(hits, c.distance > 0) << c.what;
    if (hits) {
      EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
    }
  }
}

// A change made during frames without a physics step must stay pending until one runs, and a
// pending change must not bring back an object destroyed in the meantime.
TEST_F(PhysicsTest, AStaticMovedWhileTimeStandsStillIsSeenOnceStepsResume) {
  GameObject* wall = box("Wall", {0, 0, 5}, Vec3(1));
  frames(2);
  engine->setTimeScale(0);
  wall->transform().setPosition({0, 0, 9});
  frames(3);  // no physics steps
  engine->setTimeScale(1);
  frames(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 20, hit));
  EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
  // Moved, then gone before the step: nothing is left of it.
  wall->transform().setPosition({0, 0, 3});
  engine->destroy(wall);
  frames(1);
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 20, hit));
}

// The distance of a sphere cast is how far the centre travels, so it is the gap to the surface
// less the radius.
TEST_F(PhysicsTest, SphereCastHitsWhatItMeetsButNotWhatItStartsIn) {
  box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  box("Gate", {0, 1, 5}, {4, 2, 0.2f}, true);
  RaycastHit hit;
  ASSERT_TRUE(Physics::sphereCast({0, 1, 0}, 0.5f, {0, 0, 1}, 10, hit));
  EXPECT_EQ(hit.collider->name(), "Gate");
  // The gate's near face is at z 4.9, and the sphere touches it when its centre is 0.5 short of
  // that, at 4.4.
  EXPECT_NEAR(hit.distance, 4.4f, 0.02f);
  ASSERT_TRUE(Physics::sphereCast({0, 1, 0}, 0.5f, {0, -1, 0}, 2, hit, kDefaultRaycastLayers, QueryTriggers::Ignore));
  EXPECT_EQ(hit.collider->name(), "Ground");
  EXPECT_NEAR(hit.distance, 0.5f, 0.02f);
  EXPECT_GT(hit.normal.y, 0.99f);
  EXPECT_FALSE(Physics::sphereCast({0, 1, 0}, 0.5f, {0, 0, 1}, 10, hit, kDefaultRaycastLayers, QueryTriggers::Ignore))
      << "the gate is a trigger";
  // The centre is 0.3 above the ground and the radius is 0.5, so the sphere begins 0.2 deep in it
  // and the ground is not reported.
  EXPECT_FALSE(Physics::sphereCast({0, 0.3f, 0}, 0.5f, {0, -1, 0}, 2, hit)) << "starts overlapping the ground";
}

TEST_F(PhysicsTest, ATriggerHearsEachEntryOnceAndNothingAfterItIsDestroyed) {
  GameObject* gate = box("Gate", {0, 0, 0}, {2, 2, 2}, true);
  // The probe sits on the same object as the trigger collider, which is where the entry is
  // delivered.
  gate->addComponent<TriggerProbe>();
  GameObject* car = box("Car", {-5, 0, 0}, Vec3(1));
  car->setTag("Miltary");
  auto* rb = car->addComponent<RigidBody>();
  // Kinematic, so gravity leaves the car alone and place() decides where it is.
  rb->setKinematic(true);
  auto& log = TriggerProbe::log();
  // Runs a few frames after the move, so that an entry fired again on every step of an overlap
  // would show in the log.
  auto place = [&](float x) {
    car->transform().setPosition({x, 0, 0});
    frames(3);
  };
  place(-5);
  EXPECT_TRUE(log.empty());
  // The gate reaches to x 1 and the car is 0.5 either side of its centre, so they overlap while
  // |x| is below 1.5: 0 and 0.3 are inside, 5 is out.
  place(0);
  EXPECT_EQ(log, std::vector<std::string>{"Gate<-Car:Miltary"}) << "one entry, however long it stays";
  place(0.3f);
  EXPECT_EQ(log.size(), 1u);
  place(5);
  place(0);
  EXPECT_EQ(log.size(), 2u) << "leaving and coming back is a new entry";
  place(5);
  // Done while the car is outside, so its return would be a new entry if the trigger still worked.
  gate->getComponent<BoxCollider>()->setEnabled(false);
  place(0);
  EXPECT_EQ(log.size(), 2u) << "a disabled trigger fires nothing";
  place(5);
  // Only the collider is destroyed; the probe stays on the gate and would log any entry that still
  // came.
  engine->destroy(gate->getComponent<BoxCollider>());
  frames(1);
  place(0);
  EXPECT_EQ(log.size(), 2u) << "a destroyed trigger fires nothing";
}

TEST_F(PhysicsTest, FallingBodiesAndMoversEnterTriggersButStaticCollidersDoNot) {
  GameObject* zone = box("Zone", {0, 0, 0}, {6, 2, 6}, true);
  zone->addComponent<TriggerProbe>();
  box("Rock", {2, 0, 2}, Vec3(0.5f));  // static, inside from the start: never an entry
  GameObject* crate = engine->createObject("Crate");
  crate->transform().setPosition({-1, 4, 0});
  crate->addComponent<BoxCollider>();
  auto* part = engine->createObject("Lid");
  // The lid is a child of the crate with a collider of its own, so the crate's body has two shapes
  // falling into the zone, yet a single entry is expected.
  part->transform().setParent(&crate->transform(), false);
  part->transform().setLocalPosition({0, 0.6f, 0});
  part->addComponent<BoxCollider>()->size = {1, 0.2f, 1};
  crate->addComponent<RigidBody>();
  GameObject* walker = engine->createObject("Walker");
  walker->transform().setPosition({1, 0, -6});
  auto* mover = walker->addComponent<CharacterMover>();
  mover->height = 1.8f;
  mover->radius = 0.4f;
  // Time for the crate to fall from y 4 into the zone, whose top is at y 1.
  frames(60);
  // Forty moves of 0.1 take the walker from z -6 to -2, across the zone's edge at z -3.
  for (int i = 0; i < 40; ++i) {
    mover->move({0, 0, 0.1f});
    engine->frame();
  }
  auto log = TriggerProbe::log();
  // The list is a copy, so sorting leaves the shared log alone, and the check does not depend on
  // which body arrived first.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"Zone<-Crate:Untagged", "Zone<-Walker:Untagged"}))
      << "one entry per body, named by its first collider";
}

TEST_F(PhysicsTest, ABodySwitchedToKinematicStaysWhereItIs) {
  box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  GameObject* ball = engine->createObject("Ball");
  ball->transform().setPosition({0, 10, 0});
  ball->addComponent<SphereCollider>();
  auto* rb = ball->addComponent<RigidBody>();
  // A sideways speed, so the test would see drift along x as well as a continued fall.
  rb->setVelocity({1, 0, 0});
  frames(30);
  Vec3 falling = ball->transform().position();
  EXPECT_LT(falling.y, 9.0f);
  EXPECT_GT(falling.x, 0.3f);
  rb->setKinematic(true);
  frames(90);
  // Exact equality is meant: a kinematic body must not be moved by the step at all, not even by a
  // rounding error.
  EXPECT_EQ(ball->transform().position(), falling);
  EXPECT_EQ(rb->velocity(), Vec3(0));
  rb->setKinematic(false);
  frames(120);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f) << "dynamic again: falls onto the ground";
}

// Writing the transform of a dynamic body must move the body too; otherwise the next step would
// put the object back where the simulation had it.
TEST_F(PhysicsTest, ABodyMovedByGameCodeGoesOnFromThere) {
  box("Ground", {0, -0.5f, 0}, {50, 1, 50});
  GameObject* ball = engine->createObject("Ball");
  ball->transform().setPosition({0, 0.5f, 0});
  ball->addComponent<SphereCollider>();
  ball->addComponent<RigidBody>()->setMass(3);
  frames(10);
  ball->transform().setPosition({10, 0.5f, 10});
  frames(10);
  EXPECT_NEAR(ball->transform().position().x, 10, 0.01f);
  EXPECT_NEAR(ball->transform().position().z, 10, 0.01f);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
}

// Adds a ground with its top at y 0 and a walker to the physics fixture.
class MoverTest : public PhysicsTest {
 protected:
  void SetUp() override {
    // Has to come first, since the ground and the walker are made in the engine it starts.
    PhysicsTest::SetUp();
    box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    GameObject* o = engine->createObject("Walker");
    o->transform().setPosition({0, 0.01f, 0});
    mover = o->addComponent<CharacterMover>();
    // With the centre at 1 and a height of 2 the capsule's foot is at the object's origin, so
    // at().y reads directly as the height of the feet.
    mover->center = {0, 1, 0};
    mover->radius = 0.4f;
    mover->height = 2;
    mover->stepOffset = 0.3f;
  }
  Vec3 at() const { return mover->transform().position(); }
  // perFrame is a displacement and not a speed: 60 calls with 0.05 cover 3 units if nothing is in
  // the way.
  void walk(Vec3 perFrame, int n) {
    for (int i = 0; i < n; ++i) {
      mover->move(perFrame);
      engine->frame();
    }
  }
  CharacterMover* mover = nullptr;
};

// The step and the ledge stand in separate lanes, x -2 to 2 and x 3 to 7, so one walker can try
// both. Only their heights, 0.2 and 0.6 against a step offset of 0.3, decide the outcome.
TEST_F(MoverTest, ClimbsAStepButNotAWall) {
  box("Step", {0, 0.1f, 3}, {4, 0.2f, 2});   // top at 0.2, front face at z 2
  box("Ledge", {5, 0.3f, 3}, {4, 0.6f, 2});  // top at 0.6: above the step height
  walk({0, 0, 0.05f}, 60);
  EXPECT_NEAR(at().y, 0.2f, 0.03f) << "up on the step";
  EXPECT_GT(at().z, 2.9f);
  EXPECT_TRUE(mover->grounded());
  mover->transform().setPosition({5, 0.01f, 0});
  walk({0, 0, 0.05f}, 60);
  EXPECT_LT(at().y, 0.05f) << "stays below the ledge";
  // The capsule's axis stops about one radius, 0.4, before the face at z 2; the two bounds allow
  // 1.55 to 1.61.
  EXPECT_LT(at().z, 2 - 0.39f) << "stopped in front of it";
  EXPECT_GT(at().z, 2 - 0.45f);
}

TEST_F(MoverTest, SlidesAlongAWallAndDoesNotMoveWhileDisabled) {
  box("Wall", {1.5f, 1, 0}, {1, 2, 40});  // face at x 1
  walk({0.05f, 0, 0.05f}, 60);
  EXPECT_LT(at().x, 0.61f);
  EXPECT_GT(at().x, 0.55f);
  // The wall takes only the x part of the move: 60 times 0.05 along z still makes 3.
  EXPECT_NEAR(at().z, 3.0f, 0.1f) << "the part along the wall is kept";
  Vec3 before = at();
  mover->setEnabled(false);
  EXPECT_EQ(mover->move({0, 0, 1}), 0);
  EXPECT_EQ(at(), before);
  RaycastHit hit;
  // The ray runs along z at the walker's x, beside the wall's face at x 1, and passes through the
  // place of the capsule, so only a mover still in the world could be hit.
  EXPECT_FALSE(Physics::raycast(before + Vec3(0, 1, -3), {0, 0, 1}, 5, hit)) << "out of the world";
}

TEST_F(MoverTest, SimpleMoveFallsToTheGroundAndWalksUpAGentleSlope) {
  mover->transform().setPosition({0, 3, 0});
  for (int i = 0; i < 90; ++i) {
    // The velocity asked for is zero, so the fall from y 3 comes from the gravity that simpleMove
    // adds itself.
    mover->simpleMove({0, 0, 0});
    engine->frame();
  }
  EXPECT_TRUE(mover->grounded());
  EXPECT_NEAR(at().y, 0, 0.05f);
  EXPECT_NEAR(mover->velocity().y, 0, 0.5f);
  // A 20-degree ramp rising along +z.
  GameObject* ramp = box("Ramp", {0, 0, 4}, {4, 0.2f, 8});
  // The ramp turns about its middle at y 0, so its near end dips below the ground and leaves no
  // edge to climb, while the far end rises by about 4 * sin 20 = 1.37.
  ramp->transform().setEulerAngles({-20, 0, 0});
  for (int i = 0; i < 150; ++i) {
    // The 3 is a speed: as a displacement per call it would carry the walker past the ramp's end,
    // near z 7.8, within three frames.
    mover->simpleMove({0, 0, 3});
    engine->frame();
  }
  EXPECT_GT(at().y, 1.0f) << "walked up the ramp";
  EXPECT_TRUE(mover->grounded());
}

}  // namespace
}  // namespace mp::test
