#include "hud/hud_types.h"

#include "hud/mini_map.h"
#include "hud/mini_map_behavior.h"
#include "hud/mini_map_item.h"

namespace mp {

void registerHudTypes() {
  MiniMap::registerType();
  MiniMapItem::registerType();
  MiniMapBehavior::registerType();
  MiniMapBehavior1::registerType();
}

}  // namespace mp
