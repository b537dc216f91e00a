// Draws the simulated networks' ads over the game: banners at their positions, and a full-screen
// ad as an overlay above everything with its countdown, a skip button once it may be skipped and
// a close button at its end. While one shows it takes every click.
#pragma once

#include "platform/math.h"

struct ImDrawList;

namespace mp {

class AdOverlay {
 public:
  enum class Hit { None, Skip, Close };
  /// Draws into `list` for a screen of `width` x `height` pixels (y down), at `now` unscaled seconds.
  void draw(ImDrawList& list, float width, float height, double now);
  /// Whether a full-screen ad covers the game now (then every click is the overlay's).
  static bool covering();
  /// What a click at `p` (pixels, y down) lands on, as last drawn.
  Hit hit(Vec2 p) const;

 private:
  bool skipShown_ = false, closeShown_ = false;
  Vec2 skipMin_{0}, skipMax_{0}, closeMin_{0}, closeMax_{0};
};

}  // namespace mp
