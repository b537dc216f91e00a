/*
 * Drives the rig from its target each frame and finds the rig on demand for other classes; without
 * a target even the camera size stays untouched.
 */
#include "hud/mini_map.h"

#include "platform/engine.h"

namespace mp {

Ref<MiniMap> MiniMap::_instance;

MiniMap* MiniMap::Instance() {
  // An empty cache triggers a new search, so while there is no rig each call searches again.
  if (!_instance) _instance = Objects::findObjectOfType<MiniMap>();
  return _instance.get();
}

void MiniMap::update() {
  if (!Target) return;
  if (MapCamera) MapCamera->orthographicSize = MapCameraSize;
  // With a target yaw of 30 and RotationOffset (90, 0, 0), the rig gets the angles (90, 30, 0).
  if (UpdateRotation)
    transform().setRotation(math::euler(RotationOffset.x, Target->eulerAngles().y + RotationOffset.y, RotationOffset.z));
  if (UpdatePosition) transform().setPosition(Target->position() + PositionOffset);
}

void MiniMap::registerType() {
  ClassBuilder<MiniMap>("MiniMap")
      .staticField("_instance", &MiniMap::_instance)
      .field("UpdatePosition", &MiniMap::UpdatePosition)
      .field("PositionOffset", &MiniMap::PositionOffset)
      .field("UpdateRotation", &MiniMap::UpdateRotation)
      .field("RotationOffset", &MiniMap::RotationOffset)
      .field("MapCameraSize", &MiniMap::MapCameraSize)
      .field("Target", &MiniMap::Target)
      .field("MapCamera", &MiniMap::MapCamera);
}

}  // namespace mp
