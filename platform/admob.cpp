/*
 * Forwards each call the game makes on an ad object to the AdNetworks of the current run, which
 * decides the outcome. The objects do no work of their own; each is registered on creation, before
 * the game gets it.
 */
#include "platform/admob.h"

#include "platform/ad_networks.h"

namespace mp::admob {
namespace {
// Counts from 1 and is never set back here, so serials also give creation order.
uint64_t nextSerial() {
  static uint64_t n = 0;
  return ++n;
}
}  // namespace

AdObject::AdObject(AdKind kind, std::string unit) : kind_(kind), unit_(std::move(unit)), serial_(nextSerial()) {}

void AdObject::load() { AdNetworks::current().admobLoad(*this); }
bool AdObject::loaded() const { return AdNetworks::current().admobLoaded(*this); }
void AdObject::show() { AdNetworks::current().admobShow(*this); }

std::shared_ptr<InterstitialAd> InterstitialAd::create(const std::string& adUnitId) {
  // The constructor is not public, so make_shared cannot be used. Registering waits until the
  // shared pointer exists, because the network takes one.
  std::shared_ptr<InterstitialAd> ad(new InterstitialAd(AdKind::Interstitial, adUnitId));
  AdNetworks::current().admobCreated(ad);
  return ad;
}
void InterstitialAd::Destroy() { AdNetworks::current().admobDestroy(*this); }

std::shared_ptr<RewardedAd> RewardedAd::create(const std::string& adUnitId) {
  std::shared_ptr<RewardedAd> ad(new RewardedAd(AdKind::Rewarded, adUnitId));
  AdNetworks::current().admobCreated(ad);
  return ad;
}

std::shared_ptr<BannerView> BannerView::create(const std::string& adUnitId, AdSize size, AdPosition position) {
  // Any size other than MediumRectangle counts as a small banner.
  AdKind kind = size == AdSize::MediumRectangle ? AdKind::MediumBanner : AdKind::SmallBanner;
  std::shared_ptr<BannerView> view(new BannerView(kind, adUnitId, size, position));
  AdNetworks::current().admobCreated(view);
  return view;
}
void BannerView::Show() { AdNetworks::current().admobBannerVisible(*this, true); }
void BannerView::Hide() { AdNetworks::current().admobBannerVisible(*this, false); }

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  AdNetworks::current().admobInitialize(std::move(onComplete));
}

}  // namespace mp::admob
