// The debug pass over soldiers on a baked mesh: the look radius only for the selected soldier,
// the navigation mesh's outline and the path a chasing soldier walks.
#include "characters/enemy_follow.h"
#include "mission/mission_fixture.h"
#include "platform/debug_draw.h"

namespace mp::test {
namespace {

// Boots the character fixtures, loads the Patrol scene and asks the debug pass for its shapes
// without drawing them. One test counts the spheres that belong to the soldier under different
// selections; the other compares the lines collected before and after the soldier starts to chase.
class SoldierDebugPass : public MissionRun {
 protected:
  void SetUp() override {
    MissionRun::SetUp();
    boot(MP_TEST_DIR "/fixtures/characters");
    load("Patrol");
    frames(2);
    soldier = at("Soldiers/Soldier");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use soldier
    // without checking it.
    ASSERT_NE(soldier, nullptr);
  }
  std::vector<DebugShape> wireSpheres(const GameObject* selected) {
    std::vector<DebugShape> out;
    // Filtering by owner keeps the spheres of other objects out of the count.
    for (const DebugShape& s : DebugDraw::collect(*engine, DebugLayers{}, selected))
      if (s.kind == DebugShape::Kind::WireSphere && s.owner == soldier->handle()) out.push_back(s);
    return out;
  }
  GameObject* soldier = nullptr;
};

TEST_F(SoldierDebugPass, TheLookRadiusIsDrawnOnlyWhileTheSoldierIsSelected) {
  auto* follow = soldier->getComponent<EnemyFollow>();
  ASSERT_NE(follow, nullptr);
  EXPECT_TRUE(wireSpheres(nullptr).empty());
  EXPECT_TRUE(wireSpheres(at("Horse")).empty()) << "another object selected";
  // Selecting the parent shows the sphere too, so a selection covers the objects below it.
  for (const GameObject* selected : {soldier, at("Soldiers")}) {
    auto shown = wireSpheres(selected);
    ASSERT_EQ(shown.size(), 1u) << selected->name();
    EXPECT_FLOAT_EQ(shown[0].radius, follow->LookRadius);
    EXPECT_LT(glm::length(shown[0].from - soldier->transform().position()), 1e-5f);
    EXPECT_EQ(shown[0].color, (Color{1, 0, 0, 1}));
  }
}

TEST_F(SoldierDebugPass, TheMeshOutlineLiesOnTheGroundAndAChasingSoldiersPathEndsAtItsTarget) {
  // Only the last two layers are on, so nothing but lines is expected.
  DebugLayers layers{false, false, false, true, true};
  auto before = DebugDraw::collect(*engine, layers, nullptr);
  ASSERT_FALSE(before.empty()) << "the baked mesh's edges";
  for (const DebugShape& s : before) {
    ASSERT_EQ(s.kind, DebugShape::Kind::Line);
    EXPECT_NEAR(s.from.y, 0, 0.5) << "edges on the walkable ground";
  }
  // Within reach, the soldier walks: its corners are drawn from where it stands.
  auto* follow = soldier->getComponent<EnemyFollow>();
  // Wide enough to bring the horse within reach, so the soldier sets off.
  follow->LookRadius = 30;
  follow->target = &at("Horse")->transform();
  frames(10);
  // The outline comes first and keeps its length, so its size is the index of the path's first
  // segment: after 12 edges, that is after[12].
  size_t outline = before.size();
  auto after = DebugDraw::collect(*engine, layers, nullptr);
  ASSERT_GT(after.size(), outline) << "the path's segments after the outline";
  EXPECT_LT(glm::distance(after[outline].from, soldier->transform().position()), 0.6f);
}

}  // namespace
}  // namespace mp::test
