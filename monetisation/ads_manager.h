// The long-lived ad manager: the one way game code reaches the ad networks. Its entry points
// return at once, may show nothing, and report only through "GG >> " log lines.
#pragma once

#include "monetisation/ad_types.h"
#include "platform/component.h"

namespace mp {

class AdsManager : public Component {
 public:
  /// The one manager; set when its scene starts, kept for the rest of the run.
  static Ref<AdsManager> Instance;

  // Entry points. Their inside (networks, show policy, banners) lives with the manager.
  void ShowSmallBanner(AdSize _size, AdPosition _pos);
  void ShowMediumBanner(AdSize _size, AdPosition _pos);
  void ShowInterstitialAdWithCustomPriority();
  void ShowRewardedAdWithCustomPriority(RewardType _reward);
  void ShowRewardedPriorityEvent();
  void ShowOrvelVideoAd();
  void HideBannerAd(bool showLog);

  static void registerType();
};

}  // namespace mp
