// A marker over a soldier (its health bar) that keeps facing the main camera and grows with the
// distance to it, so that it keeps one size on screen.
#pragma once

#include "platform/camera.h"
#include "platform/component.h"

namespace mp {

class HealthBarUi : public Component {
 public:
  /// Local scale per unit of distance from the camera.
  Vec3 factor{0, 0, 0};

  void start() override;
  void update() override;

  static void registerType();

 private:
  Ref<Camera> Cam;
};

}  // namespace mp
