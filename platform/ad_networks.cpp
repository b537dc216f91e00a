/*
 * Simulates the two ad networks against the engine's clock. Requests turn into Pending entries
 * holding a due time, a state change, a call to the game and a trace line. The delivery step
 * collects the entries that are due, applies their state changes and then makes the calls, so a
 * callback sees state that is already up to date. A network can have its due entries collected by
 * a second thread, which frameBegin must start before deliveryStep waits for it; callbacks still
 * run in deliveryStep. One cover holds the full-screen ad for both networks, and opening it
 * schedules its end.
 */
#include "platform/ad_networks.h"

#include "platform/log.h"

#include <algorithm>

namespace mp {
namespace {

// Due times are compared with the same slack as the engine's waits.
constexpr double kSlack = 1e-7;

// These words build the request counter keys as well as the trace lines, so a changed word also
// changes what requests() has to be asked for.
const char* admobKindName(admob::AdKind k) {
  switch (k) {
    case admob::AdKind::Interstitial: return "interstitial";
    case admob::AdKind::Rewarded: return "rewarded";
    case admob::AdKind::SmallBanner: return "small";
    case admob::AdKind::MediumBanner: return "medium";
  }
  return "?";
}

// Converts by number, so both enumerations must keep the kinds in the same order; the option
// tables are indexed with these numbers too.
AdSimKind simKind(admob::AdKind k) { return static_cast<AdSimKind>(static_cast<int>(k)); }

const char* positionName(AdPosition p) {
  switch (p) {
    case AdPosition::Top: return "top";
    case AdPosition::Bottom: return "bottom";
    case AdPosition::TopLeft: return "top-left";
    case AdPosition::TopRight: return "top-right";
    case AdPosition::BottomLeft: return "bottom-left";
    case AdPosition::BottomRight: return "bottom-right";
    case AdPosition::Center: return "centre";
  }
  return "top";
}

// A number outside 0 to 2 is printed as it is, so a configured result of 7 reads "7".
std::string resultText(int r) {
  if (r == 0) return "failed";
  if (r == 1) return "skipped";
  if (r == 2) return "finished";
  return std::to_string(r);
}

// Reads the configured id at each call. The entries call it on delivery, so an id changed after
// scheduling reaches the listener in its new form.
std::string orvelId(int kind) { return AdSimulation::orvel().kinds[kind].id; }

bool inGroup(AdNotifyGroup option, AdNotifyGroup group) {
  return option != AdNotifyGroup::None && (option == AdNotifyGroup::All || option == group);
}

}  // namespace

AdNetworks& AdNetworks::current() { return Engine::current().service<AdNetworks>(); }
AdNetworks* AdNetworks::find() { return Engine::exists() ? Engine::current().findService<AdNetworks>() : nullptr; }

AdNetworks::AdNetworks() = default;

// The stop flag is set under the mutex so the worker cannot miss it between testing its condition
// and going to sleep. Joining here keeps the thread from outliving the queues it uses.
AdNetworks::~AdNetworks() {
  if (worker_.joinable()) {
    {
      std::lock_guard lock(workMutex_);
      stop_ = true;
    }
    workCv_.notify_all();
    worker_.join();
  }
}

double AdNetworks::now() const { return Engine::current().unscaledTime(); }

// Sender, apply, notify and trace are left for the caller to fill in; frame and sequence number
// are stamped by schedule().
AdNetworks::Pending AdNetworks::pending(bool admob, double due, AdNotifyGroup group) {
  Pending p;
  p.admob = admob;
  p.due = due;
  p.group = group;
  return p;
}

// The listener is looked up on delivery, not here; deliver() drops Orvel entries while there is
// none, so the call needs no null test of its own.
void AdNetworks::tellOrvelError(Pending& p, std::string msg) {
  p.notify = [this, msg] { listener_->OnOrvelError(msg); };
  p.trace = [msg] { return "error " + msg; };
}

// The configured result is read on delivery and overrides the natural one: with natural 2 and a
// configured 0, both the listener and the trace get "failed".
void AdNetworks::tellOrvelFinish(Pending& p, int kind, int natural) {
  p.notify = [this, kind, natural] {
    auto& r = AdSimulation::orvel().result;
    listener_->OnOrvelFinish(orvelId(kind), static_cast<orvel::ShowResult>(r ? *r : natural));
  };
  p.trace = [kind, natural] {
    auto& r = AdSimulation::orvel().result;
    return "finished " + orvelId(kind) + " " + resultText(r ? *r : natural);
  };
}

void AdNetworks::schedule(Pending p) {
  // takeDue accepts only entries from earlier frames, so an entry with no delay raised in frame 10
  // arrives in frame 11 at the earliest. A request therefore never calls back from inside itself.
  p.frame = Engine::current().frameCount();
  std::lock_guard lock(scheduleMutex_);
  // Numbered under the lock; the number decides the order of entries with equal due times.
  p.seq = ++seq_;
  schedule_.push_back(std::move(p));
}

// Takes what is due by `t` and was raised before this frame, for the networks in the mask.
std::vector<AdNetworks::Pending> AdNetworks::takeDue(double t, int64_t frame, int networks) {
  // Entries are moved out before any of them runs, so their apply and notify steps can schedule
  // new ones without meeting this lock or changing a list being walked.
  std::vector<Pending> out;
  std::lock_guard lock(scheduleMutex_);
  // In the mask, bit 1 stands for Admob and bit 2 for Orvel; 3 takes both.
  auto mine = [&](const Pending& p) {
    return (networks & (p.admob ? 1 : 2)) && p.frame < frame && p.due <= t + kSlack;
  };
  // Entries that must wait move to the front in their old order, leaving the due ones as a tail
  // that is cut off in one piece.
  auto split = std::stable_partition(schedule_.begin(), schedule_.end(), [&](const Pending& p) { return !mine(p); });
  for (auto it = split; it != schedule_.end(); ++it) out.push_back(std::move(*it));
  schedule_.erase(split, schedule_.end());
  std::sort(out.begin(), out.end(), [](const Pending& a, const Pending& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  return out;
}

void AdNetworks::frameBegin() {
  bool admobWorker = AdSimulation::admob().worker, orvelWorker = AdSimulation::orvel().worker;
  // With no worker wanted, batchPending_ stays false and deliveryStep collects everything itself.
  if (!admobWorker && !orvelWorker) return;
  if (!worker_.joinable()) worker_ = std::thread([this] { workerLoop(); });
  {
    // The worker gets copies of time, frame and mask taken under the lock, so it judges the whole
    // batch by one moment and need not ask the engine.
    std::lock_guard lock(workMutex_);
    workNow_ = now();
    workFrame_ = Engine::current().frameCount();
    workNetworks_ = (admobWorker ? 1 : 0) | (orvelWorker ? 2 : 0);
    workAsked_ = true;
    workDone_ = false;
  }
  batchPending_ = true;
  workCv_.notify_all();
}

// The second thread: raises what falls due in this frame while the main thread runs steps 2 to 4,
// and posts it to the queue that the main thread drains at step 5.
void AdNetworks::workerLoop() {
  std::unique_lock lock(workMutex_);
  for (;;) {
    // The condition covers spurious wake-ups and a request made before this wait began.
    workCv_.wait(lock, [this] { return stop_ || workAsked_; });
    if (stop_) return;
    workAsked_ = false;
    double t = workNow_;
    int64_t frame = workFrame_;
    int nets = workNetworks_;
    // Released while collecting, so the worker does not hold both mutexes at once and the main
    // thread is not blocked by the whole batch.
    lock.unlock();
    for (Pending& p : takeDue(t, frame, nets)) raised_.post(std::move(p));
    lock.lock();
    // Set only after the last post, so when deliveryStep sees it the raised queue holds the
    // complete batch.
    workDone_ = true;
    workCv_.notify_all();
  }
}

// Works in fixed stages: wait for the worker, merge and order the entries, apply state changes,
// sort out what is held back, then call the game.
void AdNetworks::deliveryStep() {
  int mainNetworks = 3;
  if (batchPending_) {
    std::unique_lock lock(workMutex_);
    workCv_.wait(lock, [this] { return workDone_; });
    // The main thread takes only what the worker did not: if the worker served Orvel, 3 & ~2
    // leaves 1, which is Admob.
    mainNetworks = 3 & ~workNetworks_;
    batchPending_ = false;
  }
  std::vector<Pending> due = takeDue(now(), Engine::current().frameCount(), mainNetworks);
  for (Pending& p : raised_.drain()) due.push_back(std::move(p));
  // Sorting the merged batches again makes the order depend on due time and sequence number, not
  // on which thread collected an entry.
  std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  // A destroyed object raises nothing more; what it raised before still arrives.
  for (Pending& p : due) p.raised = !(p.sender && p.sender->destroyed_);
  // What the networks hold changes first, then the game is told.
  for (Pending& p : due)
    if (p.apply) p.apply();
  // Entries released from a hold go ahead of this frame's, Admob's before Orvel's, whatever their
  // due times.
  std::vector<Pending> tell;
  for (int n = 0; n < 2; ++n) {
    bool hold = (n == 0 ? AdSimulation::admob() : AdSimulation::orvel()).hold;
    if (!hold)
      for (Pending& p : held_[n]) tell.push_back(std::move(p));
    if (!hold) held_[n].clear();
  }
  for (Pending& p : due) {
    // Only the telling is dropped for a destroyed sender. Its apply step has already run, so
    // closing an ad still lifts the cover after its object was destroyed.
    if (!p.raised || !p.notify) continue;
    int n = p.admob ? 0 : 1;
    // A hold delays the call to the game, not the state change: an ad may already be loaded while
    // its loaded report is still waiting.
    if ((n == 0 ? AdSimulation::admob() : AdSimulation::orvel()).hold)
      held_[n].push_back(std::move(p));
    else
      tell.push_back(std::move(p));
  }
  for (Pending& p : tell) {
    deliver(p);
    // A duplicated entry is traced and told twice in a row, but its state change was applied once.
    if (inGroup((p.admob ? AdSimulation::admob() : AdSimulation::orvel()).duplicate, p.group)) deliver(p);
  }
}

void AdNetworks::deliver(Pending& p) {
  if (!p.admob && !listener_) return;  // Orvel drops what no listener hears
  // Recorded before the call, so the trace line precedes whatever the callback records.
  if (p.trace && Engine::exists()) Engine::current().records().addSdk(std::string(p.admob ? "admob " : "orvel ") + p.trace());
  p.notify();
}

// --- Admob -----------------------------------------------------------------------------------------

void AdNetworks::admobInitialize(std::function<void(const admob::InitializationStatus&)> onComplete) {
  ++requests_["admob init"];
  const AdNetworkOptions& o = AdSimulation::admob();
  // A repeated call keeps an outcome already reached until the new one is applied, so loads made
  // in between are not put back in the queue.
  if (admobInit_ != InitState::Ok && admobInit_ != InitState::Failed) admobInit_ = InitState::Pending;
  // The state stays as set above and the completion callback is not called; loads made while it is
  // Pending keep waiting.
  if (o.init == AdInitMode::Never) return;
  bool ok = o.init == AdInitMode::Ok;
  double due = now() + o.initDelay;
  Pending p = pending(true, due, AdNotifyGroup::Init);
  // The state is set first because scheduleAdmobLoad reads it: after a failure each waiting load
  // fails, even one configured never to end. Delays count from the due time, so initialisation due
  // at 2.0 and a delay of 0.5 give 2.5, even if the frame came a little later.
  p.apply = [this, ok, due] {
    admobInit_ = ok ? InitState::Ok : InitState::Failed;
    auto waiting = std::move(waitingLoads_);
    waitingLoads_.clear();
    for (const LoadTicket& t : waiting) scheduleAdmobLoad(t, due);
  };
  p.notify = [cb = std::move(onComplete), ok] {
    if (cb) cb(admob::InitializationStatus{ok});
  };
  p.trace = [] { return std::string("init"); };
  schedule(std::move(p));
}

void AdNetworks::admobCreated(const std::shared_ptr<admob::AdObject>& object) {
  // Destroyed objects leave the list only when another is created. New ones go to the back, which
  // newest() relies on.
  std::erase_if(objects_, [](const auto& o) { return o->destroyed_; });
  objects_.push_back(object);
}

void AdNetworks::admobLoad(admob::AdObject& object) {
  if (object.destroyed_) return;
  ++requests_[std::string("admob ") + admobKindName(object.kind())];
  const AdNetworkOptions& o = AdSimulation::admob();
  const AdKindOptions& k = o.kinds[static_cast<int>(object.kind())];
  std::shared_ptr<admob::AdObject> self;
  // Finds the shared owner of the object, since the ticket must keep it alive until the load ends.
  // An object that was not registered through admobCreated gets no load, though its request is
  // counted.
  for (auto& s : objects_)
    if (s.get() == &object) self = s;
  if (!self) return;
  // Mode, delay and message are fixed at the request; later option changes do not reach this load.
  LoadTicket t{self, k.load, k.delay, o.failure("No fill")};
  // A failed initialisation counts as settled too, so the load is scheduled and reports its
  // failure after its delay instead of waiting.
  if (admobInit_ == InitState::Ok || admobInit_ == InitState::Failed)
    scheduleAdmobLoad(t, now());
  else
    waitingLoads_.push_back(std::move(t));
}

void AdNetworks::scheduleAdmobLoad(const LoadTicket& t, double start) {
  bool fails = admobInit_ == InitState::Failed || t.mode == AdLoadMode::Error;
  if (!fails && t.mode == AdLoadMode::Never) return;
  Pending p = pending(true, start + t.delay, AdNotifyGroup::Load);
  // The entry shares ownership of its sender, which keeps the raw pointer in the callbacks below
  // valid until they have run.
  p.sender = t.object;
  admob::AdObject* o = t.object.get();
  std::string kind = admobKindName(o->kind());
  if (fails) {
    p.notify = [o, msg = t.message] { o->OnAdFailedToLoad.raise(o, {msg}); };
    p.trace = [kind, msg = t.message] { return "failed-to-load " + kind + " " + msg; };
  } else {
    // A finished load clears the consumed mark, so an object that was already shown can be shown
    // again.
    p.apply = [o] {
      o->loaded_ = true;
      o->consumed_ = false;
    };
    p.notify = [o] { o->OnAdLoaded.raise(o, {}); };
    p.trace = [kind] { return "loaded " + kind; };
  }
  schedule(std::move(p));
}

bool AdNetworks::admobLoaded(const admob::AdObject& object) const {
  if (object.destroyed_ || !object.loaded_) return false;
  // Showing uses up a full-screen ad, but a banner stays loaded.
  bool fullScreen = object.kind() == admob::AdKind::Interstitial || object.kind() == admob::AdKind::Rewarded;
  return !fullScreen || !object.consumed_;
}

void AdNetworks::admobShow(admob::AdObject& object) {
  // A refused show returns silently, with neither callback nor trace, unlike orvelShow, which
  // reports an error.
  if (!admobLoaded(object) || coverBusy()) return;
  // Marked before the failure branch, so a show that fails also uses up the ad and another load is
  // needed.
  object.consumed_ = true;
  std::shared_ptr<admob::AdObject> self;
  for (auto& s : objects_)
    if (s.get() == &object) self = s;
  const AdNetworkOptions& o = AdSimulation::admob();
  AdSimKind kind = simKind(object.kind());
  Pending p = pending(true, now(), AdNotifyGroup::Open);
  p.sender = self;
  if (o.kinds[static_cast<int>(kind)].showError) {
    if (kind != AdSimKind::Rewarded) return;  // a failed interstitial show raises nothing
    auto* rewarded = static_cast<admob::RewardedAd*>(&object);
    std::string msg = o.failure("Show failed");
    // A failed show ends the attempt, so it is duplicated with the End group and not with the Open
    // group set above.
    p.group = AdNotifyGroup::End;
    p.notify = [rewarded, msg] { rewarded->OnAdFailedToShow.raise(rewarded, {msg}); };
    p.trace = [msg] { return "failed-to-show rewarded " + msg; };
    schedule(std::move(p));
    return;
  }
  // The cover becomes active only when the entry is applied in a later frame; this flag marks the
  // time between.
  openPending_ = true;
  p.apply = [this, kind, self] { open(true, kind, self); };
  auto* ad = static_cast<admob::FullScreenAd*>(&object);  // only the full-screen kinds are shown
  p.notify = [ad] { ad->OnAdOpening.raise(ad, {}); };
  p.trace = [kind] { return std::string("opening ") + adSimKindName(kind); };
  schedule(std::move(p));
}

// Only marks the object: entries already scheduled still apply their state changes, and queries
// skip it from now on.
void AdNetworks::admobDestroy(admob::AdObject& object) { object.destroyed_ = true; }

void AdNetworks::admobBannerVisible(admob::AdObject& view, bool visible) { view.visible_ = visible; }

// Searches from the back for the latest created; a destroyed object is still found until
// admobCreated removes it.
std::shared_ptr<admob::AdObject> AdNetworks::newest(AdSimKind kind) const {
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
    if (simKind((*it)->kind()) == kind) return *it;
  return nullptr;
}

// --- Orvel -----------------------------------------------------------------------------------------

void AdNetworks::orvelInitialize(const std::string& gameId, bool testMode) {
  ++requests_["orvel init"];
  gameId_ = gameId;
  testMode_ = testMode;
  const AdNetworkOptions& o = AdSimulation::orvel();
  // Unlike Admob, a new attempt after a failure goes back to Pending; only success is kept.
  if (orvelInit_ != InitState::Ok) orvelInit_ = InitState::Pending;
  if (o.init == AdInitMode::Never) return;
  double due = now() + o.initDelay;
  Pending p = pending(false, due, AdNotifyGroup::Init);
  if (o.init == AdInitMode::Ok) {
    p.apply = [this, due] {
      orvelInit_ = InitState::Ok;
      // Only idle placements start loading, so a repeated initialisation does not start a second
      // load beside a running one.
      for (int k = 0; k < 3; ++k)
        if (!placements_[k].ready && !placements_[k].loading && !placements_[k].onScreen) orvelLoad(k, due);
    };
  } else {
    p.apply = [this] { orvelInit_ = InitState::Failed; };
    tellOrvelError(p, o.failure("Init failed"));
  }
  schedule(std::move(p));
}

void AdNetworks::orvelLoad(int kind, double start) {
  const AdNetworkOptions& o = AdSimulation::orvel();
  const AdKindOptions& k = o.kinds[kind];
  Placement& pl = placements_[kind];
  if (k.load == AdLoadMode::Never) return;  // a load that never ends leaves the placement idle
  // Set when the load is scheduled, so that orvelInitialize and optionChanged leave the placement
  // alone until the entry is applied.
  pl.loading = true;
  Pending p = pending(false, start + k.delay, AdNotifyGroup::Load);
  if (k.load == AdLoadMode::Fill) {
    // Ready is set in the apply step, before the listener hears of it, so a listener that shows
    // the ad from its ready callback finds it available.
    p.apply = [this, kind] {
      placements_[kind].loading = false;
      placements_[kind].ready = true;
    };
    p.notify = [this, kind] { listener_->OnOrvelReady(orvelId(kind)); };
    p.trace = [kind] { return "ready " + orvelId(kind); };
  } else {
    // A failed load leaves the placement idle and schedules no retry.
    p.apply = [this, kind] { placements_[kind].loading = false; };
    tellOrvelError(p, o.failure("No fill"));
  }
  schedule(std::move(p));
}

// Gives the first kind whose configured id matches, or -1 for an unknown placement; with equal ids
// the lower kind wins.
int AdNetworks::orvelKind(const std::string& placement) const {
  for (int k = 0; k < 3; ++k)
    if (AdSimulation::orvel().kinds[k].id == placement) return k;
  return -1;
}

bool AdNetworks::orvelReady(const std::string& placement) const {
  int k = orvelKind(placement);
  if (k < 0) return false;
  // A configured True or False overrides the real load state; only Auto looks at the placement.
  switch (AdSimulation::orvel().kinds[k].ready) {
    case AdReadyMode::True: return true;
    case AdReadyMode::False: return false;
    case AdReadyMode::Auto: break;
  }
  return placements_[k].ready;
}

void AdNetworks::orvelShow(const std::string& placement) {
  const AdNetworkOptions& o = AdSimulation::orvel();
  int k = orvelKind(placement);
  auto error = [this](std::string msg) {
    Pending p = pending(false, now(), AdNotifyGroup::End);
    tellOrvelError(p, std::move(msg));
    schedule(std::move(p));
  };
  // Kind 2 is the banner, which has its own show call and is refused here like an unknown or
  // unready placement.
  if (k < 0 || k == 2 || !orvelReady(placement) || coverBusy()) {
    error(o.failure("Show failed"));
    return;
  }
  // Used up before the failure test, so a failed show costs the ad as well.
  placements_[k].ready = false;
  if (o.kinds[k].showError) {
    error(o.failure("Show failed"));
    // A failed show gives two reports, the error and then a finish whose natural result is 0. The
    // placement starts loading again when the finish is applied.
    Pending p = pending(false, now(), AdNotifyGroup::End);
    p.apply = [this, k] {
      if (orvelInit_ == InitState::Ok) orvelLoad(k, now());
    };
    tellOrvelFinish(p, k, 0);
    schedule(std::move(p));
    return;
  }
  openPending_ = true;
  Pending p = pending(false, now(), AdNotifyGroup::Open);
  AdSimKind kind = static_cast<AdSimKind>(k);
  p.apply = [this, kind] { open(false, kind, nullptr); };
  p.notify = [this, k] { listener_->OnOrvelStart(orvelId(k)); };
  p.trace = [k] { return "started " + orvelId(k); };
  schedule(std::move(p));
}

void AdNetworks::orvelBannerShow(const std::string& placement) {
  // Repeated calls do nothing while the banner is visible. It counts as visible from the first
  // call, loaded or not; visibleBanners reports the load state separately.
  if (bannerVisible_) return;
  bannerVisible_ = true;
  Pending p = pending(false, now(), AdNotifyGroup::Open);
  p.notify = [this, placement] { listener_->OnOrvelStart(placement); };
  p.trace = [placement] { return "started " + placement; };
  schedule(std::move(p));
}

// --- the full-screen ad --------------------------------------------------------------------------

void AdNetworks::open(bool admob, AdSimKind kind, std::shared_ptr<admob::AdObject> object) {
  openPending_ = false;
  const AdNetworkOptions& o = admob ? AdSimulation::admob() : AdSimulation::orvel();
  // A fresh cover clears what the last ad left behind, above all its endScheduled flag, which
  // would block this ad's end.
  cover_ = Cover{};
  cover_.active = true;
  cover_.admob = admob;
  cover_.kind = kind;
  cover_.object = std::move(object);
  cover_.openedAt = now();
  // The times and the viewer's choice are copied at opening, so later option changes do not touch
  // the ad on screen, except a new viewer passed on by optionChanged.
  cover_.watch = o.kinds[static_cast<int>(kind)].watch;
  cover_.skipAfter = o.skipAfter;
  cover_.viewer = o.viewer;
  cover_.rewardAfter = o.rewardAfterClose;
  cover_.generation = ++coverGeneration_;
  // Keeps initialisation and option changes from loading the placement while its ad is showing.
  if (!admob) placements_[static_cast<int>(kind)].onScreen = true;
  ++shown_[std::string(admob ? "admob " : "orvel ") + adSimKindName(kind)];
  scheduleEnd();
}

// Schedules how the ad on screen ends, from the viewer's choice and the times read at its opening.
void AdNetworks::scheduleEnd() {
  const Cover& c = cover_;
  double watchEnd = c.openedAt + c.watch, skipAt = c.openedAt + c.skipAfter;
  // Skipping counts only if it comes before the end: with a watch of 30 and a skip after 5 the ad
  // can be skipped at 5, but with both at 5 it runs out as completed.
  bool skipFirst = c.skipAfter < c.watch;
  switch (c.viewer) {
    case AdViewer::Complete: endAs(false, watchEnd); break;
    case AdViewer::Skip:
      if (skipFirst)
        endAs(true, skipAt);
      else
        endAs(false, watchEnd);
      break;
    case AdViewer::Click:
      // A click raises leaving-application at the skip time, but the ad still closes after its
      // full watch.
      if (c.admob && c.kind == AdSimKind::Interstitial && skipFirst) {
        auto* i = static_cast<admob::InterstitialAd*>(c.object.get());
        Pending p = pending(true, std::max(now(), skipAt), AdNotifyGroup::End);
        p.sender = c.object;
        p.notify = [i] { i->OnAdLeavingApplication.raise(i, {}); };
        p.trace = [] { return std::string("leaving-application interstitial"); };
        schedule(std::move(p));
      }
      endAs(false, watchEnd);
      break;
    // Nothing is scheduled here: a player ends the ad through playerSkip or playerClose, and a
    // staying viewer's ad remains until the viewer option changes.
    case AdViewer::Stay:
    case AdViewer::Player: break;
  }
}

void AdNetworks::endAs(bool skipped, double at) {
  Cover& c = cover_;
  // From here a new viewer option or a player's press cannot schedule a second end.
  c.endScheduled = true;
  uint64_t gen = c.generation;
  // The end may already lie in the past when the viewer is changed late: an ad opened at 0 with a
  // watch of 30 and switched to Complete at 40 ends at 40.
  double due = std::max(now(), at);
  // The generation check keeps a late end from lifting a cover that belongs to a newer ad.
  auto lift = [this, gen] {
    if (cover_.generation == gen) cover_.active = false;
  };
  if (c.admob) {
    auto* ad = static_cast<admob::FullScreenAd*>(c.object.get());
    Pending closed = pending(true, due, AdNotifyGroup::End);
    closed.sender = c.object;
    closed.apply = lift;
    closed.notify = [ad] { ad->OnAdClosed.raise(ad, {}); };
    std::string kind = adSimKindName(c.kind);
    closed.trace = [kind] { return "closed " + kind; };
    if (c.kind == AdSimKind::Rewarded) {
      auto* r = static_cast<admob::RewardedAd*>(ad);
      Pending reward = pending(true, due, AdNotifyGroup::End);
      reward.sender = c.object;
      reward.notify = [r] { r->OnUserEarnedReward.raise(r, {}); };
      reward.trace = [] { return std::string("user-earned-reward rewarded"); };
      // Reward and close share one due time, so the order of the schedule calls decides which
      // arrives first. A skipped ad closes without a reward.
      if (skipped) {
        schedule(std::move(closed));
      } else if (c.rewardAfter) {
        schedule(std::move(closed));
        schedule(std::move(reward));
      } else {
        schedule(std::move(reward));
        schedule(std::move(closed));
      }
    } else {
      schedule(std::move(closed));
    }
    return;
  }
  int k = static_cast<int>(c.kind);
  int natural = skipped ? 1 : 2;
  Pending fin = pending(false, due, AdNotifyGroup::End);
  // Orvel refills a placement by itself once its ad has ended; an Admob object needs a new load
  // request.
  fin.apply = [this, lift, k] {
    lift();
    placements_[k].onScreen = false;
    if (orvelInit_ == InitState::Ok) orvelLoad(k, now());
  };
  tellOrvelFinish(fin, k, natural);
  schedule(std::move(fin));
}

void AdNetworks::optionChanged(bool admob, int kind, std::string_view option) {
  // A new viewer takes effect only while no end is scheduled, so it can release an ad left open by
  // Stay or Player but not move an end already set.
  if (option == "viewer" && cover_.active && cover_.admob == admob && !cover_.endScheduled) {
    cover_.viewer = (admob ? AdSimulation::admob() : AdSimulation::orvel()).viewer;
    scheduleEnd();
  }
  // Lets an idle placement, such as one whose load mode was Never, start loading as soon as the
  // option changes.
  if (option == "load" && !admob && kind >= 0 && kind < 3 && orvelInit_ == InitState::Ok) {
    Placement& p = placements_[kind];
    if (!p.ready && !p.loading && !p.onScreen) orvelLoad(kind, now());
  }
}

void AdNetworks::playerSkip() {
  if (!cover_.active || cover_.viewer != AdViewer::Player || cover_.endScheduled) return;
  // The slack absorbs rounding in the clock, so a press exactly at the skip time is accepted.
  // Earlier presses are ignored, not remembered.
  if (now() + kSlack < cover_.openedAt + cover_.skipAfter) return;
  endAs(true, now());
}

void AdNetworks::playerClose() {
  if (!cover_.active || cover_.viewer != AdViewer::Player || cover_.endScheduled) return;
  // Closing needs the full watch time, so it counts as completed and can earn the reward.
  if (now() + kSlack < cover_.openedAt + cover_.watch) return;
  endAs(false, now());
}

// --- queries ---------------------------------------------------------------------------------------

std::string AdNetworks::fullscreen() const {
  // An ad that was requested but not yet opened still reads as "none".
  if (!cover_.active) return "none";
  return std::string(cover_.admob ? "admob " : "orvel ") + adSimKindName(cover_.kind);
}

bool AdNetworks::screenAd(ScreenAd& out) const {
  // On false, the caller's record is left untouched.
  if (!cover_.active) return false;
  out.label = fullscreen();
  out.openedAt = cover_.openedAt;
  out.watch = cover_.watch;
  out.skipAfter = cover_.skipAfter;
  // Turns false once an end is scheduled, from when both player calls return without effect.
  out.player = cover_.viewer == AdViewer::Player && !cover_.endScheduled;
  return true;
}

std::string AdNetworks::banner(bool admob, AdSimKind kind) const {
  // Several visible Admob banners of one kind are joined by spaces, as in "top bottom"; Orvel
  // answers only for the small kind.
  std::string out;
  if (admob) {
    for (const auto& o : objects_)
      if (simKind(o->kind()) == kind && o->visible_ && !o->destroyed_)
        out += (out.empty() ? "" : " ") + std::string(positionName(static_cast<admob::BannerView*>(o.get())->position()));
  } else if (kind == AdSimKind::Small && bannerVisible_) {
    out = bannerTop_ ? "top-centre" : "bottom-centre";
  }
  return out.empty() ? "hidden" : out;
}

std::vector<AdNetworks::BannerSlot> AdNetworks::visibleBanners() const {
  // Admob banners come in creation order with Orvel's last; banners that are visible but not
  // loaded are included and flagged.
  std::vector<BannerSlot> out;
  for (const auto& o : objects_)
    if ((o->kind() == admob::AdKind::SmallBanner || o->kind() == admob::AdKind::MediumBanner) && o->visible_ && !o->destroyed_)
      out.push_back({true, simKind(o->kind()), positionName(static_cast<admob::BannerView*>(o.get())->position()), o->loaded_});
  if (bannerVisible_) out.push_back({false, AdSimKind::Small, bannerTop_ ? "top-centre" : "bottom-centre", placements_[2].ready});
  return out;
}

// Returns an empty string when the fact was found and written to out, otherwise the error text,
// leaving out unchanged.
std::string AdNetworks::fact(bool admob, std::string_view fact, Value& out) const {
  if (fact == "initialised") {
    out = Value::boolean(admob ? admobInit_ == InitState::Ok : orvelInit_ == InitState::Ok);
    return {};
  }
  if (fact == "game-id" || fact == "test-mode") {
    if (admob) return std::string(fact) + " is an orvel fact";
    out = fact == "game-id" ? Value::text(gameId_) : Value::boolean(testMode_);
    return {};
  }
  // Orvel has no medium banner, so its placements stop at three kinds; a higher index would run
  // past them.
  int kinds = admob ? 4 : 3;
  for (int k = 0; k < kinds; ++k) {
    std::string prefix = std::string(adSimKindName(static_cast<AdSimKind>(k))) + "-";
    if (fact.substr(0, prefix.size()) != prefix) continue;
    std::string_view what = fact.substr(prefix.size());
    auto kind = static_cast<AdSimKind>(k);
    if (what == "ready") {
      if (admob) {
        auto o = newest(kind);
        out = Value::boolean(o && admobLoaded(*o));
      } else {
        out = Value::boolean(orvelReady(orvelId(k)));
      }
      return {};
    }
    if (!admob && (what == "unit" || what == "live")) return std::string(fact) + " is an admob fact";
    if (what == "unit") {
      auto o = newest(kind);
      out = Value::text(o ? o->adUnitId() : "");
      return {};
    }
    if (what == "live") {
      int64_t n = 0;
      for (const auto& o : objects_)
        if (simKind(o->kind()) == kind && !o->destroyed_) ++n;
      out = Value::integer(n);
      return {};
    }
  }
  return "unknown sdk fact '" + std::string(fact) + "' (initialised, game-id, test-mode, K-ready, K-unit, K-live)";
}

int64_t AdNetworks::requests(bool admob, std::string_view what) const {
  // A request that was never made has no entry and counts as 0; the lookup does not create one.
  auto it = requests_.find(std::string(admob ? "admob " : "orvel ") + std::string(what));
  return it == requests_.end() ? 0 : it->second;
}

int64_t AdNetworks::shown(bool admob, AdSimKind kind) const {
  auto it = shown_.find(std::string(admob ? "admob " : "orvel ") + adSimKindName(kind));
  return it == shown_.end() ? 0 : it->second;
}

}  // namespace mp
