#include "hud/mini_map_behavior.h"

namespace mp {

void followFromAbove(Transform& self, const Transform* target, bool position, bool rotation) {
  if (!target) return;
  if (position) {
    // The height is the follower's own.
    Vec3 t = target->position();
    self.setPosition(Vec3(t.x, self.position().y, t.z));
  }
  if (rotation) self.setRotation(math::euler(90, target->eulerAngles().y + 90, 0));
}

}  // namespace mp
