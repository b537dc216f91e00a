// The reward status: what the last rewarded video shown was for, kept in the progress store so a
// reward report finds it even after the time spent in the video or a restart of the game.
#pragma once

#include "monetisation/ad_types.h"

namespace mp {

class PreferenceManager {
 public:
  /// Writes the entry "RewardType".
  static void SetRewardStatus(RewardType reward);
  /// The entry "RewardType"; 0 (STORE_COINS) when it was never written. Any stored number comes back.
  static RewardType GetRewardStatus();

  static void registerType();
};

}  // namespace mp
