// Two identical simple map followers: keep a map object above a target, looking straight down and
// turned with the target's heading. Two classes because scenes publish each in its own instance.
#pragma once

#include "platform/component.h"

namespace mp {

/// One follow step: over the target at the follower's own height, and/or looking down turned with
/// the target's heading. Nothing without a target.
void followFromAbove(Transform& self, const Transform* target, bool position, bool rotation);

/// What both followers are; `Self` is the registered class, whose own instance it publishes.
template <class Self>
class MapFollower : public Component {
 public:
  static inline Ref<Self> instance;
  bool FollowTargetPosition = false;
  bool FollowTargetRotation = false;
  Ref<Transform> Target;

  void awake() override { instance = static_cast<Self*>(this); }
  void update() override { followFromAbove(transform(), Target.get(), FollowTargetPosition, FollowTargetRotation); }
  void AssignTarget(Ref<Transform> target_) { Target = target_; }

 protected:
  /// Registers the class under `name` with the followers' fields and operation.
  static void registerFollower(const char* name) {
    ClassBuilder<Self>(name)
        .staticField("instance", &Self::instance)
        .field("FollowTargetPosition", &Self::FollowTargetPosition)
        .field("FollowTargetRotation", &Self::FollowTargetRotation)
        .field("Target", &Self::Target)
        .op("AssignTarget", &Self::AssignTarget);
  }
};

class MiniMapBehavior : public MapFollower<MiniMapBehavior> {
 public:
  static void registerType() { registerFollower("MiniMapBehavior"); }
};

class MiniMapBehavior1 : public MapFollower<MiniMapBehavior1> {
 public:
  static void registerType() { registerFollower("MiniMapBehavior1"); }
};

}  // namespace mp
