/*
 * Derives the fill afresh from the unscaled clock on every update, so nothing accumulates between
 * frames and enabling only resets the start time.
 */
#include "platform/real_time_fill.h"

#include "platform/engine.h"
#include "platform/ui.h"

#include <cmath>

namespace mp {

void RealTimeFill::onEnable() {
  since_ = Time::unscaledTime();
  show();
}

void RealTimeFill::update() { show(); }

void RealTimeFill::show() {
  Image* image = getComponent<Image>();
  if (!image) return;
  double t = seconds > 0 && std::isfinite(seconds) ? (Time::unscaledTime() - since_) / seconds : 1.0;
  // Only the fraction is kept: 2.25 periods elapsed gives 0.25.
  if (loop && t >= 1) t -= std::floor(t);
  image->setFill(static_cast<float>(t));
}

void RealTimeFill::registerType() {
  ClassBuilder<RealTimeFill>("RealTimeFill").field("seconds", &RealTimeFill::seconds).field("loop", &RealTimeFill::loop);
}

}  // namespace mp
