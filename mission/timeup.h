// The mission-mode countdown: shows the time left as minutes and seconds and, when it runs out,
// shows the time-up message and fails the level through the play controller, once.
#pragma once

#include "hud/countdown.h"

namespace mp {

/// `timeToCompleteLevels` is by level number.
class timeup : public CountdownTimer<timeup> {
 public:
  void start() override;
  void update() override;
  void starton_failtime();

  float timeLeft() const { return timeToCompleteLevel; }
  static void registerType();
};

}  // namespace mp
