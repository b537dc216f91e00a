// Damped followers: an object (the map's player arrow, a camera) that trails its target at a set
// distance and height, turning with the target's heading. Only the yaw and the height are
// smoothed; the horizontal position is recomputed from the target every frame, so the follower
// never lags behind in distance.
#pragma once

#include "platform/component.h"

namespace mp {

/// The follower that other code points at a vehicle (the level controllers set `target`).
class SmoothFollowArrow1 : public Component {
 public:
  Ref<Transform> target;
  float distance = 6;
  float height = 130;
  /// Reset to 2 at scene start.
  float heightDamping = 2;
  /// Reset to 1 at scene start.
  float rotationDamping = 3;
  /// Degrees added to the target's yaw: which side to stand on; 0 is straight behind.
  float side = 0;

  void start() override;
  void lateUpdate() override;
  static void registerType();
};

/// The same follower with fixed tuning, always following `tempObj`, from (almost) straight ahead.
class SmoothFollowArrow : public Component {
 public:
  static constexpr float kSide = 178;

  Ref<Transform> target;
  float distance = 6;
  float height = 130;
  float heightDamping = 2;
  float rotationDamping = 3;
  /// Kept for the editor; the follower always uses kSide.
  float side = kSide;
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
