// Two identical simple map followers: keep a map object above a target, looking straight down and
// turned with the target's heading. Two classes because scenes publish each in its own instance.
#pragma once

#include "platform/component.h"

namespace mp {

class MiniMapBehavior : public Component {
 public:
  static Ref<MiniMapBehavior> instance;
  bool FollowTargetPosition = false;
  bool FollowTargetRotation = false;
  Ref<Transform> Target;

  void awake() override;
  void update() override;
  void AssignTarget(Ref<Transform> target_) { Target = target_; }
  static void registerType();
};

class MiniMapBehavior1 : public Component {
 public:
  static Ref<MiniMapBehavior1> instance;
  bool FollowTargetPosition = false;
  bool FollowTargetRotation = false;
  Ref<Transform> Target;

  void awake() override;
  void update() override;
  void AssignTarget(Ref<Transform> target_) { Target = target_; }
  static void registerType();
};

}  // namespace mp
