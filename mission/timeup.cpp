/*
 * Takes the time limit of the level whose index is stored in the preferences, then runs it down
 * from update() through the shared timer base. The callback handed to tick() fails the level,
 * provided a game manager exists.
 */
#include "mission/timeup.h"

#include "mission/game_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"

#include <cstdlib>

namespace mp {

void timeup::start() {
  remainder = Prefs::getInt("SelectedLevelIndex", 0);
  // With three limits, indices 0 to 2 read the table, while 3 or a negative index falls to the
  // last entry.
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
  isTimeOver = false;
}

void timeup::starton_failtime() { rearm(); }

void timeup::update() {
  tick([] {
    if (GameManager::instance) GameManager::instance->OnFailed();
  });
}

void timeup::registerType() {
  registerTimer("timeup").op("starton_failtime", &timeup::starton_failtime);
}

}  // namespace mp
