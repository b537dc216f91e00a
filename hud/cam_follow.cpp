/*
 * Places the follower first and turns it second, because the direction to the target depends on
 * the position just set.
 */
#include "hud/cam_follow.h"

namespace mp {

void CamFollow::Refresh() {
  if (!target) return;
  if (offsetPositionSpace == Space::Self) {
    // The offset is a point in the target's space: at scale 2, (0, 1, 0) lands 2 units along its
    // up axis.
    transform().setPosition(target->transformPoint(offsetPosition));
  } else {
    transform().setPosition(target->position() + offsetPosition);
  }
  if (lookAt) transform().lookAt(*target);
}

void CamFollow::registerType() {
  Types::enumeration<CamFollow::Space>("Space", {{"World", 0}, {"Self", 1}});
  ClassBuilder<CamFollow>("CamFollow")
      .field("target", &CamFollow::target)
      .field("offsetPosition", &CamFollow::offsetPosition)
      .field("offsetPositionSpace", &CamFollow::offsetPositionSpace)
      .field("lookAt", &CamFollow::lookAt)
      .op("Refresh", &CamFollow::Refresh);
}

}  // namespace mp
