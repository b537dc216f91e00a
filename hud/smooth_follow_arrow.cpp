/*
 * Both followers feed their settings into one shared damped step, run in lateUpdate. Their start
 * methods overwrite tuning values first, and the second class also refreshes its target from
 * tempObj each frame.
 */
#include "hud/smooth_follow_arrow.h"

#include "platform/engine.h"

namespace mp {

void dampedFollowStep(Transform& self, const Transform& target, float side, float distance, float height,
                      float heightDamping, float rotationDamping, float dt) {
  const Vec3 at = target.position();
  const float wantedYaw = target.eulerAngles().y + side;
  const float wantedHeight = at.y + height;
  // The product is the share of the remaining angle covered this frame: damping 1 and dt 0.02 turn
  // a 50 degree gap by 1 degree.
  const float yaw = math::lerpAngle(self.eulerAngles().y, wantedYaw, rotationDamping * dt);
  const float y = math::lerp(self.position().y, wantedHeight, heightDamping * dt);
  // Backs off from the target along the smoothed heading; the height this gives is replaced by the
  // damped one.
  Vec3 p = at - (math::euler(0, yaw, 0) * math::kForward) * distance;
  p.y = y;
  self.setPosition(p);
  // With a positive distance, facing the target reproduces the smoothed yaw, which the next frame
  // reads as its starting angle.
  self.lookAt(at);
}

// Only the two damping values are replaced; distance, height and side keep what the scene set.
void SmoothFollowArrow1::start() {
  heightDamping = 2;
  rotationDamping = 1;
}

void SmoothFollowArrow1::lateUpdate() {
  if (!target) return;
  dampedFollowStep(transform(), *target, side, distance, height, heightDamping, rotationDamping, Time::deltaTime());
}

void SmoothFollowArrow1::registerType() {
  ClassBuilder<SmoothFollowArrow1>("SmoothFollowArrow1")
      .field("target", &SmoothFollowArrow1::target)
      .field("distance", &SmoothFollowArrow1::distance)
      .field("height", &SmoothFollowArrow1::height)
      .field("heightDamping", &SmoothFollowArrow1::heightDamping)
      .field("rotationDamping", &SmoothFollowArrow1::rotationDamping)
      .field("side", &SmoothFollowArrow1::side);
}

void SmoothFollowArrow::start() {
  distance = 5;
  height = 10;
  heightDamping = 2;
  rotationDamping = 1;
}

void SmoothFollowArrow::lateUpdate() {
  if (!tempObj) return;
  // Rewritten each frame, so a target assigned from elsewhere does not last while tempObj is set.
  target = &tempObj->transform();
  dampedFollowStep(transform(), *target, kSide, distance, height, heightDamping, rotationDamping, Time::deltaTime());
}

void SmoothFollowArrow::registerType() {
  ClassBuilder<SmoothFollowArrow>("SmoothFollowArrow")
      .field("target", &SmoothFollowArrow::target)
      .field("distance", &SmoothFollowArrow::distance)
      .field("height", &SmoothFollowArrow::height)
      .field("heightDamping", &SmoothFollowArrow::heightDamping)
      .field("rotationDamping", &SmoothFollowArrow::rotationDamping)
      .field("side", &SmoothFollowArrow::side)
      .field("tempObj", &SmoothFollowArrow::tempObj);
}

}  // namespace mp
