#include "hud/hud_types.h"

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
}

}  // namespace mp
