// Damped followers: an object (the map's player arrow, a camera) that trails its target at a set
// distance and height, turning with the target's heading. Only the yaw and the height are
// smoothed; the horizontal position is recomputed from the target every frame, so the follower
// never lags behind in distance.
#pragma once

#include "platform/component.h"

namespace mp {

/// The tuning both followers have, registered by each as its own fields.
class DampedFollower : public Component {
 public:
  Ref<Transform> target;
  float distance = 6;
  float height = 130;
  float heightDamping = 2;
  float rotationDamping = 3;
  /// Degrees added to the target's yaw: which side to stand on; 0 is straight behind.
  float side = 0;

 protected:
  /// One damped follow step towards `target` (which must be set), standing at `yawOffset`.
  void followStep(float yawOffset);
  /// Registers the tuning fields, in their declared order, on the follower T.
  template <class T>
  static ClassBuilder<T>& registerTuning(ClassBuilder<T>& b) {
    return b.field("target", &DampedFollower::target)
        .field("distance", &DampedFollower::distance)
        .field("height", &DampedFollower::height)
        .field("heightDamping", &DampedFollower::heightDamping)
        .field("rotationDamping", &DampedFollower::rotationDamping)
        .field("side", &DampedFollower::side);
  }
};

/// The follower that other code points at a vehicle (the level controllers set `target`).
/// `heightDamping` and `rotationDamping` are reset to 2 and 1 at scene start.
class SmoothFollowArrow1 : public DampedFollower {
 public:
  void start() override;
  void lateUpdate() override;
  static void registerType();
};

/// The same follower with fixed tuning, always following `tempObj`, from (almost) straight ahead.
class SmoothFollowArrow : public DampedFollower {
 public:
  static constexpr float kSide = 178;

  /// `side` is kept for the editor; the follower always uses kSide.
  SmoothFollowArrow() { side = kSide; }

  Ref<GameObject> tempObj;

  /// Overrides distance 5, height 10, heightDamping 2, rotationDamping 1.
  void start() override;
  void lateUpdate() override;
  static void registerType();
};

/// One damped follow step of `self` towards `target`, with the frame time `dt`.
void dampedFollowStep(Transform& self, const Transform& target, float side, float distance, float height,
                      float heightDamping, float rotationDamping, float dt);

}  // namespace mp
