// The debug pass on the shipped "Day 1": what the parking detector of a spawned vehicle draws for a
// designer, and what the runtime's own layers add.
#include "mission/mission_fixture.h"
#include "mission/objectives_handler.h"
#include "mission/parker.h"
#include "platform/collider.h"
#include "platform/debug_draw.h"

namespace mp::test {
namespace {

// Plays the shipped scene up to a spawned car, then inspects the shape lists that
// DebugDraw::collect returns. Shapes drawn by a component carry the handle of its object, so
// ownedBy() can pick out the parking detector's share, while shapes from the runtime's own layers
// carry an empty owner. Both tests call play() first, because they reach the car through
// ObjectivesHandler::instance.
class DebugPass : public MissionRun {
 protected:
  void play() {
    boot();
    load("Day 1");
    frames(2);
    click("Canvas/MissionPanel/StartButton");
    frames(3);
  }
  // Compares handles and keeps the order in which the shapes were collected; the sphere and line
  // pairing in the first test depends on that order.
  static std::vector<DebugShape> ownedBy(const std::vector<DebugShape>& all, const GameObject& owner) {
    std::vector<DebugShape> out;
    for (const DebugShape& s : all)
      if (s.owner == owner.handle()) out.push_back(s);
    return out;
  }
};

TEST_F(DebugPass, AParkingDetectorDrawsASphereAndItsRayAtEachCheckerPoint) {
  play();
  GameObject* car = ObjectivesHandler::instance->Player_Instanced.get();
  ASSERT_NE(car, nullptr);
  auto* parker = car->getComponentInChildren<Parker>();
  ASSERT_NE(parker, nullptr);
  ASSERT_EQ(parker->CheckerPoints.size(), 4u);
  // Read through the reflected field, so the expected end of each line follows the length the
  // scene's detector holds instead of a number repeated here.
  float rayLength = static_cast<float>(parker->type().field("RayLenth")->get(parker).asNumber());
  ASSERT_GT(rayLength, 0);

  auto shapes = ownedBy(DebugDraw::collect(*engine, DebugLayers{}, nullptr), parker->gameObject());
  // An assertion rather than an expectation, because the loop below indexes up to shapes[7].
  ASSERT_EQ(shapes.size(), 8u) << "a sphere and a line per checker point";
  const Color red{1, 0, 0, 1};
  for (size_t i = 0; i < 4; ++i) {
    Vec3 point = parker->CheckerPoints[i]->position();
    // Shapes come in pairs, one pair per point: point 2 has its sphere at index 4 and its line at
    // index 5.
    const DebugShape& sphere = shapes[2 * i];
    const DebugShape& line = shapes[2 * i + 1];
    SCOPED_TRACE("checker point " + std::to_string(i));
    EXPECT_EQ(sphere.kind, DebugShape::Kind::Sphere);
    EXPECT_FLOAT_EQ(sphere.radius, 0.3f);
    EXPECT_LT(glm::length(sphere.from - point), 1e-5f);
    EXPECT_EQ(sphere.color, red);
    EXPECT_EQ(line.kind, DebugShape::Kind::Line);
    EXPECT_LT(glm::length(line.from - point), 1e-5f);
    EXPECT_LT(glm::length(line.to - (point - Vec3(0, rayLength, 0))), 1e-4f) << "straight down, RayLenth long";
    EXPECT_EQ(line.color, red);
  }
}

TEST_F(DebugPass, NothingIsDrawnOutsideAPassOrFromInactiveObjectsAndLayersAreChosen) {
  play();
  Gizmos::line({0, 0, 0}, {1, 1, 1}, {1, 1, 1, 1});  // outside a pass: goes nowhere

  DebugLayers none{false, false, false, false, false};
  // With all five flags off, the empty result also shows that the line drawn above was not kept
  // for the next pass.
  EXPECT_TRUE(DebugDraw::collect(*engine, none, nullptr).empty());

  // A switched-off detector draws nothing.
  GameObject* car = ObjectivesHandler::instance->Player_Instanced.get();
  auto* parker = car->getComponentInChildren<Parker>();
  parker->setEnabled(false);
  EXPECT_TRUE(ownedBy(DebugDraw::collect(*engine, DebugLayers{}, nullptr), parker->gameObject()).empty());
  parker->setEnabled(true);

  // The runtime's layers: solid colliders and trigger volumes each only when asked for, in their
  // own colours, owned by no component.
  DebugLayers colliders = none, triggers = none;
  // Each set starts from none and turns on a single flag, so whatever comes back belongs to that
  // one layer.
  colliders.colliders = true;
  triggers.triggers = true;
  auto solid = DebugDraw::collect(*engine, colliders, nullptr);
  auto volumes = DebugDraw::collect(*engine, triggers, nullptr);
  ASSERT_FALSE(solid.empty());
  ASSERT_FALSE(volumes.empty()) << "the parking spots and checkpoints are trigger volumes";
  EXPECT_NE(solid.front().color, volumes.front().color);
  size_t solidColliders = 0, triggerColliders = 0;
  engine->forEachObject([&](GameObject& g) {
    // Colliders that are not in the physics world are left out of the count, so the comparison
    // below expects no shape for them.
    for (auto& c : g.components())
      if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->inWorld()) ++(col->trigger ? triggerColliders : solidColliders);
  });
  size_t solidShapes = 0;
  for (const DebugShape& s : solid)
    if (s.kind != DebugShape::Kind::Line) ++solidShapes;  // a capsule adds lines to its two spheres
  // A lower bound, not an equality: a capsule counts twice here through its two spheres, so one
  // capsule alone gives 2 shapes for 1 collider.
  EXPECT_GE(solidShapes, solidColliders);
  for (const DebugShape& s : solid) EXPECT_FALSE(s.owner);
}

}  // namespace
}  // namespace mp::test
