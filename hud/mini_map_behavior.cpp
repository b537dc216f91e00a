/*
 * Both follower classes hand their own settings to one shared step and one registration template,
 * so a change to either helper affects both. Each class keeps a separate static instance, which
 * the last of its kind to wake takes over.
 */
#include "hud/mini_map_behavior.h"

namespace mp {
namespace {
void follow(Transform& self, Transform* target, bool position, bool rotation) {
  if (!target) return;
  if (position) {
    // The height is the follower's own.
    Vec3 t = target->position();
    self.setPosition(Vec3(t.x, self.position().y, t.z));
  }
  // Pitch 90 looks straight down, and a quarter turn is added to the heading: a target yaw of 30
  // gives 120.
  if (rotation) self.setRotation(math::euler(90, target->eulerAngles().y + 90, 0));
}

// T must offer the static and the members named here, since their addresses are taken per class.
template <class T>
void registerFollower(const char* name) {
  ClassBuilder<T>(name)
      .staticField("instance", &T::instance)
      .field("FollowTargetPosition", &T::FollowTargetPosition)
      .field("FollowTargetRotation", &T::FollowTargetRotation)
      .field("Target", &T::Target)
      .op("AssignTarget", &T::AssignTarget);
}
}  // namespace

Ref<MiniMapBehavior> MiniMapBehavior::instance;
Ref<MiniMapBehavior1> MiniMapBehavior1::instance;

void MiniMapBehavior::awake() { instance = this; }
void MiniMapBehavior::update() { follow(transform(), Target.get(), FollowTargetPosition, FollowTargetRotation); }
void MiniMapBehavior::registerType() { registerFollower<MiniMapBehavior>("MiniMapBehavior"); }

void MiniMapBehavior1::awake() { instance = this; }
void MiniMapBehavior1::update() { follow(transform(), Target.get(), FollowTargetPosition, FollowTargetRotation); }
void MiniMapBehavior1::registerType() { registerFollower<MiniMapBehavior1>("MiniMapBehavior1"); }

}  // namespace mp
