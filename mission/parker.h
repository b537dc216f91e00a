// The parking detector on a mission vehicle: short rays straight down from points on the vehicle;
// while all of them hit the parking spot a gauge fills, and after the holding time the spot's
// markings hide, the vehicle loses control and the objective is reported done.
#pragma once

#include "platform/component.h"
#include "platform/collider.h"
#include "platform/ui.h"

#include <cstdint>
#include <vector>

namespace mp {

class Parker : public Component {
 public:
  /// The parking gauge: a screen overlay holding an image with a fill amount.
  Ref<GameObject> ParkingImage_prefab;
  /// Points on the vehicle (its corners) the rays start from.
  std::vector<Ref<Transform>> CheckerPoints;

  void start() override;
  void update() override;
  /// A red sphere at each checker point and its ray, straight down and `RayLenth` long.
  void onDrawGizmos() override;
  void ParkIt();

  bool parked() const { return Parked; }
  float heldFor() const { return timeParked; }
  GameObject* gauge() const { return ParkingImage_Inst.get(); }
  static void registerType();

 private:
  Ref<GameObject> ParkingImage_Inst;
  Ref<Image> ParkImg;
  float ParkingTime = 3;
  int32_t TargetLayer = 0;
  float RayLenth = 1;
  int32_t count = 0;
  bool Parked = false;
  float timeParked = 0;
  KeptRaycastHit hit;
};

}  // namespace mp
