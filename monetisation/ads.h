// The front through which game code makes every ad call: it records the call for the run (so
// scenarios can expect it whether or not a manager exists) and hands it to AdsManager.Instance,
// which does nothing when the manager is absent. The caller's next step runs either way.
#pragma once

#include "monetisation/ad_types.h"

namespace mp {

class Ads {
 public:
  static void ShowSmallBanner(AdSize size = AdSize::Banner, AdPosition pos = AdPosition::Top);
  static void ShowMediumBanner(AdSize size = AdSize::MediumRectangle, AdPosition pos = AdPosition::TopLeft);
  static void ShowInterstitialAdWithCustomPriority();
  static void ShowRewardedAdWithCustomPriority(RewardType reward);
  static void HideBannerAd(bool showLog);
};

}  // namespace mp
