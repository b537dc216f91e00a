// The minimap rig: a top-down map camera that follows a target with fixed offsets and keeps the
// camera's orthographic size. One rig per scene, reached through Instance.
#pragma once

#include "platform/camera.h"
#include "platform/component.h"

namespace mp {

class MiniMap : public Component {
 public:
  /// Cache behind Instance; the rig does not register itself.
  static Ref<MiniMap> _instance;
  /// The cached rig, or the first active one the scene holds (absent when there is none).
  static MiniMap* Instance();

  bool UpdatePosition = true;
  Vec3 PositionOffset{0, 0, 0};
  bool UpdateRotation = true;
  /// x and z: the rig's fixed pitch and roll; y: added to the target's yaw.
  Vec3 RotationOffset{0, 0, 0};
  float MapCameraSize = 0;
  Ref<Transform> Target;
  Ref<Camera> MapCamera;

  void update() override;
  static void registerType();
};

}  // namespace mp
