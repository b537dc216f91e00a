// The vehicle-mode countdown: seconds per level (levels 10 to 19 share the times of 0 to 9),
// shown as minutes and seconds; when they run out it writes the time-up text and fails the level.
// It counts scaled time, so it stands still while the game is paused.
#pragma once

#include "platform/component.h"
#include "platform/ui.h"

#include <vector>

namespace mp {

class TimeController : public Component {
 public:
  /// Set once the time-up step has run, so that it runs once.
  static bool isTimeOver;

  Ref<Label> timecounterText;
  /// Receives the time-up message; its parent is shown at time up.
  Ref<Label> TimeUptext;
  /// Seconds per level, by the level modulo 10.
  std::vector<int32_t> timeToCompleteLevels;

  void start() override;
  void update() override;
  void starton_failtime();

  static void registerType();

 private:
  float timeToCompleteLevel = 0;
  int32_t remainder = 0;
  /// False when the level has no entry in the table: then nothing is counted or shown.
  bool counting_ = false;
};

}  // namespace mp
