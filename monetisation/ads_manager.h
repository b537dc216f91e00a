// The long-lived ad manager: the one way game code reaches the ad networks. At its scene's start
// it publishes itself, initialises both networks and survives every later load; once Admob is
// initialised it requests an interstitial, a rewarded video and both banners (kept hidden). Its
// entry points return at once, may show nothing, and report only through "GG >> " log lines.
// Interstitial and rewarded requests are charged to a network by the counting rule of
// AdsConstants and fall back to the other network.
#pragma once

#include "monetisation/ad_records.h"
#include "monetisation/ad_types.h"
#include "platform/admob.h"
#include "platform/component.h"
#include "platform/orvel.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace mp {

class AdsManager : public Component, public orvel::Listener {
 public:
  AdsPriorityManager adsPriorityManager;
  OrvelAdsIDs orvelAdsKeys;
  AdmobAdsIDs admobAdsKeys;

  /// The one manager; set when its scene starts, kept for the rest of the run.
  static Ref<AdsManager> Instance;

  /// Test identifiers that replace the configured ones when orvelAdsKeys.testMode is set.
  static const std::string OrvelTestGameID;
  static const std::string admobIadTestKey;
  static const std::string admobRadTestKey;
  static const std::string admobBadTestKey;

  void start() override;
  void onDestroy() override;

  void Initialize();

  // Entry points (show policy and banners).
  void ShowInterstitialAdWithCustomPriority();
  void ShowRewardedAdWithCustomPriority(RewardType _reward);
  void ShowRewardedPriorityEvent();
  void ShowOrvelVideoAd();
  void ShowSmallBanner(AdSize _size, AdPosition _pos);
  void ShowMediumBanner(AdSize _size, AdPosition _pos);
  void HideBannerAd(bool showLog);

  // Admob notifications; each takes the ad object that raised it.
  void HandleOnIAdLoaded(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleOnIAdFailedToLoad(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleOnIAdOpened(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleOnIAdClosed(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleOnIAdLeavingApplication(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleRewardedAdLoaded(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleRewardedAdFailedToLoad(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleRewardedAdOpening(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleRewardedAdFailedToShow(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleUserEarnedReward(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleRewardedAdClosed(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleOnSmallBannerAdLoaded(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleOnSmallBannerAdFailedToLoad(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleOnMediumBannerAdLoaded(admob::AdObject* sender, const admob::AdEventArgs& args);
  void HandleOnMediumBannerAdFailedToLoad(admob::AdObject* sender, const admob::AdEventArgs& args);

  // Orvel notifications (the manager is the network's listener).
  void OnOrvelReady(const std::string& placement) override;
  void OnOrvelError(const std::string& message) override;
  void OnOrvelStart(const std::string& placement) override;
  void OnOrvelFinish(const std::string& placement, orvel::ShowResult result) override;

  static void registerType();

 private:
  void InitializationComplete();
  void LoadInterstitial();
  void LoadRewardedVideo();
  void LoadBanner(AdSize adsize, AdPosition adPos);
  void LoadMediumRectangleBanner(AdSize adSize, AdPosition adPos);
  void BindInterstitialEvents();
  void BindRewardedEvents();
  void BindBannerEvents();
  void BindMediumBannerEvents();

  void tryInterstitial(AdNetwork network, bool first);
  void tryRewarded(AdNetwork network, RewardType reward);
  void ShowOrvelInterstitialAd();
  /// The Admob interstitial when the other network had none: shown if loaded, logged either way.
  void admobInterstitialLast(bool showCallLine);
  void ShowOrvelRewardedAd(RewardType reward);
  void ShowAdmobRewardedVideo(RewardType _reward);
  void HandleRewardsGiven();
  void ShowSmallAdmobBanner(AdSize _size, AdPosition _pos);
  void ShowOrvelBannerAd();
  Routine ShowBannerWhenInitialized();
  /// Shows the Orvel rewarded placement and arms its finished report for this show.
  void showOrvelRewarded();

 public:
  // Ad objects, owned by the manager (reflected read-only).
  std::shared_ptr<admob::InterstitialAd> interstitial;
  std::shared_ptr<admob::RewardedAd> rewardedAd;
  std::shared_ptr<admob::BannerView> bannerView;
  std::shared_ptr<admob::BannerView> bannerViewMediumRectangle;

 private:
  bool isRewardedLoading = false;
  bool isInterstitialLoading = false;

  // Guards against a network telling the same thing twice: a close or a reward acts once per ad
  // object, an Orvel rewarded finish once per show (the first report of a run always acts).
  std::set<uint64_t> closedAds_;
  std::set<uint64_t> rewardedAds_;
  bool orvelFinishArmed_ = true;
  /// Counts HideBannerAd calls, so a waiting Orvel-banner routine sees that a banner was hidden
  /// (or an Admob banner shown) since it began.
  uint64_t hides_ = 0;

  friend struct AdsManagerAccess;
};

}  // namespace mp
