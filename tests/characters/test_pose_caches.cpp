// The health bar and the body pose leave a part alone when it already holds what they would write.
// Each case runs two twins side by side through the same changes: one as the game has it, one whose
// parts are watched (a watched part is written every frame, as before any skipping), and the two
// must agree to the bit after every frame, whatever was changed under them.
#include "app/game_types.h"
#include "characters/body_pose.h"
#include "characters/health_bar_ui.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace mp::test {
namespace {

/// Hears of every change and takes the report at once, so that it hears of the next one too.
struct Listener final : TransformWatcher {
  void transformChanged(Transform& t) override { t.takeReport(); }
};

::testing::AssertionResult samePose(const Transform& a, const Transform& b) {
  // Bits are compared, not values: 0 and -0 are equal to == but differ here, and that is a
  // difference a wrong skip can leave behind.
  if (math::sameBits(a.localPosition(), b.localPosition()) && math::sameBits(a.localRotation(), b.localRotation()) &&
      math::sameBits(a.localScale(), b.localScale()))
    return ::testing::AssertionSuccess();
  // The angles serve only the message. Two rotations may differ in their last bits and still print
  // the same numbers.
  Vec3 ea = a.localEulerAngles(), eb = b.localEulerAngles();
  return ::testing::AssertionFailure() << "poses differ: euler " << ea.x << " " << ea.y << " " << ea.z << " / " << eb.x
                                       << " " << eb.y << " " << eb.z << ", scale " << a.localScale().x << " / "
                                       << b.localScale().x << ", y " << a.localPosition().y << " / "
                                       << b.localPosition().y;
}

// Holds the engine and the one listener that tests attach to the parts of the "written" twin.
// Neither twin is told which it is: watching is the only difference between them, so if they drift
// apart, the cached one skipped a write it should have made. There is no ground and no input here,
// because the tests change the transforms, states and settings directly.
class PoseCaches : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameTypes();
    Log::setStderr(false);
    Types::resetStatics();
    engine = std::make_unique<Engine>(EngineSettings{}, nullptr);
  }
  void TearDown() override {
    engine.reset();
    Log::setStderr(true);
  }
  GameObject* make(const std::string& name, Transform* parent, Vec3 at) {
    GameObject* o = engine->createObject(name);
    if (parent) o->transform().setParent(parent, false);
    // Set after the parent, so the position is relative to it, or to the world when there is none.
    o->transform().setLocalPosition(at);
    return o;
  }
  Listener listener;  // outlives the engine and every transform it watches
  // Members are destroyed in reverse order, so this has to stay declared below the listener.
  std::unique_ptr<Engine> engine;
};

/// One soldier's bar: the soldier, its bar, and the bar's component.
struct Soldier {
  GameObject* root;
  GameObject* bar;
  HealthBarUi* ui;
};

TEST_F(PoseCaches, AHealthBarFollowsEveryChangeOfItsInputs) {
  // The camera hangs under a rig, so its place in the world can change while its own local pose
  // does not. A cache that looked only at the camera's local values would miss that.
  GameObject* rig = make("Rig", nullptr, {0, 5, -10});
  GameObject* camObj = make("Camera", &rig->transform(), {1, 2, 0});
  camObj->setTag("MainCamera");
  Camera* cam = camObj->addComponent<Camera>();
  GameObject* otherRig = make("OtherRig", nullptr, {4, 3, 2});
  GameObject* squad = make("Squad", nullptr, {0, 0, 0});
  auto soldier = [&](const char* name) {
    // Both soldiers stand on the same spot under the same squad. The bars then have equal inputs,
    // and their poses can be compared to the bit.
    GameObject* root = make(name, &squad->transform(), {3, 0, 7});
    root->transform().setLocalEulerAngles({0, 30, 0});
    GameObject* bar = make(std::string(name) + "Bar", &root->transform(), {0, 2.25f, 0});
    auto* ui = bar->addComponent<HealthBarUi>();
    ui->factor = Vec3(0.045f);
    return Soldier{root, bar, ui};
  };
  Soldier cached = soldier("Cached"), written = soldier("Written");
  // Only the bar is watched, as it is the part the component writes. The soldier above it is left
  // alike in both twins.
  written.bar->transform().watch(listener);

  struct Case {
    const char* change;
    std::function<void(Soldier&)> onEach;  // done to both twins
    std::function<void()> once;            // done to what they share
    // Without this mark the check at the end of the loop would expect such a case to leave the bar
    // changed, although the component puts its own pose back.
    bool restored = false;                 // the bar's own pose was written over, and comes back
  };
  // The changes add up: none is undone, and each case starts from what the last one left. The
  // order matters for the zero's sign, which needs the factor's y to be 0 already. It then goes
  // from 0 to -0, which == takes for no change, so a cache comparing that way would keep the old
  // scale while the watched twin writes the new one.
  const Case cases[] = {
      {"nothing", nullptr, nullptr},
      {"the camera moves", nullptr, [&] { camObj->transform().setLocalPosition({1, 2, 0.5f}); }},
      {"the camera's rig moves", nullptr, [&] { rig->transform().setLocalPosition({-3, 5, -10}); }},
      {"the camera's rig turns", nullptr, [&] { rig->transform().setLocalEulerAngles({0, 40, 0}); }},
      {"the camera's rig scales", nullptr, [&] { rig->transform().setLocalScale(Vec3(2)); }},
      {"the camera changes rig", nullptr, [&] { camObj->transform().setParent(&otherRig->transform(), false); }},
      {"the camera comes to the bar and leaves again (it keeps its rotation there)", nullptr,
       [&] { camObj->transform().setPosition(cached.bar->transform().position()); }},
      {"the squad moves", nullptr, [&] { squad->transform().setLocalPosition({0, 0, 1}); }},
      {"the soldier walks", [](Soldier& s) { s.root->transform().translate({0, 0, 0.1f}); }, nullptr},
      {"the soldier turns", [](Soldier& s) { s.root->transform().rotate({0, 5, 0}); }, nullptr},
      {"the soldier scales", [](Soldier& s) { s.root->transform().setLocalScale({1, 1.5f, 1}); }, nullptr},
      {"the bar is raised", [](Soldier& s) { s.bar->transform().setLocalPosition({0, 2.5f, 0}); }, nullptr},
      {"the bar is turned by other code", [](Soldier& s) { s.bar->transform().setLocalEulerAngles({10, 0, 0}); },
       nullptr, true},
      {"the bar is scaled by other code", [](Soldier& s) { s.bar->transform().setLocalScale(Vec3(1)); }, nullptr,
       true},
      {"the factor changes", [](Soldier& s) { s.ui->factor = Vec3(0.05f); }, nullptr},
      {"the factor loses a part", [](Soldier& s) { s.ui->factor = Vec3(0.05f, 0, 0.05f); }, nullptr},
      {"only that zero's sign changes", [](Soldier& s) { s.ui->factor = Vec3(0.05f, -0.0f, 0.05f); }, nullptr},
      {"the bar moves to another soldier",
       [&](Soldier& s) { s.bar->transform().setParent(&otherRig->transform(), false); }, nullptr},
  };
  // Lets the components start and write their first pose before the first case is measured.
  engine->frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    engine->frame();  // settled: the cached twin skips from here on
    // Taken after the settling frame, so that only the change of this case can make a difference.
    Quat before = cached.bar->transform().localRotation();
    Vec3 scaleBefore = cached.bar->transform().localScale();
    if (c.once) c.once();
    if (c.onEach) {
      c.onEach(cached);
      c.onEach(written);
    }
    // The first frame takes up the change. The next two show that the cached twin is still right
    // once it can skip again.
    for (int i = 0; i < 3; ++i) {
      engine->frame();
      ASSERT_TRUE(samePose(cached.bar->transform(), written.bar->transform())) << "frame " << i;
    }
    // Two bars that both ignored a change would still agree, so the cached one must also have
    // moved. For "nothing" that is expected to be false, for "the soldier walks" true, and for
    // "the bar is turned by other code" false again, since the pose comes back.
    bool moved = !math::sameBits(before, cached.bar->transform().localRotation()) ||
                 !math::sameBits(scaleBefore, cached.bar->transform().localScale());
    EXPECT_EQ(moved, (c.once || c.onEach) && !c.restored) << "the change reached the bar";
  }
  // The camera is still under the other rig, so the cases after that change did run with the new
  // parent.
  EXPECT_EQ(cam->transform().parent(), &otherRig->transform());
}

TEST_F(PoseCaches, ABodyPoseFollowsEveryChangeOfItsInputs) {
  struct Body {
    GameObject* root;
    Animator* anim;
    BodyPose* pose;
    GameObject* model;
    GameObject* legs[2];
    GameObject* spare;
  };
  // The twins stand 5 apart, which does no harm: only the local poses of the parts are compared,
  // not where the bodies are.
  auto body = [&](const char* name, float x) {
    Body b{};
    b.root = make(name, nullptr, {x, 0, 0});
    b.anim = b.root->addComponent<Animator>();
    // No transitions are set, so a state lasts until a case plays another one.
    b.anim->states = {"Idle", "Walk", "dead", "horse_rear_up"};
    b.model = make("Model", &b.root->transform(), {0, 0, -0.5f});
    b.legs[0] = make("LegL", &b.model->transform(), {-0.2f, 1, 0});
    b.legs[1] = make("LegR", &b.model->transform(), {0.2f, 1, 0});
    // The right leg starts with a turn of its own, so the legs do not share one starting rotation
    // and a mix-up between them would show.
    b.legs[1]->transform().setLocalEulerAngles({0, 0, 3});
    // Belongs to the model but is no leg until the case that swaps it in.
    b.spare = make("Spare", &b.model->transform(), {0, 1.5f, 0});
    b.pose = b.root->addComponent<BodyPose>();
    b.pose->walkState = "Walk";
    b.pose->body = &b.model->transform();
    b.pose->legs = {&b.legs[0]->transform(), &b.legs[1]->transform()};
    return b;
  };
  Body cached = body("Cached", 0), written = body("Written", 5);
  // The spare is watched from the start because it becomes a leg later. The leg it replaces stays
  // watched and compared, so what happens to a part that is let go is covered too.
  for (GameObject* o : {written.model, written.legs[0], written.legs[1], written.spare})
    o->transform().watch(listener);

  struct Case {
    const char* change;
    std::function<void(Body&)> onEach;
  };
  // These changes add up as well, and their order tells a story: standing, walking, stopping,
  // rearing up, lying dead. The stride of 40 set while standing, for one, must still be taken up
  // when the walk begins in the next case.
  const Case cases[] = {
      {"nothing while standing", nullptr},
      {"a leg is turned by other code", [](Body& b) { b.legs[0]->transform().setLocalEulerAngles({0, 20, 0}); }},
      {"the body is moved by other code", [](Body& b) { b.model->transform().setLocalPosition({0, 1, 0}); }},
      {"the body is turned by other code", [](Body& b) { b.model->transform().setLocalEulerAngles({0, 9, 0}); }},
      {"the stride changes while standing", [](Body& b) { b.pose->stride = 40; }},
      {"it walks", [](Body& b) { b.anim->play("Walk"); }},
      {"the stride changes while walking", [](Body& b) { b.pose->stride = 10; }},
      {"the bob changes while walking", [](Body& b) { b.pose->bob = 0.2f; }},
      {"it stops", [](Body& b) { b.anim->play("Idle"); }},
      {"a leg is swapped for another part", [](Body& b) { b.pose->legs[1] = &b.spare->transform(); }},
      {"it rears up", [](Body& b) { b.anim->play("horse_rear_up"); }},
      {"the rear-up angle changes", [](Body& b) { b.pose->rearAngle = 20; }},
      {"it falls dead", [](Body& b) { b.anim->play("dead"); }},
      {"the fall angle changes", [](Body& b) { b.pose->deadAngle = 45; }},
      {"it lies still and its body is turned by other code",
       [](Body& b) { b.model->transform().setLocalEulerAngles({0, 0, 0}); }},
  };
  engine->frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    if (c.onEach) {
      c.onEach(cached);
      c.onEach(written);
    }
    // A pose swings, settles or falls over many frames, so each case runs for 40 and every one is
    // compared. A single wrong skip in the middle is caught at the frame where it happens.
    for (int i = 0; i < 40; ++i) {
      engine->frame();
      for (int part = 0; part < 4; ++part) {
        GameObject* a[] = {cached.model, cached.legs[0], cached.legs[1], cached.spare};
        GameObject* b[] = {written.model, written.legs[0], written.legs[1], written.spare};
        ASSERT_TRUE(samePose(a[part]->transform(), b[part]->transform())) << a[part]->name() << ", frame " << i;
      }
    }
  }
}

}  // namespace
}  // namespace mp::test
