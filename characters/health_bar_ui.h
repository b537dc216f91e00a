// A marker over a soldier (its health bar) that keeps facing the main camera and grows with the
// distance to it, so that it keeps one size on screen.
#pragma once

#include "characters/pose_chain.h"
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
  // What the last update read and left: the marker's and the camera's chains of local poses (the
  // marker's taken after its own rotation and scale were written) and the factor.
  PoseChain barSeen_;
  PoseChain camSeen_;
  Vec3 factorSeen_{0};
};

}  // namespace mp
