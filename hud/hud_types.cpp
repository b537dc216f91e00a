#include "hud/hud_types.h"

#include "hud/cam_follow.h"
#include "hud/cam_rotate.h"
#include "hud/lookat_target.h"
#include "hud/mini_map.h"
#include "hud/mini_map_behavior.h"
#include "hud/mini_map_item.h"
#include "hud/smooth_follow_arrow.h"
#include "hud/typing.h"

namespace mp {

void registerHudTypes() {
  MiniMap::registerType();
  MiniMapItem::registerType();
  MiniMapBehavior::registerType();
  MiniMapBehavior1::registerType();
  SmoothFollowArrow1::registerType();
  SmoothFollowArrow::registerType();
  Typing::registerType();
  CamFollow::registerType();
  camrotate::registerType();
  LookatTarget::registerType();
}

}  // namespace mp
