// The window's frame cap: how long to wait after a frame so that frames start no faster than a
// given rate. Only the window uses it; the scenario runner, autoplay and replays step a fixed frame
// time and never wait.
#pragma once

namespace mp {

class FramePacer {
 public:
  /// `fps` frames a second at most; 0 (or less) for no cap.
  explicit FramePacer(int fps) : period_(fps > 0 ? 1.0 / fps : 0) {}
  /// Seconds to wait, from `now` (seconds on a steady clock, just after a frame was shown), before
  /// the next frame starts. Frames keep to a fixed beat; a frame that ran late starts the next one
  /// at once and the beat counts on from there, with no burst of frames to catch up.
  double waitAfterFrame(double now) {
    if (period_ <= 0) return 0;
    if (!started_) {
      started_ = true;
      next_ = now;
    }
    next_ += period_;
    if (next_ < now) next_ = now;                           // late: go at once
    else if (next_ > now + period_) next_ = now + period_;  // the clock went back: one beat at most
    return next_ - now;
  }

 private:
  double period_ = 0;
  double next_ = 0;
  bool started_ = false;
};

}  // namespace mp
