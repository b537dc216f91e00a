// The Admob network's SDK as the game sees it: initialisation with a completion callback, banner
// views, interstitial and rewarded ad objects. Every notification of an ad object names that
// object as its sender and reaches the game on the main thread at step 5 of a frame (the
// simulation behind it is in ad_networks.h). Objects are shared: one the game drops without
// destroying it lives on in the network and goes on raising.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mp {

class AdNetworks;

/// Banner sizes that callers pass.
enum class AdSize : int { Banner = 0, MediumRectangle = 1 };
/// Banner positions (values as the SDK numbers them).
enum class AdPosition : int { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

namespace admob {

/// A new empty default request is built for every load: no keywords, no extras.
struct AdRequest {};
/// What the completion callback of Initialize receives (the game does not look at it).
struct InitializationStatus {
  bool initialised = false;
};
/// The data of a notification: failures carry a message text.
struct AdEventArgs {
  std::string message;
};

enum class AdKind { Interstitial, Rewarded, SmallBanner, MediumBanner };

class AdObject;
using AdHandler = std::function<void(AdObject* sender, const AdEventArgs& args)>;

/// One notification of an ad object; handlers run in the order they were subscribed.
class AdEvent {
 public:
  void subscribe(AdHandler h) { handlers_.push_back(std::move(h)); }
  void raise(AdObject* sender, const AdEventArgs& args) const {
    auto copy = handlers_;  // a handler may subscribe more
    for (auto& h : copy) h(sender, args);
  }
  bool empty() const { return handlers_.empty(); }

 private:
  std::vector<AdHandler> handlers_;
};

/// What every ad object has: its unit identifier and a serial number unique in the run.
class AdObject {
 public:
  virtual ~AdObject() = default;
  AdKind kind() const { return kind_; }
  const std::string& adUnitId() const { return unit_; }
  uint64_t serial() const { return serial_; }

  AdEvent OnAdLoaded;
  AdEvent OnAdFailedToLoad;

 protected:
  AdObject(AdKind kind, std::string unit);
  /// Loads with a request (the outcome comes later as a notification).
  void load();
  bool loaded() const;
  void show();

 private:
  friend class mp::AdNetworks;
  AdKind kind_;
  std::string unit_;
  uint64_t serial_;
  bool loaded_ = false;
  bool consumed_ = false;   ///< a full-screen ad is shown once
  bool destroyed_ = false;
  bool visible_ = false;    ///< a banner view between Show and Hide
};

/// What both full-screen kinds have: a load, one show per load, and the ad opening and closing.
class FullScreenAd : public AdObject {
 public:
  void LoadAd(const AdRequest&) { load(); }
  bool IsLoaded() const { return loaded(); }
  void Show() { show(); }

  AdEvent OnAdOpening;
  AdEvent OnAdClosed;

 protected:
  using AdObject::AdObject;
};

class InterstitialAd : public FullScreenAd {
 public:
  static std::shared_ptr<InterstitialAd> create(const std::string& adUnitId);
  /// Destroys the ad: it raises nothing more (notifications already raised still arrive).
  void Destroy();

  AdEvent OnAdLeavingApplication;

 private:
  using FullScreenAd::FullScreenAd;
};

class RewardedAd : public FullScreenAd {
 public:
  static std::shared_ptr<RewardedAd> create(const std::string& adUnitId);

  AdEvent OnAdFailedToShow;
  AdEvent OnUserEarnedReward;

 private:
  using FullScreenAd::FullScreenAd;
};

class BannerView : public AdObject {
 public:
  static std::shared_ptr<BannerView> create(const std::string& adUnitId, AdSize size, AdPosition position);
  void LoadAd(const AdRequest&) { load(); }
  /// Shown at its position from Show to Hide, whether or not it holds an ad.
  void Show();
  void Hide();
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }

 private:
  BannerView(AdKind kind, std::string unit, AdSize size, AdPosition position)
      : AdObject(kind, std::move(unit)), size_(size), position_(position) {}
  AdSize size_;
  AdPosition position_;
};

class MobileAds {
 public:
  /// Starts the network; the callback comes once its outcome is known (also when it failed).
  static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
};

}  // namespace admob
}  // namespace mp
