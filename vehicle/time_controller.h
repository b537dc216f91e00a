// The vehicle-mode countdown: seconds per level (levels 10 to 19 share the times of 0 to 9),
// shown as minutes and seconds; when they run out it writes the time-up text and fails the level.
// It counts scaled time, so it stands still while the game is paused.
#pragma once

#include "hud/countdown.h"

namespace mp {

/// `timeToCompleteLevels` is by the level modulo 10.
class TimeController : public CountdownTimer<TimeController> {
 public:
  void start() override;
  void update() override;
  void starton_failtime();

  static void registerType();

 private:
  /// False when the level has no entry in the table: then nothing is counted or shown.
  bool counting_ = false;
};

}  // namespace mp
