// The followers: the damped ones (the short way round, no overshoot on a long frame, the side to
// stand on, the fixed tuning, pauses, a lost target), the rigid one's offset spaces, the drifting
// look-at camera and the yaw-only pointer.
#include "hud/hud_fixture.h"
#include "hud/cam_follow.h"
#include "hud/cam_rotate.h"
#include "hud/lookat_target.h"
#include "hud/smooth_follow_arrow.h"

#include <cmath>

namespace mp::test {
namespace {

class Followers : public HudFixture {};

// The offset from a target to a follower standing behind it when facing along yaw. For distance 6,
// yaw 0 gives (0, 0, -6) and yaw 90 gives (-6, 0, 0).
Vec3 behind(float yaw, float distance) {
  return -(math::euler(0, yaw, 0) * math::kForward) * distance;
}

// Each case starts the follower at a yaw, runs some frames and compares where it stands with
// behind(wantYaw, 6). The yaw aimed for is the target's yaw plus side, and each frame closes a
// share of the gap equal to damping times frame time, at most all of it.
TEST_F(Followers, DampedFollowerTurnsTheShortWaySnapsOnLongFramesAndKeepsItsSide) {
  struct Case {
    const char* what;
    float targetYaw, followerYaw, side, frameTime;
    int frames;
    float wantYaw;  // the follower's yaw after the frames
  } cases[] = {
      {"across north: 350 -> 10 by half is 360, not 180", 10, 350, 0, 0.5f, 1, 0},
      {"a frame over 1 s snaps, no overshoot", 90, 0, 0, 1.5f, 1, 90},
      {"side 90 settles on the target's left-hand side", 0, 0, 90, 1.0f / 60, 600, 90},
      {"side -90, the right-hand side", 30, 30, -90, 1.0f / 60, 600, -60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(engine->loadNow("Empty").empty());
    GameObject* target = object("Target", {3, 1, -2}, c.targetYaw);
    GameObject* f = object("Follower", {3, 200, -8}, c.followerYaw);
    auto* arrow = f->addComponent<SmoothFollowArrow1>();
    arrow->side = c.side;
    // The expected yaws depend on this being undone: at 7, the first case would close the whole
    // gap and end at 10 instead of 0.
    arrow->rotationDamping = 7;  // the scene start puts 1 back
    arrow->target = &target->transform();
    engine->setFrameTime(c.frameTime);
    frames(c.frames);
    EXPECT_FLOAT_EQ(arrow->rotationDamping, 1);
    Vec3 p = f->transform().position();
    // The y here is a placeholder; only x and z are compared.
    Vec3 want = Vec3(3, 0, -2) + behind(c.wantYaw, 6);
    EXPECT_NEAR(p.x, want.x, 1e-2);
    EXPECT_NEAR(p.z, want.z, 1e-2);
    Vec3 flat = Vec3(3, 0, -2) - Vec3(p.x, 0, p.z);
    EXPECT_NEAR(math::length(flat), 6, 1e-3) << "never lags in distance";
    EXPECT_NEAR(angleGap(f->transform().eulerAngles().y, c.wantYaw), 0, 0.05);
    // Even at its settled height, 130 above the target and 6 away, the follower looks down by
    // about 87 degrees.
    EXPECT_GT(f->transform().eulerAngles().x, 80) << "looks down at the target";
  }
}

// One frame of 0.1 s raises the follower from 0 to 130 x 0.2 = 26. The pause then freezes what is
// damped, while the horizontal place is recomputed from the target in each frame.
TEST_F(Followers, HeightIsDampedAndAPauseKeepsYawAndHeightButNotTheHorizontalPosition) {
  GameObject* target = object("Target", {0, 0, 0}, 0);
  GameObject* f = object("Follower", {0, 0, -6}, 0);
  auto* arrow = f->addComponent<SmoothFollowArrow1>();
  arrow->target = &target->transform();
  engine->setFrameTime(0.1);
  frames(1);
  EXPECT_NEAR(f->transform().position().y, 130 * 0.2f, 1e-3) << "height damping 2 x 0.1 s";
  Time::setTimeScale(0);
  target->transform().setPosition({50, 20, 0});
  target->transform().setEulerAngles({0, 90, 0});
  frames(5);
  // x and z follow the moved target at the old yaw 0, so (50, 0) becomes (50, -6). The height
  // stays 26, although the target rose to 20 and turned.
  expectNear(f->transform().position(), Vec3(50, 26, -6));
  Time::setTimeScale(1);
  // Time runs again, so only the missing target can hold the follower still.
  arrow->target = nullptr;
  Vec3 held = f->transform().position();
  target->transform().setPosition({0, 0, 0});
  frames(5);
  expectNear(f->transform().position(), held);
}

// The values set here by hand must lose: distance goes back to 5, height to 10 and side to 178,
// and tempObj replaces the target that was assigned.
TEST_F(Followers, FixedFollowerRunsWithItsOwnTuningAndAlwaysFollowsItsObject) {
  GameObject* target = object("Car", {10, 2, 10}, 0);
  GameObject* other = object("Other", {-40, 0, 0}, 0);
  GameObject* f = object("Cam", {10, 2, 0}, 0);
  auto* cam = f->addComponent<SmoothFollowArrow>();
  EXPECT_FLOAT_EQ(cam->side, 178);
  cam->distance = 20;
  cam->height = 99;
  cam->side = 0;
  cam->tempObj = target;
  cam->target = &other->transform();
  frames(1);
  EXPECT_FLOAT_EQ(cam->distance, 5);
  EXPECT_FLOAT_EQ(cam->height, 10);
  EXPECT_EQ(cam->target.get(), &target->transform());
  Vec3 p = f->transform().position();
  EXPECT_NEAR(std::hypot(p.x - 10, p.z - 10), 5, 1e-3) << "5 from the first frame";
  // The distance is right at once, but yaw and height are damped and need many frames to settle.
  // The final height is the car's 2 plus 10.
  frames(60 * 20);
  expectNear(f->transform().position(), Vec3(10, 12, 10) + behind(178, 5), 1e-2);
  // Without a tempObj the component does nothing, even though its target is set.
  GameObject* lone = object("Lone", {1, 1, 1}, 0);
  auto* idle = lone->addComponent<SmoothFollowArrow>();
  idle->target = &target->transform();
  frames(3);
  expectNear(lone->transform().position(), {1, 1, 1});
}

// The target is turned by 90 degrees, so in its own space the offset (0, 2, -5) becomes (-5, 2,
// 0), and at scale 2 (-10, 4, 0). In world space neither turn nor scale touches it.
TEST_F(Followers, RigidFollowerAppliesItsOffsetInTheChosenSpace) {
  struct Case {
    const char* what;
    CamFollow::Space space;
    float scale;
    bool lookAt;
    Vec3 want;  // from the target
  } cases[] = {
      {"own space: the offset turns with the target", CamFollow::Space::Self, 1, true, {-5, 2, 0}},
      {"own space scales with the target too", CamFollow::Space::Self, 2, true, {-10, 4, 0}},
      {"world axes", CamFollow::Space::World, 1, true, {0, 2, -5}},
      {"world axes ignore the scale, no turning", CamFollow::Space::World, 3, false, {0, 2, -5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(engine->loadNow("Empty").empty());
    GameObject* target = object("Target", {4, 1, 7}, 90);
    target->transform().setLocalScale(Vec3(c.scale));
    GameObject* f = object("Cam", {0, 0, 0}, 0);
    auto* cam = f->addComponent<CamFollow>();
    cam->target = &target->transform();
    cam->offsetPosition = {0, 2, -5};
    cam->offsetPositionSpace = c.space;
    cam->lookAt = c.lookAt;
    frames(1);
    expectNear(f->transform().position(), Vec3(4, 1, 7) + c.want);
    Vec3 towards = math::normalize(Vec3(4, 1, 7) - f->transform().position());
    if (c.lookAt) {
      expectNear(f->transform().forward(), towards);
    } else {
      expectNear(f->transform().forward(), math::kForward);
    }
  }
  GameObject* idle = object("Idle", {1, 2, 3}, 0);
  // Refresh is called directly here, without a target, and must leave the object where it is.
  idle->addComponent<CamFollow>()->Refresh();
  expectNear(idle->transform().position(), {1, 2, 3});
}

// Starting at (0, 0, -10), the camera first turns to yaw 0 and then moves 0.5 to its right. The
// yaw read after the frame is still 0 because the move comes after the turn.
TEST_F(Followers, DriftingCameraTurnsThenMovesRightOneUnitPerSecondAndOnlyTurnsWhilePaused) {
  GameObject* target = object("Target", {0, 0, 0});
  GameObject* c = object("Cam", {0, 0, -10}, 45);
  c->addComponent<camrotate>()->Target = &target->transform();
  engine->setFrameTime(0.5);
  frames(1);
  expectNear(c->transform().position(), {0.5f, 0, -10});
  EXPECT_NEAR(angleGap(c->transform().eulerAngles().y, 0), 0, 1e-3);
  frames(1);
  Vec3 p = c->transform().position();
  EXPECT_GT(p.x, 0.5f);
  // Each step is at right angles to the line to the target, so the distance grows: the square root
  // of 100.25 is about 10.012, then that of 100.5 about 10.025.
  EXPECT_GT(math::length(p), 10.01f) << "circles counter-clockwise seen from above, moving away";
  Time::setTimeScale(0);
  target->transform().setPosition({-30, 0, 0});
  frames(1);
  // No time passes, so there is no step, yet the camera still turns to the moved target.
  expectNear(c->transform().position(), p);
  expectNear(c->transform().forward(), math::normalize(Vec3(-30, 0, 0) - p));
}

// The dummy takes the full aim at the target, and the pointer copies only its yaw within the rig.
// The target lies at world yaw 90 and the rig is turned by 30, which leaves 60 for the pointer.
TEST_F(Followers, PointerTakesOnlyTheYawOfTheAimAndOnlyEveryTenthOfASecond) {
  GameObject* rig = object("Rig", {0, 0, 0}, 30);
  GameObject* pointer = object("Pointer", {0, 0, 0}, 0, &rig->transform());
  pointer->transform().setLocalEulerAngles({0, 0, 0});
  GameObject* dummy = object("Dummy", {0, 0, 0}, 0, &rig->transform());
  GameObject* target = object("Target", {10, 50, 0});  // high above, world yaw 90
  auto* p = pointer->addComponent<LookatTarget>();
  p->Target = &target->transform();
  p->DummyArrow = &dummy->transform();
  // Lets the component start, so the loop below counts frames from there.
  frames(1);
  int firstChange = 0;
  for (int i = 1; i <= 10 && firstChange == 0; ++i) {
    engine->frame();
    if (std::abs(angleGap(pointer->transform().localEulerAngles().y, 0)) > 1) firstChange = i;
  }
  // At 60 frames a second 0.1 s is 6 frames; the window allows one frame either way.
  EXPECT_GE(firstChange, 5) << "not before 0.1 s";
  EXPECT_LE(firstChange, 7);
  Vec3 local = pointer->transform().localEulerAngles();
  EXPECT_NEAR(angleGap(local.y, 60), 0, 1e-2) << "the dummy's yaw in the rig's space";
  EXPECT_NEAR(angleGap(local.x, 0), 0, 1e-3) << "no pitch, though the target is high above";
  EXPECT_NEAR(angleGap(local.z, 0), 0, 1e-3);
  EXPECT_NEAR(angleGap(pointer->transform().eulerAngles().y, 90), 0, 1e-2);
  EXPECT_GT(std::abs(angleGap(dummy->transform().eulerAngles().x, 0)), 45) << "the dummy does the full aim";
  // Below, on the other side: again only the yaw moves, at the next tick and not in between.
  target->transform().setPosition({-10, -50, 0});
  // Two frames after a tick is too early for the next one, and six more get past it. The target's
  // world yaw is now 270, so the local yaw becomes 270 - 30 = 240.
  frames(2);
  EXPECT_NEAR(angleGap(pointer->transform().localEulerAngles().y, 60), 0, 1e-2);
  frames(6);
  local = pointer->transform().localEulerAngles();
  EXPECT_NEAR(angleGap(local.y, 240), 0, 1e-2);
  EXPECT_NEAR(angleGap(local.x, 0), 0, 1e-3);
  // A missing reference idles the pointer; the schedule goes on.
  p->DummyArrow = nullptr;
  target->transform().setPosition({10, 0, 0});
  frames(12);
  // Had the pointer still followed, it would be back at 60.
  EXPECT_NEAR(angleGap(pointer->transform().localEulerAngles().y, 240), 0, 1e-2);
  EXPECT_TRUE(p->isInvoking("PointToTarget"));
}

}  // namespace
}  // namespace mp::test
