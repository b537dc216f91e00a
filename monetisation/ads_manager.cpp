/*
 * Shows interstitial, rewarded and banner ads from two networks, Admob and Orvel, turning to the
 * other when the preferred one has nothing ready. start() settles the identifiers and initializes
 * both networks; Admob's completion callback then requests the first ads, and a closed full-screen
 * ad requests its successor. A prioritised full-screen show goes through the counting rule, which
 * picks a network and charges its counter, and then through tryInterstitial or tryRewarded.
 * Results come back through handlers bound to the ad objects or through the Orvel listener; they
 * clear the loading flags or report the reward stored before the show.
 */
#include "monetisation/ads_manager.h"

#include "monetisation/ads_constants.h"
#include "monetisation/preference_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/main_thread.h"

#include <optional>
#include <utility>

namespace mp {

// Empty until a manager's start() has run.
Ref<AdsManager> AdsManager::Instance;

// These replace the configured identifiers when start() finds testMode set; the one banner key
// then serves both banner views.
const std::string AdsManager::OrvelTestGameID = "5184302";
const std::string AdsManager::admobIadTestKey = "ca-app-pub-3940256099942544/1033173712";
const std::string AdsManager::admobRadTestKey = "ca-app-pub-3940256099942544/5224354917";
const std::string AdsManager::admobBadTestKey = "ca-app-pub-3940256099942544/6300978111";

namespace {

void info(const std::string& text) { Log::info("GG >> " + text); }

// The text form of a network: its name, or its number for a value outside the enumeration.
std::string networkName(AdNetwork n) {
  if (n == AdNetwork::Orvel) return "Orvel";
  if (n == AdNetwork::Admob) return "Admob";
  return std::to_string(static_cast<int>(n));
}

// The counting rule of one full-screen kind: the first network until it has had its share, then
// the second, then both counters start over. The choice is logged ("Admob iAds Displayed: 1/2").
// Returns the network chosen and whether it is the first; nothing, with the error, when both shares
// are 0.
std::optional<std::pair<AdNetwork, bool>> pickByCount(const AdsPriorityManager& p, int32_t& firstCounter,
                                                      int32_t& secondCounter, const char* kind) {
  // With shares 1 and 2, successive calls choose first, second, second; the fourth finds both
  // counters full (1 and 2), zeroes them and loops once more, choosing first again.
  for (;;) {
    // This must come before the counters are compared: with both shares at 0 neither branch below
    // could return, and the reset would loop for ever.
    if (p.firstAdCount <= 0 && p.secondAdCount <= 0) {
      Log::error("GG >> Frequency for all Ads Networks are set 0");
      return std::nullopt;
    }
    if (firstCounter < p.firstAdCount) {
      // The request is charged here, before anyone knows whether the network has an ad, so a turn
      // that ends up on the other network still counts against this one.
      ++firstCounter;
      info(networkName(p.firstAdNetwork) + " " + kind + " Displayed: " + std::to_string(firstCounter) + "/" +
           std::to_string(p.firstAdCount));
      return std::pair{p.firstAdNetwork, true};
    }
    if (secondCounter < p.secondAdCount) {
      ++secondCounter;
      info(networkName(p.secondAdNetwork) + " " + kind + " Displayed: " + std::to_string(secondCounter) + "/" +
           std::to_string(p.secondAdCount));
      return std::pair{p.secondAdNetwork, false};
    }
    secondCounter = 0;
    firstCounter = 0;
  }
}

// A handler bound to an ad object's notification: reaches the manager only while it exists, and
// counts a thread fault if a network ever called it off the main thread.
using Handler = void (AdsManager::*)(admob::AdObject*, const admob::AdEventArgs&);
admob::AdHandler bind(AdsManager* m, Handler h) {
  return [self = Ref<AdsManager>(m), h](admob::AdObject* sender, const admob::AdEventArgs& args) {
    // The thread check comes before the lookup, so a call on the wrong thread is noticed even when
    // the manager is already gone.
    MainThread::check();
    if (AdsManager* mgr = self.get()) (mgr->*h)(sender, args);
  };
}

}  // namespace

// --- start -----------------------------------------------------------------------------------------

void AdsManager::start() {
  // The switch has to happen before Initialize(), because the ads requested on completion are
  // created with whatever keys are set by then. Orvel's placement keys stay as configured; only
  // its game identifier changes.
  if (orvelAdsKeys.testMode) {
    orvelAdsKeys.gameID = OrvelTestGameID;
    admobAdsKeys.InterstitionAdKey = admobIadTestKey;
    admobAdsKeys.RewardedAdKey = admobRadTestKey;
    admobAdsKeys.BannerAdKey = admobBadTestKey;
  }
  Instance = this;
  Initialize();
  // Listening starts before the network is initialized, so that a notification raised during
  // initialization finds its listener.
  orvel::Orvel::AddListener(this);
  orvel::Orvel::Initialize(orvelAdsKeys.gameID, orvelAdsKeys.testMode);
  Objects::keepAcrossLoads(&gameObject());
}

// Orvel was handed a plain pointer in start(), so the manager has to withdraw it before it goes.
// The Admob handlers need no such step, since they look the manager up through a Ref.
void AdsManager::onDestroy() { orvel::Orvel::RemoveListener(this); }

void AdsManager::Initialize() {
  info("Admob:Initializing...");
  admob::MobileAds::Initialize([self = Ref<AdsManager>(this)](const admob::InitializationStatus&) {
    MainThread::check();
    if (AdsManager* m = self.get()) m->InitializationComplete();
  });
}

// Runs from Admob's completion callback. Both banner views are created here but stay hidden, so
// later show calls normally find a view waiting and only have to reveal it.
void AdsManager::InitializationComplete() {
  info("Admob:Initialized");
  LoadInterstitial();
  LoadRewardedVideo();
  LoadBanner(AdSize::Banner, AdPosition::Top);
  LoadMediumRectangleBanner(AdSize::MediumRectangle, AdPosition::TopLeft);
}

// --- loading -------------------------------------------------------------------------------------

void AdsManager::LoadInterstitial() {
  info("Admob:iad:isLoading:" + boolText(isInterstitialLoading));
  // One request at a time: while the flag is set, a further call leaves the pending ad object
  // alone instead of replacing it. The notification handlers lower the flag again.
  if (isInterstitialLoading) return;
  interstitial = admob::InterstitialAd::create(admobAdsKeys.InterstitionAdKey);
  // Every request makes a new ad object, so the handlers are bound anew, and before LoadAd, so
  // that no outcome can arrive unheard.
  BindInterstitialEvents();
  info("Admob:iad:Request");
  interstitial->LoadAd(admob::AdRequest{});
  isInterstitialLoading = true;
}

void AdsManager::LoadRewardedVideo() {
  info("Admob:rad:isLoading:" + boolText(isRewardedLoading));
  // This test makes the call harmless when a request is already pending, which tryRewarded relies
  // on when it asks for an ad without looking at the flag.
  if (isRewardedLoading) return;
  rewardedAd = admob::RewardedAd::create(admobAdsKeys.RewardedAdKey);
  BindRewardedEvents();
  info("Admob:rad:Request");
  rewardedAd->LoadAd(admob::AdRequest{});
  isRewardedLoading = true;
}

// A view replaced while it shows would stay on screen out of reach of every hide: it is hidden first.
void AdsManager::LoadBanner(AdSize adsize, AdPosition adPos) {
  info("Admob:Banner:Small:Request");
  if (bannerView) bannerView->Hide();
  bannerView = admob::BannerView::create(admobAdsKeys.BannerAdKey, adsize, adPos);
  BindBannerEvents();
  bannerView->LoadAd(admob::AdRequest{});
  // Keeps the new view off screen until a show call. The view is hidden directly and not through
  // HideBannerAd, so hides_ stays as it is and a waiting Orvel banner routine is not cancelled.
  bannerView->Hide();
}

void AdsManager::LoadMediumRectangleBanner(AdSize adSize, AdPosition adPos) {
  info("Admob:Banner:Medium:Request");
  // The same replacement order as in LoadBanner: the old view is hidden while the member still
  // refers to it, and the new one is left hidden after its request.
  if (bannerViewMediumRectangle) bannerViewMediumRectangle->Hide();
  bannerViewMediumRectangle = admob::BannerView::create(admobAdsKeys.BannerAdKey, adSize, adPos);
  BindMediumBannerEvents();
  bannerViewMediumRectangle->LoadAd(admob::AdRequest{});
  bannerViewMediumRectangle->Hide();
}

void AdsManager::BindInterstitialEvents() {
  interstitial->OnAdLoaded.subscribe(bind(this, &AdsManager::HandleOnIAdLoaded));
  interstitial->OnAdFailedToLoad.subscribe(bind(this, &AdsManager::HandleOnIAdFailedToLoad));
  interstitial->OnAdOpening.subscribe(bind(this, &AdsManager::HandleOnIAdOpened));
  interstitial->OnAdClosed.subscribe(bind(this, &AdsManager::HandleOnIAdClosed));
  interstitial->OnAdLeavingApplication.subscribe(bind(this, &AdsManager::HandleOnIAdLeavingApplication));
}

void AdsManager::BindRewardedEvents() {
  rewardedAd->OnAdLoaded.subscribe(bind(this, &AdsManager::HandleRewardedAdLoaded));
  rewardedAd->OnAdFailedToLoad.subscribe(bind(this, &AdsManager::HandleRewardedAdFailedToLoad));
  rewardedAd->OnAdOpening.subscribe(bind(this, &AdsManager::HandleRewardedAdOpening));
  rewardedAd->OnAdFailedToShow.subscribe(bind(this, &AdsManager::HandleRewardedAdFailedToShow));
  rewardedAd->OnUserEarnedReward.subscribe(bind(this, &AdsManager::HandleUserEarnedReward));
  rewardedAd->OnAdClosed.subscribe(bind(this, &AdsManager::HandleRewardedAdClosed));
}

void AdsManager::BindBannerEvents() {
  bannerView->OnAdLoaded.subscribe(bind(this, &AdsManager::HandleOnSmallBannerAdLoaded));
  bannerView->OnAdFailedToLoad.subscribe(bind(this, &AdsManager::HandleOnSmallBannerAdFailedToLoad));
}

void AdsManager::BindMediumBannerEvents() {
  bannerViewMediumRectangle->OnAdLoaded.subscribe(bind(this, &AdsManager::HandleOnMediumBannerAdLoaded));
  bannerViewMediumRectangle->OnAdFailedToLoad.subscribe(bind(this, &AdsManager::HandleOnMediumBannerAdFailedToLoad));
}

// --- Admob notifications -----------------------------------------------------------------------

void AdsManager::HandleOnIAdLoaded(admob::AdObject*, const admob::AdEventArgs&) {
  info("Admob:iad:Loaded");
  isInterstitialLoading = false;
}
void AdsManager::HandleOnIAdFailedToLoad(admob::AdObject*, const admob::AdEventArgs& args) {
  info("Admob:iad:NoInventory :: " + args.message);
  isInterstitialLoading = false;
}
void AdsManager::HandleOnIAdOpened(admob::AdObject*, const admob::AdEventArgs&) {
  isInterstitialLoading = false;
  info("Admob:iad:Displayed");
}
// A close acts once per ad object: a second one would destroy the interstitial that the first
// requested and request yet another.
void AdsManager::HandleOnIAdClosed(admob::AdObject* sender, const admob::AdEventArgs&) {
  // insert() reports false for a serial already in the set, which marks a repeated close. The set
  // is shared with the rewarded handler, so serials have to be unique across both kinds of ad. A
  // null sender skips the test and is always handled.
  if (sender && !closedAds_.insert(sender->serial()).second) return;
  // The flag must be down before LoadInterstitial() below, which would otherwise return without
  // requesting the next ad.
  isInterstitialLoading = false;
  if (interstitial) interstitial->Destroy();
  info("Admob:iad:Closed");
  LoadInterstitial();
}
void AdsManager::HandleOnIAdLeavingApplication(admob::AdObject*, const admob::AdEventArgs&) {
  isInterstitialLoading = false;
  info("Admob:iad:Clicked");
}
void AdsManager::HandleRewardedAdLoaded(admob::AdObject*, const admob::AdEventArgs&) {
  info("Admob:rad:Loaded");
  isRewardedLoading = false;
}
// Nothing is requested again here; tryRewarded asks for a new ad when Admob's turn comes and none
// is loaded.
void AdsManager::HandleRewardedAdFailedToLoad(admob::AdObject*, const admob::AdEventArgs&) {
  isRewardedLoading = false;
  info("Admob:rad:isLoading:" + boolText(isRewardedLoading));
}
void AdsManager::HandleRewardedAdOpening(admob::AdObject*, const admob::AdEventArgs&) {
  isRewardedLoading = false;
  info("Admob:rad:Displaying");
}
void AdsManager::HandleRewardedAdFailedToShow(admob::AdObject*, const admob::AdEventArgs& args) {
  isRewardedLoading = false;
  info("Admob:rad:ShowError: " + args.message);
}
// The reward acts once per ad object, also when the report comes after the close.
void AdsManager::HandleUserEarnedReward(admob::AdObject* sender, const admob::AdEventArgs&) {
  // Rewards have their own set of serials. If they shared closedAds_, a close arriving first would
  // make the reward of the same ad look like a repeat and it would be dropped.
  if (sender && !rewardedAds_.insert(sender->serial()).second) return;
  HandleRewardsGiven();
  info("Admob:rad:RewardGiven");
}
void AdsManager::HandleRewardedAdClosed(admob::AdObject* sender, const admob::AdEventArgs&) {
  if (sender && !closedAds_.insert(sender->serial()).second) return;
  // Lowered first, for the same reason as with interstitials: LoadRewardedVideo() turns back while
  // the flag is set.
  isRewardedLoading = false;
  info("Admob:rad:Closed");
  LoadRewardedVideo();
}
void AdsManager::HandleOnSmallBannerAdLoaded(admob::AdObject*, const admob::AdEventArgs&) { info("Admob:Banner:Small:Loaded"); }
void AdsManager::HandleOnSmallBannerAdFailedToLoad(admob::AdObject*, const admob::AdEventArgs& args) {
  info("Admob:Banner:Small:LoadError: " + args.message);
}
void AdsManager::HandleOnMediumBannerAdLoaded(admob::AdObject*, const admob::AdEventArgs&) { info("Admob:Banner:Medium:Loaded"); }
void AdsManager::HandleOnMediumBannerAdFailedToLoad(admob::AdObject*, const admob::AdEventArgs& args) {
  info("Admob:Banner:Medium:LoadError: " + args.message);
}

// --- Orvel notifications -------------------------------------------------------------------------

void AdsManager::OnOrvelReady(const std::string&) { MainThread::check(); }
void AdsManager::OnOrvelError(const std::string&) { MainThread::check(); }

void AdsManager::OnOrvelStart(const std::string& placement) {
  MainThread::check();
  if (placement == orvelAdsKeys.RewardedAdKey)
    info("OrvelAds:rAd:Displayed");
  else if (placement == orvelAdsKeys.InterstitialKey)
    info("OrvelAds:iAd:Displayed");
  else if (placement == orvelAdsKeys.BannerAdKey)
    info("OrvelAds:Banner:Small:Displayed");
}

// A finished report for the rewarded placement acts once per show of it.
void AdsManager::OnOrvelFinish(const std::string& placement, orvel::ShowResult result) {
  MainThread::check();
  // Tested before the arming flag, so the end of some other placement cannot use up the report
  // that the rewarded show is waiting for.
  if (placement != orvelAdsKeys.RewardedAdKey) return;
  if (!orvelFinishArmed_) return;
  // An error or a skip disarms as well, so a later finished report without a new show gives
  // nothing.
  orvelFinishArmed_ = false;
  // The switch works on the number, so a result outside 0 to 2 lands in the default branch and is
  // ignored. Only 2 leads to the reward.
  switch (static_cast<int>(result)) {
    case 0: info("OrvelAds:rAd:The ad did not finish due to an error."); break;
    case 1: info("OrvelAds:rAd:Skipped"); break;
    case 2:
      HandleRewardsGiven();
      info("OrvelAds:rAd:RewardGiven");
      break;
    default: break;
  }
}

// --- rewards -------------------------------------------------------------------------------------

void AdsManager::HandleRewardsGiven() {
  // The names are indexed by the numeric value of RewardType, so their order must follow the
  // enumeration: REVIVE is 2 and reads the third entry. A new reward type needs an entry here and
  // a higher bound in the test below.
  static const char* const kNames[] = {"STORE_COINS",          "UNLOCK_NEXT_DAY",           "REVIVE",           "ADD_LEVEL_TIME",
                                       "LEVEL_COMPLETE_2XCOINS", "CLAIM_NEXT_DAY_DAILYREWARD", "UNLOCK_NEXT_LEVEL"};
  // The network's report does not say what the video was for; that comes from the status stored
  // just before the show.
  int status = static_cast<int>(PreferenceManager::GetRewardStatus());
  if (status >= 0 && status < 7) info(std::string(kNames[status]) + " has been rewarded");
}

// --- the counting rule ---------------------------------------------------------------------------

void AdsManager::ShowInterstitialAdWithCustomPriority() {
  // Interstitials and rewarded ads share the configured shares but count separately, so a rewarded
  // request does not move the interstitial cycle. Without a pick nothing is shown.
  if (auto pick = pickByCount(adsPriorityManager, AdsConstants::firstiAdCounter, AdsConstants::secondiAdCounter, "iAds"))
    tryInterstitial(pick->first, pick->second);
}

void AdsManager::ShowRewardedAdWithCustomPriority(RewardType _reward) {
  if (auto pick = pickByCount(adsPriorityManager, AdsConstants::firstrAdCounter, AdsConstants::secondrAdCounter, "rAds"))
    tryRewarded(pick->first, _reward);
}

// The `first` flag affects only which lines are logged; the choice of ad depends on `network` and
// on what is loaded. A network value outside the enumeration shows nothing.
void AdsManager::tryInterstitial(AdNetwork network, bool first) {
  bool admobLoaded = interstitial && interstitial->IsLoaded();
  if (network == AdNetwork::Admob) {
    if (first) info("Admob:iad:ShowCall");
    if (admobLoaded) {
      if (first) info("Admob:iad:WillDisplay");
      interstitial->Show();
    } else {
      info("Admob:iad:NotAvailable:CheckOrvelAd");
      // Ends the Admob route: this helper does not turn back to Admob, just as
      // admobInterstitialLast does not turn back to Orvel, so two empty networks cannot call each
      // other in circles.
      ShowOrvelInterstitialAd();
    }
  } else if (network == AdNetwork::Orvel) {
    info("OrvelAds:iAd:ShowCall");
    if (orvel::Orvel::IsReady()) {
      orvel::Orvel::Show();
      info("OrvelAds:iAd:WillDisplay");
    } else {
      info("OrvelAds:iAd:NotAvailable:CheckAdmob");
      admobInterstitialLast(first);
    }
  }
}

void AdsManager::ShowOrvelInterstitialAd() {
  info("OrvelAds:iAd:ShowCall");
  if (orvel::Orvel::IsReady()) {
    info("OrvelAds:iAd:WilDisplay");
    orvel::Orvel::Show();
  } else {
    info("OrvelAds:iAd:NotAvailable");
  }
}

void AdsManager::tryRewarded(AdNetwork network, RewardType reward) {
  if (network == AdNetwork::Admob) {
    if (rewardedAd && rewardedAd->IsLoaded()) {
      ShowAdmobRewardedVideo(reward);
    } else {
      info("Admob:rAd:NotLoaded:CheckOrvelRad");
      // Requests an Admob ad for a later turn, while Orvel is tried for this one. If a request is
      // already pending, the call does nothing.
      LoadRewardedVideo();
      ShowOrvelRewardedAd(reward);
    }
  } else if (network == AdNetwork::Orvel) {
    info("OrvelAds:Rad:ShowCall");
    if (orvel::Orvel::IsReady(orvelAdsKeys.RewardedAdKey)) {
      // The status is stored only once an ad is known to be ready, and before the show, because
      // HandleRewardsGiven reads it when the finish is reported. The other rewarded routes keep
      // the same order.
      PreferenceManager::SetRewardStatus(reward);
      info("OrvelAds:Rad:WillDisplay");
      showOrvelRewarded();
    } else {
      info("OrvelAds:RAd:NotAvailable:CheckAdmob");
      if (rewardedAd && rewardedAd->IsLoaded()) {
        info("Admob:rad:WillDisplay");
        ShowAdmobRewardedVideo(reward);
      } else {
        info("Admob:rad:NotAvailable");
      }
    }
  }
}

void AdsManager::ShowOrvelRewardedAd(RewardType reward) {
  if (orvel::Orvel::IsReady(orvelAdsKeys.RewardedAdKey)) {
    PreferenceManager::SetRewardStatus(reward);
    info("OrvelAds:Rad:ShowCall");
    showOrvelRewarded();
  } else {
    info("OrvelAds:RAd:NotAvailable");
  }
}

void AdsManager::showOrvelRewarded() {
  // Armed before Show, so that even a finish reported from inside that call is accepted. Each show
  // through here allows one report.
  orvelFinishArmed_ = true;
  orvel::Orvel::Show(orvelAdsKeys.RewardedAdKey);
}

// Needs a rewarded ad that exists and is loaded; it tests neither, and both callers in tryRewarded
// check first.
void AdsManager::ShowAdmobRewardedVideo(RewardType _reward) {
  PreferenceManager::SetRewardStatus(_reward);
  rewardedAd->Show();
}

// Takes no argument, so it fixes the reward to STORE_COINS; otherwise it follows the same counting
// rule.
void AdsManager::ShowRewardedPriorityEvent() { ShowRewardedAdWithCustomPriority(RewardType::STORE_COINS); }

// Bypasses the counting rule, so no counter moves. The fallback is an Admob interstitial, not a
// rewarded ad, and no reward status is stored.
void AdsManager::ShowOrvelVideoAd() {
  info("OrvelAds:vAd:ShowCall");
  if (orvel::Orvel::IsReady()) {
    orvel::Orvel::Show();
    info("OrvelAds:vAd:WillDisplay");
  } else {
    info("OrvelAds:vAd:NotAvailable:CheckAdmob");
    admobInterstitialLast(true);
  }
}

void AdsManager::admobInterstitialLast(bool showCallLine) {
  if (showCallLine) info("Admob:iad:ShowCall");
  if (interstitial && interstitial->IsLoaded()) {
    info("Admob:iad:WillDisplay");
    interstitial->Show();
  } else {
    info("Admob:iad:NotAvailable");
  }
}

// --- banners -------------------------------------------------------------------------------------

void AdsManager::HideBannerAd(bool showLog) {
  if (showLog) info("Admob:Banner:Hide");
  // Raising the count is what cancels a waiting Orvel banner routine, which compares it with the
  // value it saw at its start. It therefore happens even when no Admob view exists.
  ++hides_;
  if (bannerView) bannerView->Hide();
  if (bannerViewMediumRectangle) bannerViewMediumRectangle->Hide();
  orvel::Banner::Hide(false);
}

void AdsManager::ShowSmallBanner(AdSize _size, AdPosition _pos) {
  info("Admob:Bad:ShowCall");
  // An existing view is shown as it was created; the size and position passed in matter only when
  // LoadBanner has to make a new one.
  if (bannerView) {
    ShowSmallAdmobBanner(_size, _pos);
    return;
  }
  info("Admob:bad:NotLoaded:CheckOrvelbAd");
  // The view made here stays hidden and serves the next call, while Orvel, if its placement is
  // ready, fills the place for this one.
  LoadBanner(_size, _pos);
  if (orvel::Orvel::IsReady(orvelAdsKeys.BannerAdKey))
    ShowOrvelBannerAd();
  else
    info("OrvelAds:bad:NotLoaded");
}

void AdsManager::ShowSmallAdmobBanner(AdSize, AdPosition) {
  // Hiding everything first keeps the banners from showing together and ends any Orvel routine
  // still waiting. The caller must have checked that bannerView exists.
  HideBannerAd(false);
  bannerView->Show();
  info("Admob:Banner:Small:Displayed");
}

void AdsManager::ShowOrvelBannerAd() { startRoutine("ShowBannerWhenInitialized", ShowBannerWhenInitialized()); }

// Waits for the Orvel network in scaled half-second steps. A banner hidden since the routine began
// (every Admob banner show hides all first) means the place is taken: it ends without showing.
Routine AdsManager::ShowBannerWhenInitialized() {
  // If the count is 4 now and a hide makes it 5 during the wait, the routine ends without showing.
  // The comparison is made only once the network is initialized, so until then a cancelled routine
  // goes on waiting.
  const uint64_t hidesAtStart = hides_;
  for (;;) {
    if (orvel::Orvel::IsInitialized()) {
      if (hides_ != hidesAtStart) co_return;
      orvel::Banner::SetPosition(orvel::BannerPosition::TopCenter);
      orvel::Banner::Show(orvelAdsKeys.BannerAdKey);
      info("OrvelAds:Banner:ShowCall");
      co_return;
    }
    info("OrvelAds:Banner:WaitingToLoad");
    co_await WaitSeconds{0.5};
  }
}

void AdsManager::ShowMediumBanner(AdSize, AdPosition) {
  // Runs before the view is looked up, so the other banners disappear even when there is no medium
  // one to take their place.
  HideBannerAd(false);
  info("Admob:Banner:Medium:ShowCall");
  if (bannerViewMediumRectangle) {
    bannerViewMediumRectangle->Show();
    info("Admob:Banner:Medium:Displayed");
  } else {
    info("Admob:Banner:Medium:NotAvalaible");
    // Only prepares a hidden view with the standard size and corner; it takes another call to show
    // it.
    LoadMediumRectangleBanner(AdSize::MediumRectangle, AdPosition::TopLeft);
  }
}

// --- reflection ----------------------------------------------------------------------------------

namespace {

/// An ad object field reads as null when absent, otherwise as its unit identifier and state.
class AdObjectDesc : public TypeDesc {
 public:
  TypeKind kind() const override { return TypeKind::Any; }
  std::string name() const override { return "AdObject"; }
  // The pointer must refer to a shared_ptr to the base AdObject, not to one of a derived ad type;
  // AdsManagerAccess::view sees to that.
  Value get(const void* p) const override {
    const auto& o = *static_cast<const std::shared_ptr<admob::AdObject>*>(p);
    if (!o) return Value::null();
    return Value::record({{"adUnitId", Value::text(o->adUnitId())}, {"serial", Value::integer(static_cast<int64_t>(o->serial()))}});
  }
  // Refuses each write by returning the reason as text, and copy() below does nothing, so
  // reflection can read an ad object but not replace or share it.
  std::string set(void*, const Value&) const override { return "an ad object is made by the network, not set"; }
  void copy(void*, const void*, const RefRemap&) const override {}
};

}  // namespace

struct AdsManagerAccess {
  template <class T>
  static Value view(const std::shared_ptr<T>& o) {
    static AdObjectDesc desc;
    // A shared_ptr to a derived ad is a different type from one to the base, so its address cannot
    // be handed over directly. Converting it into a local makes one of the type get() expects.
    std::shared_ptr<admob::AdObject> base = o;
    return desc.get(&base);
  }
};

void AdsManager::registerType() {
  Types::record<AdsPriorityManager>("AdsPriorityManager")
      .field("firstAdCount", &AdsPriorityManager::firstAdCount)
      .field("firstAdNetwork", &AdsPriorityManager::firstAdNetwork)
      .field("secondAdCount", &AdsPriorityManager::secondAdCount)
      .field("secondAdNetwork", &AdsPriorityManager::secondAdNetwork);
  Types::record<OrvelAdsIDs>("OrvelAdsIDs")
      .field("testMode", &OrvelAdsIDs::testMode)
      .field("gameID", &OrvelAdsIDs::gameID)
      .field("InterstitialKey", &OrvelAdsIDs::InterstitialKey)
      .field("RewardedAdKey", &OrvelAdsIDs::RewardedAdKey)
      .field("BannerAdKey", &OrvelAdsIDs::BannerAdKey);
  Types::record<AdmobAdsIDs>("AdmobAdsIDs")
      .field("InterstitionAdKey", &AdmobAdsIDs::InterstitionAdKey)
      .field("RewardedAdKey", &AdmobAdsIDs::RewardedAdKey)
      .field("BannerAdKey", &AdmobAdsIDs::BannerAdKey);
  // Static because the field entries below keep its address after this function has returned.
  static AdObjectDesc adObject;
  ClassBuilder<AdsManager> b("AdsManager");
  b.field("adsPriorityManager", &AdsManager::adsPriorityManager)
      .field("orvelAdsKeys", &AdsManager::orvelAdsKeys)
      .field("admobAdsKeys", &AdsManager::admobAdsKeys);
  // From here on `info` is the type's record and hides the logging function of that name. The ad
  // object fields are appended to it by hand, since they need a custom getter.
  TypeInfo& info = const_cast<TypeInfo&>(b.info());
  auto adField = [&](const char* name, auto member) {
    FieldInfo f;
    f.name = name;
    f.desc = &adObject;
    // Leaves the live ad objects out when a component is copied.
    f.copied = false;
    // The captured pointer to member lets one lambda serve all four ad fields, although their
    // types differ.
    f.getter = [member](const Component* c) { return AdsManagerAccess::view(static_cast<const AdsManager*>(c)->*member); };
    info.fields.push_back(std::move(f));
  };
  adField("interstitial", &AdsManager::interstitial);
  adField("rewardedAd", &AdsManager::rewardedAd);
  adField("bannerView", &AdsManager::bannerView);
  adField("bannerViewMediumRectangle", &AdsManager::bannerViewMediumRectangle);
  b.staticField("Instance", &AdsManager::Instance)
      .field("isRewardedLoading", &AdsManager::isRewardedLoading)
      .field("isInterstitialLoading", &AdsManager::isInterstitialLoading)
      .staticField("OrvelTestGameID", const_cast<std::string*>(&AdsManager::OrvelTestGameID))
      .staticField("admobIadTestKey", const_cast<std::string*>(&AdsManager::admobIadTestKey))
      .staticField("admobRadTestKey", const_cast<std::string*>(&AdsManager::admobRadTestKey))
      .staticField("admobBadTestKey", const_cast<std::string*>(&AdsManager::admobBadTestKey))
      .op("Initialize", &AdsManager::Initialize)
      .op("ShowSmallBanner", &AdsManager::ShowSmallBanner)
      .op("ShowMediumBanner", &AdsManager::ShowMediumBanner)
      .op("ShowInterstitialAdWithCustomPriority", &AdsManager::ShowInterstitialAdWithCustomPriority)
      .op("ShowRewardedAdWithCustomPriority", &AdsManager::ShowRewardedAdWithCustomPriority)
      .op("ShowRewardedPriorityEvent", &AdsManager::ShowRewardedPriorityEvent)
      .op("ShowOrvelVideoAd", &AdsManager::ShowOrvelVideoAd)
      .op("HideBannerAd", &AdsManager::HideBannerAd)
      .op("LoadInterstitial", &AdsManager::LoadInterstitial)
      .op("LoadRewardedVideo", &AdsManager::LoadRewardedVideo)
      .op("LoadBanner", &AdsManager::LoadBanner)
      .op("LoadMediumRectangleBanner", &AdsManager::LoadMediumRectangleBanner)
      .op("ShowBannerWhenInitialized", &AdsManager::ShowBannerWhenInitialized);
}

}  // namespace mp
