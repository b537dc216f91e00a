// The parking target of the trucks of levels 10 to 19: the frame-counted gauge of the general
// target; in the truck levels (11, 13, 15, 17, 19) the first parking completes the level and
// raises the mission mode's unlock entry as well.
#pragma once

#include "platform/component.h"

namespace mp {

class TruckParkingCollider : public Component {
 public:
  void update() override;
  void NextCarSelection();
  static void registerType();
};

}  // namespace mp
