/*
 * Gathers the registration of the HUD component classes into one call, each class describing its
 * own fields and operations. The numbered variants, such as MiniMapBehavior1, are separate classes
 * with their own entries, and the CamFollow call also registers its Space enumeration.
 */
#include "hud/hud_types.h"

#include "hud/cam_follow.h"
#include "hud/cam_rotate.h"
#include "hud/color_picker.h"
#include "hud/lookat_target.h"
#include "hud/mini_map.h"
#include "hud/mini_map_behavior.h"
#include "hud/mini_map_item.h"
#include "hud/random_color.h"
#include "hud/scene_extras.h"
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
  RandomColor::registerType();
  ColorPicker::registerType();
  ControlsUIManager::registerType();
  TestCompression::registerType();
}

}  // namespace mp
