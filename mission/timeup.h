// The mission-mode countdown: shows the time left as minutes and seconds and, when it runs out,
// shows the time-up message and fails the level through the play controller, once.
#pragma once

#include "platform/component.h"
#include "platform/ui.h"

#include <cstdint>
#include <vector>

namespace mp {

class timeup : public Component {
 public:
  /// Set once the time-up failure has fired; keeps it from firing again.
  static bool isTimeOver;

  Ref<Label> timecounterText;
  /// Its parent object is the time-up message panel.
  Ref<Label> TimeUptext;
  /// Time limit in seconds of each mission-mode level, by level number.
  std::vector<int32_t> timeToCompleteLevels;

  void start() override;
  void update() override;
  void starton_failtime();

  float timeLeft() const { return timeToCompleteLevel; }
  static void registerType();

 private:
  float timeToCompleteLevel = 0;
  int32_t remainder = 0;
};

}  // namespace mp
