// The damped followers: the short way round, no overshoot on a long frame, the side to stand on,
// the fixed tuning of the second follower, pauses and a lost target.
#include "hud/hud_fixture.h"
#include "hud/smooth_follow_arrow.h"

#include <cmath>

namespace mp::test {
namespace {

class Followers : public HudFixture {};

Vec3 behind(float yaw, float distance) {
  return -(math::euler(0, yaw, 0) * math::kForward) * distance;
}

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
    arrow->rotationDamping = 7;  // the scene start puts 1 back
    arrow->target = &target->transform();
    engine->setFrameTime(c.frameTime);
    frames(c.frames);
    EXPECT_FLOAT_EQ(arrow->rotationDamping, 1);
    Vec3 p = f->transform().position();
    Vec3 want = Vec3(3, 0, -2) + behind(c.wantYaw, 6);
    EXPECT_NEAR(p.x, want.x, 1e-2);
    EXPECT_NEAR(p.z, want.z, 1e-2);
    Vec3 flat = Vec3(3, 0, -2) - Vec3(p.x, 0, p.z);
    EXPECT_NEAR(math::length(flat), 6, 1e-3) << "never lags in distance";
    EXPECT_NEAR(angleGap(f->transform().eulerAngles().y, c.wantYaw), 0, 0.05);
    EXPECT_GT(f->transform().eulerAngles().x, 80) << "looks down at the target";
  }
}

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
  expectNear(f->transform().position(), Vec3(50, 26, -6));
  Time::setTimeScale(1);
  arrow->target = nullptr;
  Vec3 held = f->transform().position();
  target->transform().setPosition({0, 0, 0});
  frames(5);
  expectNear(f->transform().position(), held);
}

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
  frames(60 * 20);
  expectNear(f->transform().position(), Vec3(10, 12, 10) + behind(178, 5), 1e-2);
  GameObject* lone = object("Lone", {1, 1, 1}, 0);
  auto* idle = lone->addComponent<SmoothFollowArrow>();
  idle->target = &target->transform();
  frames(3);
  expectNear(lone->transform().position(), {1, 1, 1});
}

}  // namespace
}  // namespace mp::test
