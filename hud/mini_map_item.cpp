#include "hud/mini_map_item.h"

#include "hud/mini_map.h"
#include "platform/engine.h"

namespace mp {

void MiniMapItem::start() {
  if (UseThisTransform) AssocTrans = &transform();
  if (!MapIcon || !AssocTrans) return;  // inert for the rest of the scene
  InstIcon = Objects::instantiate(*MapIcon, AssocTrans->position(), AssocTrans->rotation());
  MiniMap* map = MiniMap::Instance();
  if (map && map->MapCamera) {
    MapCam = &map->MapCamera->transform();
    // Read once: a later change of the camera's size does not move the clamp square's edge.
    Radius = map->MapCamera->orthographicSize - 5;
  }
}

void MiniMapItem::update() {
  if (!InstIcon || !AssocTrans) return;
  Transform& icon = InstIcon->transform();
  if (UpdateRotation) icon.setRotation(math::euler(0, AssocTrans->eulerAngles().y + RotationOffset.y, 0));
  if (UpdatePosition) icon.setPosition(AssocTrans->position() + PositionOffset);
  if (OffscreenClamp && MapCam) {
    Vec3 p = icon.position();
    Vec3 c = MapCam->position();
    // A square in world X and Z, not turned with the map.
    ValueX = math::clamp(p.x, c.x - Radius, c.x + Radius);
    ValueZ = math::clamp(p.z, c.z - Radius, c.z + Radius);
    icon.setPosition(Vec3(ValueX, p.y, ValueZ));
  }
}

void MiniMapItem::registerType() {
  ClassBuilder<MiniMapItem>("MiniMapItem")
      .field("MapIcon", &MiniMapItem::MapIcon)
      .field("UpdatePosition", &MiniMapItem::UpdatePosition)
      .field("PositionOffset", &MiniMapItem::PositionOffset)
      .field("UpdateRotation", &MiniMapItem::UpdateRotation)
      .field("RotationOffset", &MiniMapItem::RotationOffset)
      .field("OffscreenClamp", &MiniMapItem::OffscreenClamp)
      .field("Radius", &MiniMapItem::Radius)
      .field("UseThisTransform", &MiniMapItem::UseThisTransform)
      .field("AssocTrans", &MiniMapItem::AssocTrans)
      .field("InstIcon", &MiniMapItem::InstIcon)
      .field("MapCam", &MiniMapItem::MapCam)
      .field("ValueX", &MiniMapItem::ValueX)
      .field("ValueZ", &MiniMapItem::ValueZ);
}

}  // namespace mp
