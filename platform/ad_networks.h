// The two simulated ad networks of a run, behind the SDK shapes of admob.h and orvel.h. They keep
// what each network holds (initialisation, ad objects, placements, banners, the full-screen ad
// covering the game) and a schedule of what falls due. Every notification reaches the game on the
// main thread at step 5 of a frame, before the frame's delayed calls and routines, in the order it
// fell due (ties in the order raised), never in the frame of the call that caused it. With
// `thread worker` a second thread raises the network's notifications while the main thread runs
// steps 2 to 4; a queue carries them to the main thread, so the game receives the same things in
// the same order and frames as with `main`. Made on first use; a new run starts with none.
#pragma once

#include "platform/ad_simulation.h"
#include "platform/admob.h"
#include "platform/engine.h"
#include "platform/main_thread.h"
#include "platform/orvel.h"
#include "platform/value.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mp {

class AdNetworks : public Service {
 public:
  /// The networks of the current run (made on first use).
  static AdNetworks& current();
  /// The networks of the current run if the game has reached them; nullptr otherwise.
  static AdNetworks* find();
  AdNetworks();
  ~AdNetworks() override;

  void frameBegin() override;
  void deliveryStep() override;

  // --- Admob, as its SDK shape calls it ----------------------------------------------------------
  void admobInitialize(std::function<void(const admob::InitializationStatus&)> onComplete);
  void admobCreated(const std::shared_ptr<admob::AdObject>& object);
  void admobLoad(admob::AdObject& object);
  bool admobLoaded(const admob::AdObject& object) const;
  void admobShow(admob::AdObject& object);
  void admobDestroy(admob::AdObject& object);
  void admobBannerVisible(admob::AdObject& view, bool visible);

  // --- Orvel, as its SDK shape calls it ----------------------------------------------------------
  void orvelInitialize(const std::string& gameId, bool testMode);
  void orvelSetListener(orvel::Listener* listener) { listener_ = listener; }
  void orvelRemoveListener(orvel::Listener* listener) {
    if (listener_ == listener) listener_ = nullptr;
  }
  bool orvelInitialised() const { return orvelInit_ == InitState::Ok; }
  bool orvelReady(const std::string& placement) const;
  void orvelShow(const std::string& placement);
  void orvelBannerPosition(orvel::BannerPosition position) { bannerTop_ = position == orvel::BannerPosition::TopCenter; }
  void orvelBannerShow(const std::string& placement);
  void orvelBannerHide() { bannerVisible_ = false; }

  // --- what scenarios and the window look at ------------------------------------------------------
  /// "none", or the ad covering the game: "admob interstitial", "orvel rewarded", ...
  std::string fullscreen() const;
  /// A full-screen ad covers the game: it takes every click, held controls read neutral.
  bool covered() const { return cover_.active; }
  /// "hidden", or the positions of the showing views of kind K in creation order.
  std::string banner(bool admob, AdSimKind kind) const;
  /// A fact of `sdk NETWORK FACT`; returns why it cannot be answered (empty when `out` is set).
  std::string fact(bool admob, std::string_view fact, Value& out) const;
  /// Calls the game made: "init", or an Admob load of a kind ("interstitial", ...).
  int64_t requests(bool admob, std::string_view what) const;
  /// Full-screen ads of that kind that opened on screen.
  int64_t shown(bool admob, AdSimKind kind) const;
  /// Forgets the requests and shown ads so far (the scenario language's `mark`).
  void forgetRecords() { requests_.clear(), shown_.clear(); }

  /// A banner on screen, for the window.
  struct BannerSlot {
    bool admob;
    AdSimKind kind;
    std::string position;  ///< as `banner` names it
    bool filled;           ///< holds an ad (a view that failed to load shows nothing)
  };
  std::vector<BannerSlot> visibleBanners() const;
  /// The full-screen ad on screen, for the window's overlay.
  struct ScreenAd {
    std::string label;  ///< as `fullscreen` names it
    double openedAt = 0, watch = 0, skipAfter = 0;
    bool player = false;  ///< the viewer is the player: the overlay's buttons end it
  };
  bool screenAd(ScreenAd& out) const;
  /// The player's skip button (after skip-after) and close button (at the end).
  void playerSkip();
  void playerClose();

  /// An option changed: a viewer choice for an ad on screen acts at once; a placement whose load
  /// mode changed while idle loads again.
  void optionChanged(bool admob, int kind, std::string_view option);

 private:
  enum class InitState { NotStarted, Pending, Ok, Failed };
  struct Pending {
    bool admob = true;
    double due = 0;
    uint64_t seq = 0;
    int64_t frame = 0;
    AdNotifyGroup group = AdNotifyGroup::None;
    std::shared_ptr<admob::AdObject> sender;
    std::function<void()> apply;   ///< what the network holds changes
    std::function<void()> notify;  ///< what the game is told
    std::function<std::string()> trace;
    bool raised = true;
  };
  struct LoadTicket {
    std::shared_ptr<admob::AdObject> object;
    AdLoadMode mode;
    double delay;
    std::string message;
  };
  struct Placement {
    bool ready = false, loading = false, onScreen = false;
  };
  struct Cover {
    bool active = false;
    bool admob = true;
    AdSimKind kind = AdSimKind::Interstitial;
    std::shared_ptr<admob::AdObject> object;
    double openedAt = 0, watch = 0, skipAfter = 0;
    AdViewer viewer = AdViewer::Complete;
    bool rewardAfter = false;
    bool endScheduled = false;
    uint64_t generation = 0;
  };

  double now() const;
  /// A notification of one network, due at `due`, in the group that orders it among those due
  /// together.
  static Pending pending(bool admob, double due, AdNotifyGroup group);
  /// What Orvel's listener is told: an error, or a finish (with the result as set, else `natural`).
  void tellOrvelError(Pending& p, std::string msg);
  void tellOrvelFinish(Pending& p, int kind, int natural);
  void schedule(Pending p);
  std::vector<Pending> takeDue(double now, int64_t frame, int networks);
  void deliver(Pending& p);
  void workerLoop();

  void scheduleAdmobLoad(const LoadTicket& t, double start);
  void orvelLoad(int kind, double start);
  int orvelKind(const std::string& placement) const;
  bool coverBusy() const { return cover_.active || openPending_; }
  void open(bool admob, AdSimKind kind, std::shared_ptr<admob::AdObject> object);
  void scheduleEnd();
  void endAs(bool skipped, double at);
  std::shared_ptr<admob::AdObject> newest(AdSimKind kind) const;

  // schedule, shared with the worker
  std::mutex scheduleMutex_;
  std::vector<Pending> schedule_;
  uint64_t seq_ = 0;
  MainThreadQueue<Pending> raised_;

  // the worker thread and its frame hand-over
  std::thread worker_;
  std::mutex workMutex_;
  std::condition_variable workCv_;
  bool workAsked_ = false, workDone_ = false, stop_ = false;
  double workNow_ = 0;
  int64_t workFrame_ = 0;
  int workNetworks_ = 0;  ///< bit 0 admob, bit 1 orvel: raised by the worker this frame
  bool batchPending_ = false;

  std::vector<Pending> held_[2];

  // Admob
  InitState admobInit_ = InitState::NotStarted;
  std::vector<LoadTicket> waitingLoads_;
  std::vector<std::shared_ptr<admob::AdObject>> objects_;

  // Orvel
  InitState orvelInit_ = InitState::NotStarted;
  std::string gameId_;
  bool testMode_ = false;
  orvel::Listener* listener_ = nullptr;
  Placement placements_[3];
  bool bannerVisible_ = false, bannerTop_ = false;

  Cover cover_;
  bool openPending_ = false;
  uint64_t coverGeneration_ = 0;

  std::map<std::string, int64_t> requests_;
  std::map<std::string, int64_t> shown_;
};

}  // namespace mp
