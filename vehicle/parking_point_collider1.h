// The parking target of the rider and animal levels (10, 12, 14, 16, 18): a timed gauge of 2 s
// of scaled time over the spot; a parked target stops checking. Its hand-over takes the player
// off the rider and points the soldiers at the next vehicle.
#pragma once

#include "platform/component.h"
#include "platform/ui.h"

namespace mp {

class ParkingPointCollider1 : public Component {
 public:
  void start() override;
  void update() override;

  Routine Parking();
  void Parked();
  void NextCarSelection();
  void SuccesPart();

  static void registerType();

 private:
  Ref<Image> FillBar;
  bool ParkingCheck = false;
  bool ParkedCheck = false;
};

}  // namespace mp
