// Shapes shared by the ad entry points and the ad manager.
#pragma once

namespace mp {

/// Banner sizes of the Admob SDK that callers pass.
enum class AdSize : int { Banner = 0, MediumRectangle = 1 };
/// Banner positions of the Admob SDK (values as the SDK numbers them).
enum class AdPosition : int { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };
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
