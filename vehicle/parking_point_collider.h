// The parking target of vehicle-mode levels 0 to 9, on a child of each vehicle: a frame-counted
// gauge under the vehicle, the hand-over to the level's next vehicle one second after a parking,
// and the level's completion when the shared counter reaches the level's count.
#pragma once

#include "platform/component.h"

namespace mp {

class ParkingPointCollider : public Component {
 public:
  void update() override;
  void NextCarSelection();
  void SuccesPart();
  static void registerType();
};

}  // namespace mp
