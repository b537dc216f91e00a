#include "shell/unlock_rule.h"

#include "platform/progress_store.h"

#include <limits>

namespace mp {

namespace {
// A counter already at the top of its range stays there instead of wrapping to a negative value
// that would lock every level.
int32_t oneMore(int32_t v) { return v == std::numeric_limits<int32_t>::max() ? v : v + 1; }
}  // namespace

void UnlockRule::apply(std::string_view counterKey) {
  int32_t u = Prefs::getInt(counterKey, 0);
  int32_t s = Prefs::getInt("SelectedLevelIndex", 0);
  // The counter is read again for the write, as the game always has; nothing runs in between.
  if (s >= u) Prefs::setInt(counterKey, oneMore(Prefs::getInt(counterKey, 0)));
}

void UnlockRule::truckStep(int level) {
  Prefs::setInt("UnlockedLevels", oneMore(Prefs::getInt("UnlockedLevels", level)));
}

std::string UnlockRule::slideCounterKey() {
  return "UnlockedLevels" + std::to_string(Prefs::getInt("SelectedModeIndex", 0));
}

}  // namespace mp
