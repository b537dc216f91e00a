/*
 * Counts down the seconds allowed for a level and writes them to a label. The limit is picked by
 * level in start; update subtracts the frame time and reports the end once to
 * UiManager::OnTimesUp. The flag counting_ gates update, so nothing is counted or shown until
 * start or starton_failtime has set it.
 */
#include "vehicle/time_controller.h"

#include "platform/engine.h"
#include "vehicle/level_tables.h"
#include "vehicle/ui_manager.h"

#include <cmath>

namespace mp {

bool TimeController::isTimeOver = false;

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
  timeToCompleteLevel = 10;
  isTimeOver = false;
  counting_ = true;
}

void TimeController::update() {
  if (!counting_) return;
  // The label shows the time from before this frame's subtraction: 125.4 gives 2 minutes and 5
  // seconds, written 02:05.
  float t = timeToCompleteLevel;
  int seconds = static_cast<int>(t) % 60;
  int minutes = static_cast<int>(std::fabs(t / 60));
  if (t >= 0) timeToCompleteLevel -= Time::deltaTime();
  if (timeToCompleteLevel < 0 && !isTimeOver) {
    if (TimeUptext) {
      if (Transform* parent = TimeUptext->transform().parent()) parent->gameObject().setActive(true);
      TimeUptext->text = "Time's Up You Are Late ";
    }
    if (UiManager::instance) UiManager::instance->OnTimesUp();
    isTimeOver = true;
  }
  if (timecounterText) {
    std::string text = "0" + std::to_string(minutes) + ":";
    text += seconds <= 9 ? "0" + std::to_string(seconds) : std::to_string(seconds);
    timecounterText->text = text;
  }
}

void TimeController::registerType() {
  ClassBuilder<TimeController>("TimeController")
      .staticField("isTimeOver", &TimeController::isTimeOver)
      .field("timecounterText", &TimeController::timecounterText)
      .field("TimeUptext", &TimeController::TimeUptext)
      .field("timeToCompleteLevels", &TimeController::timeToCompleteLevels).notNegative()
      .field("timeToCompleteLevel", &TimeController::timeToCompleteLevel).notNegative()
      .field("remainder", &TimeController::remainder)
      .op("starton_failtime", &TimeController::starton_failtime);
}

}  // namespace mp
