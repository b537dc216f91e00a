/*
 * Forwards ad requests to the current manager: an entry point calls record(), which notes the
 * operation's name and returns the manager, then passes its arguments on unchanged if there is
 * one.
 */
#include "monetisation/ads.h"

#include "monetisation/ads_manager.h"
#include "platform/engine.h"

namespace mp {
namespace {
// Notes the call before looking up the manager, so a null result still leaves its trace when an
// engine exists.
AdsManager* record(const char* name) {
  if (Engine::exists()) Engine::current().records().addAdCall(name);
  return AdsManager::Instance.get();
}
}  // namespace

void Ads::ShowSmallBanner(AdSize size, AdPosition pos) {
  if (AdsManager* m = record("ShowSmallBanner")) m->ShowSmallBanner(size, pos);
}
void Ads::ShowMediumBanner(AdSize size, AdPosition pos) {
  if (AdsManager* m = record("ShowMediumBanner")) m->ShowMediumBanner(size, pos);
}
void Ads::ShowInterstitialAdWithCustomPriority() {
  if (AdsManager* m = record("ShowInterstitialAdWithCustomPriority")) m->ShowInterstitialAdWithCustomPriority();
}
void Ads::ShowRewardedAdWithCustomPriority(RewardType reward) {
  if (AdsManager* m = record("ShowRewardedAdWithCustomPriority")) m->ShowRewardedAdWithCustomPriority(reward);
}
void Ads::HideBannerAd(bool showLog) {
  if (AdsManager* m = record("HideBannerAd")) m->HideBannerAd(showLog);
}

}  // namespace mp
