// The ad manager against the simulated networks: the counting rule, every show path with its
// fallback, rewards, banners, and its start. Each test runs the fixture scene that holds the
// manager and reads the "GG >> " lines it wrote.
#include "common/game_run.h"
#include "monetisation/ads_constants.h"
#include "monetisation/ads_manager.h"
#include "monetisation/big_banner.h"
#include "monetisation/preference_manager.h"
#include "platform/ad_networks.h"
#include "platform/ad_simulation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mp {
namespace {

// Runs the ad manager against simulated networks and judges it by the log lines it writes, the ad
// the networks report as open, and the stored reward status. A test sets the simulation first,
// then calls start(), which loads the scene, gives the manager its shares and runs one frame;
// settings made later reach only later requests. lines() returns and clears the captured log, so
// tests call it once to discard start-up output and again after the request under test. The
// simulation settings are shared state outside the engine, which is why TearDown resets them.
class Ads : public test::GameRun {
 protected:
  void SetUp() override {
    GameRun::SetUp();
    startEngine(settings());
  }
  void TearDown() override {
    GameRun::TearDown();
    AdSimulation::reset();
  }
  static EngineSettings settings() {
    EngineSettings s;
    s.contentDir = MP_TEST_DIR "/fixtures/ads";
    return s;
  }
  /// Loads the manager's scene with these shares and runs its start.
  AdsManager& start(int first = 1, AdNetwork firstNet = AdNetwork::Admob, int second = 1,
                    AdNetwork secondNet = AdNetwork::Orvel) {
    EXPECT_TRUE(engine->loadNow("Ads").empty());
    AdsManager* m = engine->findObjectOfType<AdsManager>(true);
    // Set between the load and the first frame, so the manager's start already sees the shares of
    // the test and not those of the scene file.
    m->adsPriorityManager = {first, firstNet, second, secondNet};
    frames(1);
    return *m;
  }
  /// A fresh run, for each case of a table.
  void fresh() {
    TearDown();
    SetUp();
  }
  /// A fresh run whose networks have (or have not) an ad of `kind` ("interstitial" or "rewarded")
  /// ready, started with these shares, past Admob's start and with the lines so far read.
  AdsManager& startReady(const std::string& kind, bool admobLoaded, bool orvelReady, int first, AdNetwork firstNet,
                         int second, AdNetwork secondNet) {
    // Has to come first: the TearDown inside it resets the simulation and would wipe settings made
    // before it.
    fresh();
    AdSimulation::set("admob", "init-delay", "0");
    if (!admobLoaded) AdSimulation::set("admob", kind + "-load", "never");
    // The networks are steered by different keys: Admob is kept without an ad by a load that never
    // ends, Orvel by a plain readiness flag.
    AdSimulation::set("orvel", kind + "-ready", orvelReady ? "true" : "false");
    AdsManager& m = start(first, firstNet, second, secondNet);
    seconds(1.1);
    // The result is dropped on purpose; the call empties the log so that the next one returns just
    // the lines of the request.
    lines();
    return m;
  }
  // Adding 0.5 rounds to the nearest whole frame at 60 a second: 1.1 seconds come to 66 frames,
  // where plain truncation could lose one to floating point.
  void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
  /// The manager's lines since the last call, without the prefix.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const LogLine& l : Log::captured())
      if (l.text.rfind("GG >> ", 0) == 0) out.push_back(l.text.substr(6));
    // Clears the whole capture, not only the prefixed lines, so a test that needs other lines or
    // their levels has to read Log::captured() before calling this.
    Log::clearCapture();
    return out;
  }
  std::string fullscreen() { return AdNetworks::current().fullscreen(); }
};

using Lines = std::vector<std::string>;

TEST_F(Ads, TestIdentifiersHaveTheirForm) {
  std::set<std::string> admob = {AdsManager::admobIadTestKey, AdsManager::admobRadTestKey, AdsManager::admobBadTestKey};
  // A set drops duplicates, so a size of 3 proves the three identifiers differ from one another.
  EXPECT_EQ(admob.size(), 3u);
  for (const std::string& id : admob) EXPECT_FALSE(id.empty());
  const std::string& orvel = AdsManager::OrvelTestGameID;
  ASSERT_EQ(orvel.size(), 7u);
  EXPECT_NE(orvel[0], '0');
  // The cast is needed because isdigit is undefined for negative values, which a plain char may
  // hold.
  for (char c : orvel) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << orvel;
}

// The charge lines of a run of requests, for shares and networks given (networks with nothing ready
// only add their fallback lines, which are dropped here).
TEST_F(Ads, TheCountingRuleChargesEachRequestInTurn) {
  struct Case {
    const char* what;
    int first;
    // Kept as int so that the table can also pass a value outside the enum; 1 selects Admob and 0
    // Orvel.
    int firstNet;
    int second;
    int secondNet;
    int requests;
    Lines charges;
  };
  // A share is how many requests in a row its position takes. With 2 and 1 the charges run Admob
  // 1/2, Admob 2/2, Orvel 1/1, and the fourth request starts again at Admob 1/2. A share of 0 or
  // less passes its turn to the other position, and when neither is positive the request ends in
  // an error line. Counting goes by position, not by network, so the same network given twice
  // still shows 1/1 and then 1/2, 2/2.
  const Case cases[] = {
      {"both shares 0", 0, 1, 0, 0, 2, {"Frequency for all Ads Networks are set 0", "Frequency for all Ads Networks are set 0"}},
      {"both negative", -2, 1, -1, 0, 1, {"Frequency for all Ads Networks are set 0"}},
      {"first share 0", 0, 1, 3, 0, 4, {"Orvel iAds Displayed: 1/3", "Orvel iAds Displayed: 2/3", "Orvel iAds Displayed: 3/3", "Orvel iAds Displayed: 1/3"}},
      {"second share 0", 3, 1, 0, 0, 4, {"Admob iAds Displayed: 1/3", "Admob iAds Displayed: 2/3", "Admob iAds Displayed: 3/3", "Admob iAds Displayed: 1/3"}},
      {"first negative", -1, 1, 1, 0, 2, {"Orvel iAds Displayed: 1/1", "Orvel iAds Displayed: 1/1"}},
      {"two and one", 2, 1, 1, 0, 4, {"Admob iAds Displayed: 1/2", "Admob iAds Displayed: 2/2", "Orvel iAds Displayed: 1/1", "Admob iAds Displayed: 1/2"}},
      {"the same network twice", 1, 0, 2, 0, 4, {"Orvel iAds Displayed: 1/1", "Orvel iAds Displayed: 1/2", "Orvel iAds Displayed: 2/2", "Orvel iAds Displayed: 1/1"}},
      {"a network outside 0 and 1", 1, 5, 1, 0, 2, {"5 iAds Displayed: 1/1", "Orvel iAds Displayed: 1/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // Networks that never initialise have nothing to show, so no ad opens between requests and the
    // charges follow one another undisturbed.
    AdSimulation::set("admob", "init", "never");
    AdSimulation::set("orvel", "init", "never");
    AdsManager& m = start(c.first, static_cast<AdNetwork>(c.firstNet), c.second, static_cast<AdNetwork>(c.secondNet));
    lines();
    for (int i = 0; i < c.requests; ++i) m.ShowInterstitialAdWithCustomPriority();
    Lines charges;
    // Reads the capture directly because lines() keeps only the text, and the level matters here:
    // an error when no share is positive, otherwise information.
    for (const LogLine& l : Log::captured())
      if (l.text.find("Displayed: ") != std::string::npos || l.text.find("Frequency") != std::string::npos) {
        charges.push_back(l.text.substr(6));
        EXPECT_EQ(l.level, l.text.find("Frequency") != std::string::npos ? LogLevel::Error : LogLevel::Info);
      }
    // A network value outside 0/1 prints as its number.
    EXPECT_EQ(charges, c.charges);
    // Interstitial requests must leave the rewarded pair of counters at 0; the two kinds take
    // their turns separately.
    EXPECT_EQ(AdsConstants::firstrAdCounter + AdsConstants::secondrAdCounter, 0) << "rewarded counters moved";
  }
}

TEST_F(Ads, InterstitialAndRewardedCountersAreIndependentAndSurviveLoads) {
  AdSimulation::set("admob", "init", "never");
  AdSimulation::set("orvel", "init", "never");
  AdsManager& m = start(2, AdNetwork::Admob, 1, AdNetwork::Orvel);
  m.ShowInterstitialAdWithCustomPriority();
  m.ShowInterstitialAdWithCustomPriority();
  m.ShowInterstitialAdWithCustomPriority();
  m.ShowRewardedAdWithCustomPriority(RewardType::REVIVE);
  // Three requests on shares 2 and 1 fill both counters. They stay full at 2 and 1 after the round
  // ends; it is the next request that starts a new round.
  EXPECT_EQ(AdsConstants::firstiAdCounter, 2);
  EXPECT_EQ(AdsConstants::secondiAdCounter, 1);
  EXPECT_EQ(AdsConstants::firstrAdCounter, 1);
  EXPECT_EQ(AdsConstants::secondrAdCounter, 0);
  // The counters are static and belong to no scene object, so another scene leaves them as they
  // are. Starting a new engine below is what puts them back to 0.
  ASSERT_TRUE(engine->loadNow("Other").empty());
  frames(1);
  EXPECT_EQ(AdsConstants::firstiAdCounter, 2);
  startEngine(settings());
  EXPECT_EQ(AdsConstants::firstiAdCounter, 0);
  EXPECT_EQ(AdsConstants::secondiAdCounter, 0);
  EXPECT_EQ(AdsConstants::firstrAdCounter, 0);
}

// Every interstitial path: the charged network in first or second position, what each network has
// ready, the lines and what opens.
TEST_F(Ads, InterstitialPathsTryTheChargedNetworkThenTheOther) {
  struct Case {
    const char* what;
    int first;  ///< share of Admob in first position; 0 puts the request on Orvel in second
    AdNetwork firstNet, secondNet;
    bool admobLoaded, orvelReady;
    Lines path;
    const char* opens;
  };
  // Each path starts with the charge line, and the charge stays with the chosen network even when
  // the other one shows the ad. The lines also depend on the position: Admob in second place
  // writes no ShowCall line of its own, and when loaded nothing beyond the charge. Orvel ends with
  // WilDisplay as the fallback and WillDisplay when charged. The texts are compared exactly, so a
  // change to any of them in the manager has to be repeated here.
  const Case cases[] = {
      {"admob first, loaded", 1, AdNetwork::Admob, AdNetwork::Orvel, true, true,
       {"Admob iAds Displayed: 1/1", "Admob:iad:ShowCall", "Admob:iad:WillDisplay"}, "admob interstitial"},
      {"admob first, orvel fallback", 1, AdNetwork::Admob, AdNetwork::Orvel, false, true,
       {"Admob iAds Displayed: 1/1", "Admob:iad:ShowCall", "Admob:iad:NotAvailable:CheckOrvelAd", "OrvelAds:iAd:ShowCall",
        "OrvelAds:iAd:WilDisplay"}, "orvel interstitial"},
      {"admob first, nothing", 1, AdNetwork::Admob, AdNetwork::Orvel, false, false,
       {"Admob iAds Displayed: 1/1", "Admob:iad:ShowCall", "Admob:iad:NotAvailable:CheckOrvelAd", "OrvelAds:iAd:ShowCall",
        "OrvelAds:iAd:NotAvailable"}, "none"},
      {"admob second, loaded", 0, AdNetwork::Orvel, AdNetwork::Admob, true, true, {"Admob iAds Displayed: 1/1"}, "admob interstitial"},
      {"admob second, orvel fallback", 0, AdNetwork::Orvel, AdNetwork::Admob, false, true,
       {"Admob iAds Displayed: 1/1", "Admob:iad:NotAvailable:CheckOrvelAd", "OrvelAds:iAd:ShowCall", "OrvelAds:iAd:WilDisplay"},
       "orvel interstitial"},
      {"orvel first, ready", 1, AdNetwork::Orvel, AdNetwork::Admob, true, true,
       {"Orvel iAds Displayed: 1/1", "OrvelAds:iAd:ShowCall", "OrvelAds:iAd:WillDisplay"}, "orvel interstitial"},
      {"orvel first, admob fallback", 1, AdNetwork::Orvel, AdNetwork::Admob, true, false,
       {"Orvel iAds Displayed: 1/1", "OrvelAds:iAd:ShowCall", "OrvelAds:iAd:NotAvailable:CheckAdmob", "Admob:iad:ShowCall",
        "Admob:iad:WillDisplay"}, "admob interstitial"},
      {"orvel first, nothing", 1, AdNetwork::Orvel, AdNetwork::Admob, false, false,
       {"Orvel iAds Displayed: 1/1", "OrvelAds:iAd:ShowCall", "OrvelAds:iAd:NotAvailable:CheckAdmob", "Admob:iad:ShowCall",
        "Admob:iad:NotAvailable"}, "none"},
      {"orvel second, admob fallback", 0, AdNetwork::Admob, AdNetwork::Orvel, true, false,
       {"Orvel iAds Displayed: 1/1", "OrvelAds:iAd:ShowCall", "OrvelAds:iAd:NotAvailable:CheckAdmob", "Admob:iad:WillDisplay"},
       "admob interstitial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second share is fixed at 1, so a first share of 0 sends the request to the second
    // network and a first share of 1 to the first.
    AdsManager& m = startReady("interstitial", c.admobLoaded, c.orvelReady, c.first, c.firstNet, 1, c.secondNet);
    m.ShowInterstitialAdWithCustomPriority();
    EXPECT_EQ(lines(), c.path);
    // The manager writes its lines during the call itself; the frame lets the network open the ad
    // before the screen is read.
    frames(1);
    EXPECT_EQ(fullscreen(), c.opens);
  }
}

TEST_F(Ads, RewardedPathsStoreTheRewardOnlyWhenAVideoShows) {
  struct Case {
    const char* what;
    AdNetwork net;
    bool admobLoaded, orvelReady;
    Lines path;
    const char* opens;
  };
  const Case cases[] = {
      {"admob loaded", AdNetwork::Admob, true, true, {"Admob rAds Displayed: 1/1"}, "admob rewarded"},
      {"admob not loaded, orvel", AdNetwork::Admob, false, true,
       {"Admob rAds Displayed: 1/1", "Admob:rAd:NotLoaded:CheckOrvelRad", "Admob:rad:isLoading:True", "OrvelAds:Rad:ShowCall"},
       "orvel rewarded"},
      {"admob not loaded, nothing", AdNetwork::Admob, false, false,
       {"Admob rAds Displayed: 1/1", "Admob:rAd:NotLoaded:CheckOrvelRad", "Admob:rad:isLoading:True", "OrvelAds:RAd:NotAvailable"},
       "none"},
      {"orvel ready", AdNetwork::Orvel, true, true,
       {"Orvel rAds Displayed: 1/1", "OrvelAds:Rad:ShowCall", "OrvelAds:Rad:WillDisplay"}, "orvel rewarded"},
      {"orvel not ready, admob", AdNetwork::Orvel, true, false,
       {"Orvel rAds Displayed: 1/1", "OrvelAds:Rad:ShowCall", "OrvelAds:RAd:NotAvailable:CheckAdmob", "Admob:rad:WillDisplay"},
       "admob rewarded"},
      {"orvel not ready, nothing", AdNetwork::Orvel, false, false,
       {"Orvel rAds Displayed: 1/1", "OrvelAds:Rad:ShowCall", "OrvelAds:RAd:NotAvailable:CheckAdmob", "Admob:rad:NotAvailable"},
       "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Shares of 1 and 0 charge the request to the network of the case, whatever stands in second
    // position.
    AdsManager& m = startReady("rewarded", c.admobLoaded, c.orvelReady, 1, c.net, 0, AdNetwork::Orvel);
    // A marker different from the 2 that REVIVE stores: finding 5 afterwards proves that a request
    // with no video left the status alone, and 2 that the manager wrote it.
    store->setInt("RewardType", 5);
    m.ShowRewardedAdWithCustomPriority(RewardType::REVIVE);
    EXPECT_EQ(lines(), c.path);
    frames(1);
    EXPECT_EQ(fullscreen(), c.opens);
    EXPECT_EQ(store->getInt("RewardType", -1), std::string(c.opens) == "none" ? 5 : 2);
  }
}

TEST_F(Ads, ShowOrvelVideoAdAndTheRewardedPriorityEvent) {
  AdSimulation::set("admob", "init-delay", "0");
  // Without an Orvel interstitial the first request has to go over to Admob; the flag is turned on
  // later for the direct path.
  AdSimulation::set("orvel", "interstitial-ready", "false");
  AdsManager& m = start();
  seconds(1.1);
  lines();
  m.ShowOrvelVideoAd();
  EXPECT_EQ(lines(), (Lines{"OrvelAds:vAd:ShowCall", "OrvelAds:vAd:NotAvailable:CheckAdmob", "Admob:iad:ShowCall", "Admob:iad:WillDisplay"}));
  // This call names its network itself, so it takes no turn and the share counter stays at 0, even
  // though an interstitial was shown.
  EXPECT_EQ(AdsConstants::firstiAdCounter, 0);
  // Gives the interstitial just opened time to end before the next request.
  seconds(6);
  AdSimulation::set("orvel", "interstitial-ready", "true");
  lines();
  m.ShowOrvelVideoAd();
  EXPECT_EQ(lines(), (Lines{"OrvelAds:vAd:ShowCall", "OrvelAds:vAd:WillDisplay"}));
  seconds(6);
  store->setInt("RewardType", 4);
  m.ShowRewardedPriorityEvent();
  // The event takes no reward type and stores 0, replacing the 4 written just before.
  EXPECT_EQ(store->getInt("RewardType", -1), 0);
}

TEST_F(Ads, RewardReportsReadTheStatusWhenTheyArrive) {
  struct Case {
    const char* what;
    int stored;  ///< -100: never written
    const char* line;
  };
  // A status never written reads as STORE_COINS. Values with no reward of their own, such as 7 and
  // -1, give no reward line, but the closing RewardGiven line is still written.
  const Case cases[] = {{"never written", -100, "STORE_COINS has been rewarded"},
                        {"revive", 2, "REVIVE has been rewarded"},
                        {"next level", 6, "UNLOCK_NEXT_LEVEL has been rewarded"},
                        {"seven", 7, nullptr},
                        {"minus one", -1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    if (c.stored != -100) store->setInt("RewardType", c.stored);
    AdsManager& m = start();
    lines();
    // Called directly with no sender and an empty reward: what is granted comes from the stored
    // status at this moment, not from the arguments or from an earlier show.
    m.HandleUserEarnedReward(nullptr, {});
    Lines want;
    if (c.line) want.push_back(c.line);
    want.push_back("Admob:rad:RewardGiven");
    EXPECT_EQ(lines(), want);
  }
}

TEST_F(Ads, OrvelFinishedReportsByResultAndPlacement) {
  store->setInt("RewardType", 3);
  AdSimulation::set("admob", "init", "never");
  // Shares of 0 and 1 charge each rewarded request to Orvel, and Admob never initialises, so the
  // lines compared come from Orvel's report alone.
  AdsManager& m = start(0, AdNetwork::Admob, 1, AdNetwork::Orvel);
  struct Case {
    const char* placement;
    int result;
    Lines want;
  };
  // Only a finished rewardedVideo grants anything; an error and a skip each write their own line.
  // A result outside 0 to 2 writes nothing, and neither does a finished ad of another placement.
  const Case cases[] = {
      {"rewardedVideo", 0, {"OrvelAds:rAd:The ad did not finish due to an error."}},
      {"rewardedVideo", 1, {"OrvelAds:rAd:Skipped"}},
      {"rewardedVideo", 2, {"ADD_LEVEL_TIME has been rewarded", "OrvelAds:rAd:RewardGiven"}},
      {"rewardedVideo", 9, {}},
      {"video", 2, {}},
      {"banner", 2, {}},
  };
  for (const Case& c : cases) {
    // Other placements can be reported by hand. The rewarded ones go through a real show each
    // time, since a second report with no show in between would be ignored, as the next test
    // demonstrates.
    if (std::string(c.placement) != "rewardedVideo") {
      lines();
      m.OnOrvelFinish(c.placement, static_cast<orvel::ShowResult>(c.result));
      EXPECT_EQ(lines(), c.want) << c.placement;
      continue;
    }
    // A show of the rewarded placement that the network ends with this result.
    AdSimulation::set("orvel", "result", std::to_string(c.result));
    AdSimulation::set("orvel", "rewarded-ready", "true");
    m.ShowRewardedAdWithCustomPriority(RewardType::ADD_LEVEL_TIME);
    frames(1);
    // Drops the lines of the show so that the ten seconds after it, in which the ad ends and
    // reports, leave only the report's own.
    lines();
    seconds(10);
    EXPECT_EQ(lines(), c.want) << c.result;
  }
}

// The first report of a run acts even with no show before it (a late report, or one after a
// restart): it reads the stored status.
TEST_F(Ads, ALateReportUsesTheStoredStatus) {
  store->setInt("RewardType", 1);
  AdsManager& m = start();
  lines();
  m.OnOrvelFinish("rewardedVideo", orvel::ShowResult::Finished);
  EXPECT_EQ(lines(), (Lines{"UNLOCK_NEXT_DAY has been rewarded", "OrvelAds:rAd:RewardGiven"}));
  // The repeated report brings no lines, so one finished video cannot be rewarded twice.
  m.OnOrvelFinish("rewardedVideo", orvel::ShowResult::Finished);
  EXPECT_EQ(lines(), Lines{});
}

TEST_F(Ads, BannerPaths) {
  // Admob stays uninitialised for the whole test, yet its views can be made, shown and hidden; the
  // first request for each kind makes the view and a later one shows it.
  AdSimulation::set("admob", "init", "never");
  AdSimulation::set("orvel", "init-delay", "0");
  AdsManager& m = start();
  seconds(1.1);
  lines();
  AdNetworks& n = AdNetworks::current();
  // Before Admob is initialised: a hidden Admob view is made, the Orvel banner shows at the top.
  m.ShowSmallBanner(AdSize::Banner, AdPosition::Top);
  EXPECT_EQ(lines(), (Lines{"Admob:Bad:ShowCall", "Admob:bad:NotLoaded:CheckOrvelbAd", "Admob:Banner:Small:Request",
                            "OrvelAds:Banner:ShowCall"}));
  // The first argument picks the network, false for Orvel and true for Admob.
  EXPECT_EQ(n.banner(false, AdSimKind::Small), "top-centre");
  EXPECT_EQ(n.banner(true, AdSimKind::Small), "hidden");
  // A later one shows the Admob view and hides the Orvel banner.
  m.ShowSmallBanner(AdSize::Banner, AdPosition::Top);
  EXPECT_EQ(lines(), (Lines{"Admob:Bad:ShowCall", "Admob:Banner:Small:Displayed"}));
  EXPECT_EQ(n.banner(false, AdSimKind::Small), "hidden");
  EXPECT_EQ(n.banner(true, AdSimKind::Small), "top");
  // The first medium rectangle makes the view and shows nothing; the second shows it.
  m.ShowMediumBanner(AdSize::Banner, AdPosition::Bottom);
  EXPECT_EQ(lines(), (Lines{"Admob:Banner:Medium:ShowCall", "Admob:Banner:Medium:NotAvalaible", "Admob:Banner:Medium:Request"}));
  // Asking for the medium rectangle hides the small banner at once, even though this first request
  // has nothing to put in its place.
  EXPECT_EQ(n.banner(true, AdSimKind::Small), "hidden");
  EXPECT_EQ(n.banner(true, AdSimKind::Medium), "hidden");
  m.ShowMediumBanner(AdSize::Banner, AdPosition::Bottom);
  EXPECT_EQ(lines(), (Lines{"Admob:Banner:Medium:ShowCall", "Admob:Banner:Medium:Displayed"}));
  EXPECT_EQ(n.banner(true, AdSimKind::Medium), "top-left");  // where the view was made, whatever is passed
  // A small banner after it hides the medium rectangle.
  m.ShowSmallBanner(AdSize::Banner, AdPosition::Top);
  EXPECT_EQ(n.banner(true, AdSimKind::Medium), "hidden");
  EXPECT_EQ(n.banner(true, AdSimKind::Small), "top");
  // With false the small banner's show lines are written and the view still ends up hidden; with
  // true the call writes only its Hide line.
  m.HideBannerAd(false);
  EXPECT_EQ(lines(), (Lines{"Admob:Bad:ShowCall", "Admob:Banner:Small:Displayed"}));
  EXPECT_EQ(n.banner(true, AdSimKind::Small), "hidden");
  m.HideBannerAd(true);
  EXPECT_EQ(lines(), (Lines{"Admob:Banner:Hide"}));
}

TEST_F(Ads, TheOrvelBannerWaitsInScaledHalfSecondsAndStandsStillWhilePaused) {
  AdSimulation::set("admob", "init", "never");
  // Three seconds keep Orvel from being ready during the first second of checks, and run out
  // during the five seconds of pause below.
  AdSimulation::set("orvel", "init-delay", "3");
  AdSimulation::set("orvel", "small-ready", "true");
  AdsManager& m = start();
  lines();
  m.ShowSmallBanner(AdSize::Banner, AdPosition::Top);
  // Counts the waiting lines since the last call and empties the log as it does, so the expected
  // numbers are per stretch of time and not running totals.
  auto waits = [&] {
    int n = 0;
    for (const std::string& l : lines()) n += l == "OrvelAds:Banner:WaitingToLoad";
    return n;
  };
  EXPECT_EQ(waits(), 1);
  seconds(1);
  // One check was made at the request itself; two more fall into the following second, half a
  // second apart.
  EXPECT_EQ(waits(), 2);
  engine->setTimeScale(0);
  seconds(5);  // the network initialises meanwhile (its clock is unscaled); the routine stands still
  EXPECT_EQ(waits(), 0);
  EXPECT_EQ(AdNetworks::current().banner(false, AdSimKind::Small), "hidden");
  engine->setTimeScale(1);
  // Scaled time moves again, so the pending half second runs out within this wait. The check then
  // finds Orvel initialised and shows the banner instead of waiting once more.
  seconds(0.5);
  EXPECT_EQ(lines(), (Lines{"OrvelAds:Banner:ShowCall"}));
  EXPECT_EQ(AdNetworks::current().banner(false, AdSimKind::Small), "top-centre");
}

TEST_F(Ads, BigBannerShowsTheMediumRectangleWhileEnabledAndTheSmallBannerAfter) {
  AdSimulation::set("admob", "init-delay", "0");
  start();
  seconds(1.1);
  GameObject* panel = nullptr;
  // The panel is looked up by name in the loaded scene, so renaming it in the fixture breaks this
  // test at the assertion below.
  engine->forEachObject([&](GameObject& o) {
    if (o.name() == "Panel") panel = &o;
  });
  ASSERT_NE(panel, nullptr);
  panel->setActive(true);
  // No frame runs between enabling and this check, so the banner is asked for within the
  // activation itself. It shows on the first request, unlike in the banner test above, so with
  // Admob initialised the view must already exist.
  EXPECT_EQ(AdNetworks::current().banner(true, AdSimKind::Medium), "top-left");
  panel->setActive(false);
  EXPECT_EQ(AdNetworks::current().banner(true, AdSimKind::Medium), "hidden");
  EXPECT_EQ(AdNetworks::current().banner(true, AdSimKind::Small), "top");
  // Exactly two calls in this order: one for the enable, one for the disable, and none from the
  // start-up before them.
  EXPECT_EQ(engine->records().adCalls, (std::vector<std::string>{"ShowMediumBanner", "ShowSmallBanner"}));
}

}  // namespace
}  // namespace mp
