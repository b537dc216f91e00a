/*
 * Counts a level's time limit down, shows it as a clock and fails the level through GameManager
 * when it runs out. start picks the limit by the selected level, update does the counting, and
 * isTimeOver lets each countdown fail only once.
 */
#include "mission/timeup.h"

#include "mission/game_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"

#include <cmath>
#include <cstdlib>

namespace mp {

bool timeup::isTimeOver = false;

void timeup::start() {
  remainder = Prefs::getInt("SelectedLevelIndex", 0);
  if (remainder >= 0 && remainder < static_cast<int>(timeToCompleteLevels.size())) {
    timeToCompleteLevel = static_cast<float>(timeToCompleteLevels[static_cast<size_t>(remainder)]);
  } else if (!timeToCompleteLevels.empty()) {
    // A level the table does not cover gets the last limit rather than failing at once.
    timeToCompleteLevel = static_cast<float>(timeToCompleteLevels.back());
    Log::warning("timeup: no time limit for level " + std::to_string(remainder) + ", using the last one");
  } else {
    timeToCompleteLevel = 0;
    Log::warning("timeup: no time limits set");
  }
  // Static, so it outlives the scene and would otherwise still be true after a reload.
  isTimeOver = false;
}

// Gives a fresh 10 seconds and clears the flag, so running out again fails the level again.
void timeup::starton_failtime() {
  timeToCompleteLevel = 10;
  isTimeOver = false;
}

void timeup::update() {
  float x = timeToCompleteLevel;
  int seconds = static_cast<int>(x) % 60;
  int minutes = static_cast<int>(std::fabs(x / 60));
  // Counting stops once the value is below 0, so it rests just under zero and the clock stays at
  // 00:00.
  if (x >= 0) timeToCompleteLevel -= Time::deltaTime();
  if (timeToCompleteLevel < 0 && !isTimeOver) {
    if (TimeUptext) {
      if (Transform* panel = TimeUptext->transform().parent()) panel->gameObject().setActive(true);
      TimeUptext->text = "Time's Up You Are Late ";
    }
    if (GameManager::instance) GameManager::instance->OnFailed();
    isTimeOver = true;
  }
  if (timecounterText) {
    // Built from the value before this frame's step: 65.4 gives minute 1 and second 5, shown as
    // "01:05".
    std::string t = "0" + std::to_string(minutes) + ":";
    t += seconds < 10 ? "0" + std::to_string(seconds) : std::to_string(seconds);
    timecounterText->text = t;
  }
}

void timeup::registerType() {
  ClassBuilder<timeup>("timeup")
      .staticField("isTimeOver", &timeup::isTimeOver)
      .field("timecounterText", &timeup::timecounterText)
      .field("TimeUptext", &timeup::TimeUptext)
      .field("timeToCompleteLevels", &timeup::timeToCompleteLevels).notNegative()
      .field("timeToCompleteLevel", &timeup::timeToCompleteLevel).notNegative()
      .field("remainder", &timeup::remainder)
      .op("starton_failtime", &timeup::starton_failtime);
}

}  // namespace mp
