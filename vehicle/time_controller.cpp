#include "vehicle/time_controller.h"

#include "platform/engine.h"
#include "vehicle/level_tables.h"
#include "vehicle/ui_manager.h"

namespace mp {

void TimeController::start() {
  if (!UiManager::instance) return;
  // Level 13 gives 3; -3 stays -3, because % keeps the sign, and so finds no entry.
  remainder = UiManager::instance->LevelIndex % 10;
  // A stored level outside the table (a negative one) gets no countdown rather than a time up.
  auto limit = tables::value(timeToCompleteLevels, remainder);
  counting_ = limit.has_value();
  if (counting_) timeToCompleteLevel = static_cast<float>(*limit);
  // The flag is static, so a time up from an earlier level would otherwise still be set.
  isTimeOver = false;
}

void TimeController::starton_failtime() {
  rearm();
  counting_ = true;
}

void TimeController::update() {
  if (!counting_) return;
  tick([] {
    if (UiManager::instance) UiManager::instance->OnTimesUp();
  });
}

void TimeController::registerType() {
  registerTimer("TimeController").op("starton_failtime", &TimeController::starton_failtime);
}

}  // namespace mp
