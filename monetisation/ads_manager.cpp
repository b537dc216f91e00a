#include "monetisation/ads_manager.h"

#include "platform/log.h"

namespace mp {

Ref<AdsManager> AdsManager::Instance;

// The networks behind these arrive with the ad manager's own lifecycle; until then a manager that
// exists shows nothing, exactly as one whose networks have nothing loaded.
void AdsManager::ShowSmallBanner(AdSize, AdPosition) {}
void AdsManager::ShowMediumBanner(AdSize, AdPosition) {}
void AdsManager::ShowInterstitialAdWithCustomPriority() {}
void AdsManager::ShowRewardedAdWithCustomPriority(RewardType) {}
void AdsManager::ShowRewardedPriorityEvent() { ShowRewardedAdWithCustomPriority(RewardType::STORE_COINS); }
void AdsManager::ShowOrvelVideoAd() {}
void AdsManager::HideBannerAd(bool showLog) {
  if (showLog) Log::info("GG >> Admob:Banner:Hide");
}

void AdsManager::registerType() {
  ClassBuilder<AdsManager>("AdsManager")
      .staticField("Instance", &AdsManager::Instance)
      .op("ShowSmallBanner", &AdsManager::ShowSmallBanner)
      .op("ShowMediumBanner", &AdsManager::ShowMediumBanner)
      .op("ShowInterstitialAdWithCustomPriority", &AdsManager::ShowInterstitialAdWithCustomPriority)
      .op("ShowRewardedAdWithCustomPriority", &AdsManager::ShowRewardedAdWithCustomPriority)
      .op("ShowRewardedPriorityEvent", &AdsManager::ShowRewardedPriorityEvent)
      .op("ShowOrvelVideoAd", &AdsManager::ShowOrvelVideoAd)
      .op("HideBannerAd", &AdsManager::HideBannerAd);
}

}  // namespace mp
