/*
 * Holds a follower at a fixed distance from its target by easing the yaw and height, then
 * rebuilding the position from them. The two components share that step and differ in where the
 * target comes from and which tuning their start() overwrites.
 */
#include "hud/smooth_follow_arrow.h"

#include "platform/engine.h"

namespace mp {

void dampedFollowStep(Transform& self, const Transform& target, float side, float distance, float height,
                      float heightDamping, float rotationDamping, float dt) {
  const Vec3 at = target.position();
  const float wantedYaw = target.eulerAngles().y + side;
  const float wantedHeight = at.y + height;
  // The damping times dt is the share of the gap closed this frame: damping 1 at dt 0.02 closes 2%
  // of it.
  const float yaw = math::lerpAngle(self.eulerAngles().y, wantedYaw, rotationDamping * dt);
  const float y = math::lerp(self.position().y, wantedHeight, heightDamping * dt);
  Vec3 p = at - (math::euler(0, yaw, 0) * math::kForward) * distance;
  // The yaw-only offset is horizontal, so the eased height is put in separately.
  p.y = y;
  self.setPosition(p);
  self.lookAt(at);
}

void DampedFollower::followStep(float yawOffset) {
  dampedFollowStep(transform(), *target, yawOffset, distance, height, heightDamping, rotationDamping, Time::deltaTime());
}

void SmoothFollowArrow1::start() {
  heightDamping = 2;
  rotationDamping = 1;
}

void SmoothFollowArrow1::lateUpdate() {
  if (!target) return;
  followStep(side);
}

void SmoothFollowArrow1::registerType() {
  ClassBuilder<SmoothFollowArrow1> b("SmoothFollowArrow1");
  registerTuning(b);
}

void SmoothFollowArrow::start() {
  distance = 5;
  height = 10;
  heightDamping = 2;
  rotationDamping = 1;
}

void SmoothFollowArrow::lateUpdate() {
  if (!tempObj) return;
  // Taken again on each call, so a replaced tempObj is followed from the next frame.
  target = &tempObj->transform();
  followStep(kSide);
}

void SmoothFollowArrow::registerType() {
  ClassBuilder<SmoothFollowArrow> b("SmoothFollowArrow");
  registerTuning(b).field("tempObj", &SmoothFollowArrow::tempObj);
}

}  // namespace mp
