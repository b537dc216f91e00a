// The countdown both modes' timers run: minutes and seconds left, shown from the start of the
// frame, counted in scaled time, and the time-up message, once per expiry.
#pragma once

#include "platform/component.h"
#include "platform/ui.h"

#include <cstdint>
#include <vector>

namespace mp {

namespace countdown {

/// One frame of a countdown. The display (when set) shows the seconds `left` at the frame's start
/// as "0M:SS"; `left` goes down by the scaled frame time while it is not below 0; on the first
/// frame it is below 0 while `over` is clear, the time-up text goes to `message` (its parent, the
/// panel, is shown), `timeUp` runs and `over` is set.
void tick(float& left, bool& over, Label* display, Label* message, void (*timeUp)());

}  // namespace countdown

/// What both timers hold; `Self` is the registered class, which has its own `isTimeOver`.
template <class Self>
class CountdownTimer : public Component {
 public:
  /// Set once the time-up step has run, so that it runs once until the count is re-armed.
  static inline bool isTimeOver = false;

  Ref<Label> timecounterText;
  /// Receives the time-up message; its parent, the panel, is shown at time up.
  Ref<Label> TimeUptext;
  /// Time limit in seconds of each level.
  std::vector<int32_t> timeToCompleteLevels;

 protected:
  float timeToCompleteLevel = 0;
  int32_t remainder = 0;

  /// One frame of the count, with `timeUp` as the expiry's step.
  void tick(void (*timeUp)()) {
    countdown::tick(timeToCompleteLevel, isTimeOver, timecounterText.get(), TimeUptext.get(), timeUp);
  }
  /// Ten more seconds after a failure, with the time-up step armed again.
  void rearm() {
    timeToCompleteLevel = 10;
    isTimeOver = false;
  }
  /// Registers the class under `name` with the timers' statics and fields.
  static ClassBuilder<Self> registerTimer(const char* name) {
    ClassBuilder<Self> b(name);
    b.staticField("isTimeOver", &Self::isTimeOver)
        .field("timecounterText", &Self::timecounterText)
        .field("TimeUptext", &Self::TimeUptext)
        .field("timeToCompleteLevels", &Self::timeToCompleteLevels).notNegative()
        .field("timeToCompleteLevel", &Self::timeToCompleteLevel).notNegative()
        .field("remainder", &Self::remainder);
    return b;
  }
};

}  // namespace mp
