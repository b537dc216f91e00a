/*
 * Shows or hides each level's lock from the selected mode's stored counter.
 */
#include "shell/level_lock_unlock.h"

#include "platform/progress_store.h"

namespace mp {

void LevelLockUnlock::onEnable() {
  int32_t m = Prefs::getInt("SelecedModeIndex", 0);
  const char* key = nullptr;
  if (m == 0) key = "UnlockedLevels";
  else if (m == 1) key = "UnlockedLevels1";
  else return;  // no counter for other modes: the locks keep whatever they show
  for (size_t i = 0; i < LevelsLocks.size(); ++i) {
    int32_t u = Prefs::getInt(key, 0);
    Button* lock = LevelsLocks[i].get();
    if (!lock) continue;
    // The counter acts as the highest open index: at 2, levels 0 to 2 lose their locks and level 3
    // keeps its own.
    lock->gameObject().setActive(static_cast<int64_t>(i) > u);
  }
}

void LevelLockUnlock::registerType() {
  ClassBuilder<LevelLockUnlock>("LevelLockUnlock").field("LevelsLocks", &LevelLockUnlock::LevelsLocks);
}

}  // namespace mp
