// A bar that moves by real time: the fill of the image on its object goes from 0 to 1 over
// `seconds` of unscaled time from each time it is switched on, so a wait behind an overlay shows
// progress even while the game's time scale is 0. With `loop` it starts over once full.
#pragma once

#include "platform/component.h"

namespace mp {

class RealTimeFill : public Component {
 public:
  /// Unscaled seconds from empty to full; 0 or less shows it full at once.
  float seconds = 3;
  /// Start over from empty each time it is full (a busy bar) instead of staying full.
  bool loop = false;

  /// Starts from empty.
  void onEnable() override;
  /// Sets the fill from the real time since it was switched on.
  void update() override;
  static void registerType();

 private:
  void show();
  double since_ = 0;
};

}  // namespace mp
