// Shapes shared by the ad entry points and the ad manager. Banner sizes and positions are the
// Admob SDK's own (platform/admob.h).
#pragma once

#include "platform/admob.h"

namespace mp {

enum class AdNetwork : int { Orvel = 0, Admob = 1 };
/// What a rewarded video is for.
enum class RewardType : int {
  STORE_COINS = 0,
  UNLOCK_NEXT_DAY = 1,
  REVIVE = 2,
  ADD_LEVEL_TIME = 3,
  LEVEL_COMPLETE_2XCOINS = 4,
  CLAIM_NEXT_DAY_DAILYREWARD = 5,
  UNLOCK_NEXT_LEVEL = 6,
};

}  // namespace mp
