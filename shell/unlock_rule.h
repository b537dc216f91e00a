// The rule by which completing a level opens the next one, shared by every success path of both
// modes, each on its own unlocked-level counter ("UnlockedLevels", "UnlockedLevels1",
// "UnlockedLevels0"). A counter u means levels 0 to u are open; counters only grow.
#pragma once

#include <string>
#include <string_view>

namespace mp {

class UnlockRule {
 public:
  /// Completing the selected level opens one more when it is at or above the counter; replaying
  /// an earlier level changes nothing.
  static void apply(std::string_view counterKey);
  /// The truck levels (11, 13, 15, 17, 19) raise mission mode's counter by one on every
  /// completion, an absent counter counting as the level's own number.
  static void truckStep(int level);
  /// The counter key the carousel and the vehicle-mode parking targets use: "UnlockedLevels"
  /// followed by the stored "SelectedModeIndex" (which nothing writes, so in practice "...0").
  static std::string slideCounterKey();
};

}  // namespace mp
