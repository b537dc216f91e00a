// The ad network simulation: its options checked one by one, and the networks' own rules (when a
// notification arrives, who sends it, what hold, duplicate and a second thread change) on bare SDK
// objects without the game.
#include "common/quiet_engine.h"
#include "platform/ad_networks.h"
#include "platform/ad_simulation.h"
#include "platform/admob.h"
#include "platform/orvel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mp {
namespace {

TEST(AdSimulation, SetsEachOptionFromItsTextAndRefusesBadOnes) {
  AdSimulation::reset();
  struct Case {
    const char* network;
    const char* option;
    const char* value;
    const char* error;
  };
  const Case cases[] = {
      {"admob", "init", "fail", ""},
      {"orvel", "init", "maybe", "init takes ok, fail or never"},
      {"admob", "init-delay", "2.5", ""},
      {"admob", "init-delay", "-1", "init-delay takes a number of seconds, 0 or more"},
      {"orvel", "init-delay", "nan", "init-delay takes a number of seconds, 0 or more"},
      {"admob", "medium-load", "error", ""},
      {"orvel", "medium-load", "error", "orvel has no ads of kind medium (interstitial, rewarded or small)"},
      {"orvel", "small-delay", "0", ""},
      {"orvel", "rewarded-id", "rv2", ""},
      {"admob", "rewarded-id", "rv2", "K-id is an orvel option"},
      {"orvel", "interstitial-ready", "false", ""},
      {"orvel", "interstitial-ready", "yes", "interstitial-ready takes auto, true or false"},
      {"admob", "rewarded-show", "error", ""},
      {"admob", "small-show", "error", "K-show is for the kinds interstitial and rewarded"},
      {"orvel", "rewarded-watch", "3", ""},
      {"admob", "viewer", "stay", ""},
      {"admob", "viewer", "leave", "viewer takes complete, skip, click, stay or player"},
      {"admob", "reward-order", "after", ""},
      {"orvel", "reward-order", "after", "reward-order is an admob option"},
      {"orvel", "result", "7", ""},
      {"orvel", "result", "1.5", "result takes auto or a whole number"},
      {"admob", "result", "1", "result is an orvel option"},
      {"orvel", "duplicate", "end", ""},
      {"admob", "hold", "true", ""},
      {"admob", "thread", "worker", ""},
      {"admob", "thread", "other", "thread takes main or worker"},
      {"orvel", "message", "Out of ads", ""},
      {"unity", "init", "ok", "unknown ad network 'unity' (admob or orvel)"},
  };
  for (const Case& c : cases) EXPECT_EQ(AdSimulation::set(c.network, c.option, c.value), c.error) << c.option << " " << c.value;
  // Searched for by its beginning, so the rest of the option list can grow without touching this
  // test.
  EXPECT_NE(AdSimulation::set("admob", "fill", "1").find("unknown ad option 'fill' (init, init-delay, K-load"), std::string::npos);
  const AdNetworkOptions& admob = AdSimulation::admob();
  const AdNetworkOptions& orvel = AdSimulation::orvel();
  EXPECT_EQ(admob.init, AdInitMode::Fail);
  EXPECT_EQ(orvel.init, AdInitMode::Ok);  // a refused value leaves the option as it was
  EXPECT_DOUBLE_EQ(admob.initDelay, 2.5);
  // The kinds are indexed: 0 is interstitial, 1 rewarded and 3 medium.
  EXPECT_EQ(admob.kinds[3].load, AdLoadMode::Error);
  EXPECT_EQ(orvel.kinds[1].id, "rv2");
  EXPECT_EQ(orvel.kinds[0].id, "video");
  EXPECT_EQ(orvel.kinds[0].ready, AdReadyMode::False);
  EXPECT_DOUBLE_EQ(orvel.kinds[1].watch, 3);
  // No case sets this one, so it shows the 5-second default; the 3 given to orvel's rewarded kind
  // has not reached admob.
  EXPECT_DOUBLE_EQ(admob.kinds[0].watch, 5);
  EXPECT_EQ(admob.viewer, AdViewer::Stay);
  EXPECT_EQ(orvel.result, 7);
  // A set message replaces the text the caller passes in; admob has no message here, so its
  // caller's text comes back unchanged.
  EXPECT_EQ(orvel.failure("No fill"), "Out of ads");
  EXPECT_EQ(admob.failure("No fill"), "No fill");
  EXPECT_EQ(AdSimulation::network("unity"), nullptr);
  for (const std::string& line : AdSimulation::optionHelp()) EXPECT_NE(line.find("default "), std::string::npos) << line;
  AdSimulation::reset();
}

TEST(AdSimulation, ANewRunStartsFromTheDefaultsAndARestartKeepsTheOptions) {
  test::QuietLog quiet;
  AdSimulation::set("admob", "init", "never");
  {
    EngineSettings settings;
    settings.keepAdOptions = true;
    Engine engine(settings, nullptr);
    EXPECT_EQ(AdSimulation::admob().init, AdInitMode::Never);
  }
  {
    EngineSettings settings;
    Engine engine(settings, nullptr);
    EXPECT_EQ(AdSimulation::admob().init, AdInitMode::Ok);
  }
}

// A run with bare SDK objects: every notification is written down with the frame it arrived in.
class Networks : public test::EngineTest, public orvel::Listener {
 protected:
  void SetUp() override { AdSimulation::reset(); }
  void TearDown() override {
    engine.reset();
    AdSimulation::reset();
  }
  void note(const std::string& what) { got_.push_back(std::to_string(engine->frameCount()) + " " + what); }
  admob::AdHandler noting(const std::string& what) {
    return [this, what](admob::AdObject* sender, const admob::AdEventArgs& a) {
      note(what + " #" + std::to_string(sender->serial() - base_) + (a.message.empty() ? "" : " " + a.message));
    };
  }
  std::shared_ptr<admob::InterstitialAd> interstitial() {
    auto ad = admob::InterstitialAd::create("unit-i");
    if (!counted_) base_ = ad->serial() - 1, counted_ = true;
    ad->OnAdLoaded.subscribe(noting("loaded"));
    ad->OnAdFailedToLoad.subscribe(noting("failed"));
    ad->OnAdOpening.subscribe(noting("opening"));
    ad->OnAdClosed.subscribe(noting("closed"));
    ad->OnAdLeavingApplication.subscribe(noting("leaving"));
    return ad;
  }
  void initAdmob() {
    admob::MobileAds::Initialize([this](const admob::InitializationStatus& s) { note(s.initialised ? "init ok" : "init failed"); });
  }
  /// An interstitial asked to load once the network is asked to start.
  std::shared_ptr<admob::InterstitialAd> loadingInterstitial() {
    initAdmob();
    auto ad = interstitial();
    ad->LoadAd({});
    return ad;
  }
  void OnOrvelReady(const std::string& p) override { note("ready " + p); }
  void OnOrvelError(const std::string& m) override { note("error " + m); }
  void OnOrvelStart(const std::string& p) override { note("started " + p); }
  void OnOrvelFinish(const std::string& p, orvel::ShowResult r) override {
    note("finished " + p + " " + std::to_string(static_cast<int>(r)));
  }

  std::vector<std::string> got_;
  uint64_t base_ = 0;
  // Whether base_ has been taken for this run; clearing it makes the next ad #1 again.
  bool counted_ = false;
};

// Each step follows from the one before: initialisation in frame 30, the load in 31, opening in
// 32, and closing 300 frames later in 332. State read through IsLoaded changes inside the Show
// call, while fullscreen() changes with the opening notification a frame later.
TEST_F(Networks, AdmobDeliversAtStepFiveInDueOrderAndTheSenderIsTheObject) {
  start();
  AdSimulation::set("admob", "init-delay", "0.5");
  AdSimulation::set("admob", "interstitial-delay", "0");
  auto ad = interstitial();
  ad->LoadAd({});  // asked before the outcome: waits for it, then takes its own delay
  initAdmob();
  frames(29);
  EXPECT_TRUE(got_.empty());
  frames(1);  // 0.5 s
  EXPECT_EQ(got_, (std::vector<std::string>{"30 init ok"}));
  EXPECT_FALSE(ad->IsLoaded());
  frames(1);  // a 0-second load arrives in the next frame
  EXPECT_EQ(got_.back(), "31 loaded #1");
  EXPECT_TRUE(ad->IsLoaded());
  ad->Show();
  EXPECT_FALSE(ad->IsLoaded());  // shown once: from the call, no longer loaded
  EXPECT_EQ(AdNetworks::current().fullscreen(), "none");
  frames(1);
  EXPECT_EQ(got_.back(), "32 opening #1");
  EXPECT_EQ(AdNetworks::current().fullscreen(), "admob interstitial");
  ad->Show();  // nothing: it was shown
  frames(300);
  EXPECT_EQ(got_.back(), "332 closed #1");  // 5 s of watching
  EXPECT_EQ(AdNetworks::current().fullscreen(), "none");
  // Still 1 after two Show calls, so the refused second one is not counted. The first argument
  // picks the network: true for admob, false for orvel.
  EXPECT_EQ(AdNetworks::current().shown(true, AdSimKind::Interstitial), 1);
  EXPECT_EQ(AdNetworks::current().requests(true, "interstitial"), 1);
  EXPECT_EQ(AdNetworks::current().requests(true, "init"), 1);
}

TEST_F(Networks, AFailedInitialisationStillCallsBackAndEveryLoadFails) {
  start();
  AdSimulation::set("admob", "init", "fail");
  AdSimulation::set("admob", "message", "down");
  auto ad = loadingInterstitial();
  frames(60);
  EXPECT_EQ(got_, (std::vector<std::string>{"60 init failed"}));
  frames(60);
  EXPECT_EQ(got_.back(), "120 failed #1 down");
  Value v;
  EXPECT_EQ(AdNetworks::current().fact(true, "initialised", v), "");
  EXPECT_FALSE(v.asBool());
}

TEST_F(Networks, ADestroyedObjectRaisesNothingMoreAndADroppedOneGoesOn) {
  start();
  AdSimulation::set("admob", "init-delay", "0");
  initAdmob();
  frames(1);
  auto kept = interstitial();
  auto dropped = interstitial();
  kept->LoadAd({});
  dropped->LoadAd({});
  kept->Destroy();
  // Gives up the test's reference without calling Destroy. The network still has the ad, so its
  // load arrives as #2 while the destroyed #1 stays silent.
  dropped.reset();
  frames(60);
  EXPECT_EQ(got_.back(), "61 loaded #2");
  Value live;
  AdNetworks::current().fact(true, "interstitial-live", live);
  EXPECT_EQ(live.asInt(), 1);  // the dropped one, not the destroyed one
}

TEST_F(Networks, HoldKeepsNotificationsBackAndDuplicateRaisesThemTwice) {
  start();
  AdSimulation::set("admob", "init-delay", "0");
  AdSimulation::set("admob", "hold", "true");
  AdSimulation::set("admob", "duplicate", "load");
  auto ad = loadingInterstitial();
  frames(120);
  EXPECT_TRUE(got_.empty());
  EXPECT_TRUE(ad->IsLoaded());  // held: the network holds it, the game has not been told
  AdSimulation::set("admob", "hold", "false");
  frames(1);
  EXPECT_EQ(got_, (std::vector<std::string>{"121 init ok", "121 loaded #1", "121 loaded #1"}));
}

TEST_F(Networks, OrvelLoadsItsPlacementsAfterInitialisingAndReportsAShow) {
  start();
  AdSimulation::set("orvel", "init-delay", "0");
  AdSimulation::set("orvel", "small-load", "error");
  orvel::Orvel::AddListener(this);
  orvel::Orvel::Initialize("1234567", true);
  // Initialize only starts the process; even with a delay of 0 the outcome waits for the next
  // frame.
  EXPECT_FALSE(orvel::Orvel::IsInitialized());
  frames(1);
  EXPECT_TRUE(orvel::Orvel::IsInitialized());
  frames(60);
  // The placements load without being asked, and their results come in one frame. The small one
  // was set to fail, which gives the error with its default text.
  EXPECT_EQ(got_, (std::vector<std::string>{"60 ready video", "60 ready rewardedVideo", "60 error No fill"}));
  // An unknown placement is reported as an error in the next frame, not from the call. It was
  // asked for first, so it comes just before the started line in frame 62.
  orvel::Orvel::Show("nothing");
  orvel::Orvel::Show("rewardedVideo");
  EXPECT_FALSE(orvel::Orvel::IsReady("rewardedVideo"));
  frames(1);
  EXPECT_EQ(got_.back(), "62 started rewardedVideo");
  EXPECT_EQ(got_[got_.size() - 2], "62 error Show failed");
  frames(600);
  // Frame 62 plus 600 frames, 10 seconds of watching.
  EXPECT_EQ(got_.back(), "662 finished rewardedVideo 2");
  frames(60);
  EXPECT_EQ(got_.back(), "722 ready rewardedVideo");  // loads again by itself after the show
  Value v;
  AdNetworks::current().fact(false, "game-id", v);
  EXPECT_EQ(v.asText(), "1234567");
  orvel::Orvel::RemoveListener(this);
}

TEST_F(Networks, AStayingViewerEndsTheAdWhenTheChoiceChanges) {
  start();
  AdSimulation::set("orvel", "init-delay", "0");
  // Forces the placement ready, so Show works in frame 1 without waiting for the 1-second load.
  AdSimulation::set("orvel", "interstitial-ready", "true");
  AdSimulation::set("orvel", "viewer", "stay");
  orvel::Orvel::AddListener(this);
  orvel::Orvel::Initialize("1", false);
  frames(1);
  orvel::Orvel::Show();
  // Well past the point where a watching viewer would have finished, so the ad is still open only
  // because the viewer stays.
  frames(400);
  EXPECT_EQ(AdNetworks::current().fullscreen(), "orvel interstitial");
  AdSimulation::set("orvel", "viewer", "skip");  // skip-after passed long ago: ends at once
  frames(1);
  EXPECT_EQ(got_.back(), "402 finished video 1");
  EXPECT_EQ(AdNetworks::current().fullscreen(), "none");
  orvel::Orvel::RemoveListener(this);
}

// The same scripted run under both threads gives the same notifications in the same frames.
TEST_F(Networks, AWorkerThreadChangesNothingTheGameReceives) {
  std::vector<std::string> runs[2];
  for (int worker = 0; worker < 2; ++worker) {
    start();
    AdSimulation::set("admob", "thread", worker ? "worker" : "main");
    AdSimulation::set("orvel", "thread", worker ? "worker" : "main");
    AdSimulation::set("admob", "init-delay", "0.2");
    AdSimulation::set("orvel", "init-delay", "0.2");
    got_.clear();
    counted_ = false;
    orvel::Orvel::AddListener(this);
    orvel::Orvel::Initialize("1", false);
    auto ad = loadingInterstitial();
    for (int f = 0; f < 900; ++f) {
      if (ad->IsLoaded()) ad->Show();
      if (orvel::Orvel::IsReady("rewardedVideo") && AdNetworks::current().fullscreen() == "none") orvel::Orvel::Show("rewardedVideo");
      engine->frame();
    }
    orvel::Orvel::RemoveListener(this);
    runs[worker] = got_;
    engine.reset();
  }
  EXPECT_GT(runs[0].size(), 5u);
  EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
}  // namespace mp
