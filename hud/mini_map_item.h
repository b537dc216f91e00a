// An icon on the minimap for a tracked object: made from a template at scene start, then moved and
// turned with the object each frame, and optionally pinned into the square the map shows.
#pragma once

#include "platform/component.h"

namespace mp {

class MiniMapItem : public Component {
 public:
  Ref<GameObject> MapIcon;
  bool UpdatePosition = true;
  Vec3 PositionOffset{0, 0, 0};
  bool UpdateRotation = true;
  /// Only y is used: added to the tracked yaw.
  Vec3 RotationOffset{0, 0, 0};
  bool OffscreenClamp = false;
  /// Half side of the clamp square; replaced at scene start by the map camera's size minus 5.
  float Radius = 50;
  bool UseThisTransform = true;
  Ref<Transform> AssocTrans;

  void start() override;
  void update() override;
  GameObject* icon() const { return InstIcon.get(); }
  static void registerType();

 private:
  Ref<GameObject> InstIcon;
  Ref<Transform> MapCam;
  float ValueX = 0, ValueZ = 0;
};

}  // namespace mp
