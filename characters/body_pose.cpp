#include "characters/body_pose.h"

#include "characters/pose_chain.h"
#include "platform/engine.h"

#include <cmath>

namespace mp {

void BodyPose::start() {
  if (!animator) animator = getComponentInParent<Animator>();
  takeRest();
}

void BodyPose::takeRest() {
  legRest_.clear();
  for (const Ref<Transform>& leg : legs) {
    Transform* t = leg.get();
    legRest_.push_back(t ? Rest{t->localPosition(), t->localRotation()} : Rest{});
  }
  if (Transform* b = body.get()) bodyRest_ = {b->localPosition(), b->localRotation()};
  // What was written came from the rest taken before: none of it holds any more.
  legWritten_.assign(legs.size(), Written{});
  bodyWritten_ = Written{};
  rested_ = true;
}

bool BodyPose::Written::holds(const Transform& t, const Key& k, bool withPosition) const {
  return valid && !t.watched() && k.tilted == key.tilted && math::sameBits(k.offset, key.offset) &&
         math::sameBits(k.angles, key.angles) && math::sameBits(rotation, t.localRotation()) &&
         (!withPosition || math::sameBits(position, t.localPosition()));
}

void BodyPose::Written::take(const Transform& t, const Key& k) {
  valid = true;
  key = k;
  position = t.localPosition();
  rotation = t.localRotation();
}

void BodyPose::lateUpdate() {
  Animator* anim = animator.get();
  if (!anim || !rested_ || legRest_.size() != legs.size()) return;
  const std::string& state = anim->state();
  float dt = Time::deltaTime();
  bool dead = !deadState.empty() && state == deadState;
  bool rearing = !rearState.empty() && state == rearState;
  bool walking = !dead && (walkState.empty() ? anim->getFloat("Speed") > 0.001f : state == walkState);

  // The stride runs on while walking and settles back to the legs' rest when it stops.
  constexpr float kTwoPi = 2 * math::kPi;
  float step = dt * cadence * math::kPi;
  if (walking) {
    phase_ = std::fmod(phase_ + step, kTwoPi);
  } else {
    phase_ = math::moveTowards(phase_, std::round(phase_ / math::kPi) * math::kPi, step);
    if (phase_ >= kTwoPi - 1e-4f) phase_ = 0;
  }
  float swing = std::sin(phase_);
  // Every other leg swings by the same angle: its turn is worked out once a frame for each side.
  Quat turn[2];
  bool turned[2] = {false, false};
  for (size_t i = 0; i < legs.size(); ++i) {
    Transform* t = legs[i].get();
    if (!t) continue;
    size_t odd = i % 2;
    float side = odd == 0 ? 1.0f : -1.0f;
    float angle = side * stride * swing;
    Written& w = legWritten_[i];
    const Written::Key key{Vec3(0), Vec3(angle, 0, 0), true};
    if (w.holds(*t, key, false)) continue;
    if (!turned[odd]) {
      turn[odd] = math::euler(angle, 0, 0);
      turned[odd] = true;
    }
    t->setLocalRotation(legRest_[i].rotation * turn[odd]);
    w.take(*t, key);
  }

  Transform* b = body.get();
  if (!b) return;
  Vec3 offset(0, bob * std::fabs(swing), 0);
  // The tilt by its Euler angles: standing up straight is the identity, no turn of zero degrees.
  bool tilted = false;
  Vec3 tiltAngles(0);
  if (rearing && rearTime > 0) {
    // Up, a moment at the top, and down again over the state's time.
    float u = math::clamp01(anim->stateTime() / rearTime);
    float lift = std::sin(math::kPi * u);
    tilted = true;
    tiltAngles = Vec3(-rearAngle * math::clamp01(lift * 1.4f), 0, 0);
  } else if (dead) {
    float u = fallTime > 0 ? math::clamp01(anim->stateTime() / fallTime) : 1.0f;
    tilted = true;
    tiltAngles = Vec3(0, 0, deadAngle * u * u);
    offset = Vec3(0);
  }
  const Written::Key key{offset, tiltAngles, tilted};
  if (bodyWritten_.holds(*b, key, true)) return;
  Quat tilt = tilted ? math::euler(tiltAngles) : math::identity();
  b->setLocalPosition(bodyRest_.position + offset);
  b->setLocalRotation(bodyRest_.rotation * tilt);
  bodyWritten_.take(*b, key);
}

void BodyPose::registerType() {
  ClassBuilder<BodyPose>("BodyPose")
      .field("animator", &BodyPose::animator)
      .field("body", &BodyPose::body)
      .field("legs", &BodyPose::legs)
      .field("walkState", &BodyPose::walkState)
      .field("stride", &BodyPose::stride)
      .field("bob", &BodyPose::bob)
      .field("cadence", &BodyPose::cadence)
      .field("rearState", &BodyPose::rearState)
      .field("rearAngle", &BodyPose::rearAngle)
      .field("rearTime", &BodyPose::rearTime)
      .field("deadState", &BodyPose::deadState)
      .field("deadAngle", &BodyPose::deadAngle)
      .field("fallTime", &BodyPose::fallTime);
}

}  // namespace mp
