// The minimap rig, its icons and the simple followers, on objects built in code.
#include "hud/hud_fixture.h"
#include "hud/mini_map.h"
#include "hud/mini_map_behavior.h"
#include "hud/mini_map_item.h"
#include "platform/engine.h"
#include "platform/log.h"

#include <gtest/gtest.h>

namespace mp::test {
namespace {

class Minimap : public HudFixture {
 protected:
  /// The mission fixture's content, for its map layers.
  std::string content() const override { return MP_TEST_DIR "/fixtures/mission"; }
  void SetUp() override {
    // A fatal failure in the base SetUp only returns from that function, so the macro is needed to
    // stop here as well, before the engine is used on a scene that did not load.
    ASSERT_NO_FATAL_FAILURE(HudFixture::SetUp());
    icon = engine->createObject("Icon");
    icon->setActive(false);  // stands in for a template
  }
  // Builds a rig whose camera is a separate object, placed where the test wants the map's centre.
  // Target stays unset, so the rig is idle until a test assigns one; the camera then keeps this
  // position and size.
  MiniMap* rig(Vec3 cameraAt, float size) {
    GameObject* r = engine->createObject("Rig");
    auto* map = r->addComponent<MiniMap>();
    GameObject* cam = engine->createObject("MapCamera");
    cam->transform().setPosition(cameraAt);
    auto* c = cam->addComponent<Camera>();
    c->orthographic = true;
    c->orthographicSize = size;
    map->MapCamera = c;
    return map;
  }
  // Builds a tracked object that shares the inactive icon template. The item has its own icon,
  // reached through icon(), only after a frame has run, so tests call engine->frame() before
  // looking at it.
  MiniMapItem* item(Vec3 at, float yaw = 0) {
    GameObject* o = engine->createObject("Tracked");
    o->transform().setPosition(at);
    o->transform().setEulerAngles({0, yaw, 0});
    auto* i = o->addComponent<MiniMapItem>();
    i->MapIcon = icon;
    return i;
  }
  // Passes each angle through repeatAngle so that headings a full turn apart compare as equal.
  static Vec3 angles(const Transform& t) {
    Vec3 e = t.eulerAngles();
    return {math::repeatAngle(e.x), math::repeatAngle(e.y), math::repeatAngle(e.z)};
  }
  GameObject* icon = nullptr;
};

// The rig's yaw is the target's 100 plus the offset's 15, so 115, and it takes the offset's pitch
// 30 and roll 5 as they are. The icon gets the same 115 but drops pitch and roll, although its
// item has the same offset.
TEST_F(Minimap, RigFollowsItsTargetWithWorldOffsetsAndTheItemKeepsOnlyTheYaw) {
  MiniMap* map = rig({0, 0, 0}, 40);
  map->MapCameraSize = 55;
  map->RotationOffset = {30, 15, 5};
  map->PositionOffset = {0, 50, 0};
  MiniMapItem* i = item({3, 0, 4}, 100);
  i->RotationOffset = {30, 15, 5};
  // This frame starts the item while the camera's size is still 40, which fixes Radius at 40 - 5 =
  // 35. The later change to 55 must not alter it.
  engine->frame();
  EXPECT_EQ(map->MapCamera->orthographicSize, 40) << "idle without a target";
  map->Target = &i->transform();  // set in the middle of a level: it jumps there
  engine->frame();
  expectNear(map->transform().position(), {3, 50, 4});
  expectNear(angles(map->transform()), {30, 115, 5});
  expectNear(angles(i->icon()->transform()), {0, 115, 0});
  EXPECT_EQ(map->MapCamera->orthographicSize, 55);
  EXPECT_FLOAT_EQ(i->Radius, 35) << "the camera's size at the item's start, minus 5";
}

// With size 40 the radius is 35, so around the camera at (10, 20) the square spans x from -25 to
// 45 and z from -15 to 55. Each axis is clamped by itself and the height stays: (70, 3, 80)
// becomes (45, 3, 55), about 49.5 from the centre, where a circular clamp would stop at 35.
TEST_F(Minimap, ClampedIconsSitOnAnAxisAlignedSquareUnderTheMapCamera) {
  rig({10, 0, 20}, 40);
  struct Case {
    Vec3 at, shown;
  } cases[] = {
      {{100, 3, 0}, {45, 3, 0}},      // beyond the right edge
      {{12, 3, 25}, {12, 3, 25}},     // inside: unchanged
      {{70, 3, 80}, {45, 3, 55}},     // diagonal: the square's corner, beyond the inscribed circle
      {{-100, 3, -100}, {-25, 3, -15}},
  };
  std::vector<MiniMapItem*> items;
  for (const Case& c : cases) {
    items.push_back(item(c.at));
    items.back()->OffscreenClamp = true;
  }
  engine->frame();
  for (size_t k = 0; k < items.size(); ++k) expectNear(items[k]->icon()->transform().position(), cases[k].shown);
}

// Without a rig there is no camera to take a size from, so Radius keeps 50 and the icon stays at x
// 500 despite OffscreenClamp. An item lacking its template, or told not to use its own transform
// and given no other, makes no icon.
TEST_F(Minimap, ItemsWithoutTheirReferencesStayInertAndWithoutARigDoNotClamp) {
  MiniMapItem* lone = item({500, 0, 0});
  lone->OffscreenClamp = true;
  MiniMapItem* noIcon = item({0, 0, 0});
  noIcon->MapIcon = nullptr;
  MiniMapItem* noTrack = item({0, 0, 0});
  noTrack->UseThisTransform = false;
  engine->frame();
  ASSERT_NE(lone->icon(), nullptr);
  expectNear(lone->icon()->transform().position(), {500, 0, 0});
  EXPECT_FLOAT_EQ(lone->Radius, 50);
  EXPECT_EQ(noIcon->icon(), nullptr);
  EXPECT_EQ(noTrack->icon(), nullptr);
  lone->gameObject().setActive(false);
  // Held as a Ref, so that the check after the frame can tell whether the icon still exists.
  Ref<GameObject> kept = lone->icon();
  engine->frame();
  ASSERT_TRUE(kept) << "the icon stays in the scene";
  expectNear(kept->transform().position(), {500, 0, 0});
}

// The first call finds no rig, and that empty result is not kept: the next call looks again and
// finds the first.
TEST_F(Minimap, InstanceFindsTheFirstRigAndKeepsItUntilItIsDestroyed) {
  EXPECT_EQ(MiniMap::Instance(), nullptr);
  MiniMap* first = rig({0, 0, 0}, 10);
  MiniMap* second = rig({0, 0, 0}, 10);
  EXPECT_EQ(MiniMap::Instance(), first);
  Objects::destroy(&first->gameObject());
  // A frame passes after the destroy call before the look-up is repeated, which then moves on to
  // the second rig.
  engine->frame();
  EXPECT_EQ(MiniMap::Instance(), second);
}

// The follower takes x and z from the target but keeps its own height, 80 rather than 30. Its yaw
// is the target's 20 plus 90, so 110, with pitch 90 to look straight down.
TEST_F(Minimap, FollowersKeepTheirHeightAndLookDownAQuarterTurnFromTheTarget) {
  GameObject* target = engine->createObject("Target");
  target->transform().setPosition({4, 30, -6});
  target->transform().setEulerAngles({0, 20, 0});
  GameObject* a = engine->createObject("A");
  a->transform().setPosition({0, 80, 0});
  auto* f = a->addComponent<MiniMapBehavior>();
  auto* g = engine->createObject("B")->addComponent<MiniMapBehavior1>();
  EXPECT_EQ(MiniMapBehavior::instance.get(), f);
  EXPECT_EQ(MiniMapBehavior1::instance.get(), g);
  f->FollowTargetPosition = f->FollowTargetRotation = true;
  f->AssignTarget(&target->transform());
  engine->frame();
  expectNear(a->transform().position(), {4, 80, -6});
  expectNear(angles(a->transform()), {90, 110, 0});
  engine->frame();
  expectNear(g->transform().position(), {0, 0, 0});  // idle without a target

  // What the two share is each one's own by name, as content and scenarios reach it.
  const TypeInfo& type = g->type();
  // The second follower is driven through its type information instead of its members. An empty
  // string from set means the value was accepted.
  ASSERT_EQ(type.field("FollowTargetPosition")->set(g, Value::boolean(true)), "");
  // The handle passed is the GameObject's, yet Target ends up as that object's Transform, so the
  // call converts the reference.
  Value to = Value::ref(target->handle());
  type.operation("AssignTarget", 1)->call(g, std::span<const Value>(&to, 1));
  EXPECT_EQ(g->Target.get(), &target->transform());
  engine->frame();
  expectNear(g->transform().position(), {4, 0, -6});
  EXPECT_EQ(type.staticField("instance")->address, &MiniMapBehavior1::instance);
  EXPECT_EQ(f->type().staticField("instance")->address, &MiniMapBehavior::instance) << "an instance of each class";
}

}  // namespace
}  // namespace mp::test
