// The splash's loading bar and the main menu: panels behind the 3-second overlay, mode and level
// choice, the scene each mode loads, the quit question, the web pages, the wallet labels and the
// showcase selector.
#include "shell/main_menu_handler.h"
#include "shell/player_cars_spec_ui.h"
#include "shell/splash_loading.h"
#include "shell/wallet.h"
#include "shell_fixture.h"

#include <filesystem>
#include <fstream>

namespace mp::test {
namespace {

using Splash = ShellRun;

// The expected fill is recomputed after each frame from the engine's own clock, as elapsed time
// since startTime over kSeconds, so the check holds for any frame length.
TEST_F(Splash, BarFillsWithElapsedTimeAndIsExactlyFullInTheFrameThatLoadsTheMenu) {
  load("Splash");
  auto* splash = at<SplashLoading>("Splash");
  auto* bar = at<Image>("Splash/BarFrame/Bar");
  ASSERT_TRUE(splash && bar);
  EXPECT_EQ(bar->fill(), 0.0f) << "the first fill is set in the frame the splash starts";
  // Keep the splash across the load so the bar can be read in the frame that loads the menu.
  engine->keepAcrossLoads(&splash->gameObject());
  // The cap of 2000 frames ends the loop when the menu never loads; the check for Main below then
  // reports it.
  int frames = 0;
  while (Scenes::activeName() == "Splash" && frames < 2000) {
    engine->frame();
    ++frames;
    // The frame that changes the scene has to leave the loop here, because by then the elapsed
    // time has reached kSeconds and the ASSERT_LT below would fail.
    if (Scenes::activeName() != "Splash") break;
    double e = engine->time() - splash->startTime;
    ASSERT_LT(e, SplashLoading::kSeconds);
    ASSERT_NEAR(bar->fill(), e / SplashLoading::kSeconds, 1e-6) << "frame " << frames;
  }
  EXPECT_EQ(Scenes::activeName(), "Main");
  EXPECT_EQ(bar->fill(), 1.0f);
  EXPECT_GE(engine->time() - splash->startTime, SplashLoading::kSeconds);
  // The load comes in a frame at or after kSeconds, so a small overshoot is normal; two frames of
  // slack allow for it and still catch a late load.
  EXPECT_LT(engine->time() - splash->startTime, SplashLoading::kSeconds + 2 * engine->frameTime());
}

// wait() counts unscaled time, so twenty real seconds pass here while the game's time stands
// still; a bar driven by real time would have moved.
TEST_F(Splash, StandsStillWhileTimeIsFrozen) {
  load("Splash");
  engine->setTimeScale(0);
  wait(20);
  EXPECT_EQ(Scenes::activeName(), "Splash");
  EXPECT_EQ(at<Image>("Splash/BarFrame/Bar")->fill(), 0.0f);
}

// Each test starts with Main loaded and one frame run. Tests that load Main again reach objects by
// path instead of through the menu pointer, which is looked up only once.
class Menu : public ShellRun {
 public:
  void SetUp() override {
    // The base set-up must come first, since load() needs the engine it makes.
    ShellRun::SetUp();
    load("Main");
    menu = at<MainMenuHandler>("Menu");
    // A fatal failure during set-up makes GoogleTest skip the test body, so the tests can use menu
    // without a null check.
    ASSERT_NE(menu, nullptr);
  }
  RunRecords& records() { return engine->records(); }
  MainMenuHandler* menu = nullptr;
};

TEST_F(Menu, WakeRestoresNormalSpeedAndTheWalletAndStartShowsTheSmallBanner) {
  store->setInt("Cash", 40);
  store->setInt("Gold", -3);
  engine->setTimeScale(0);  // as a paused gameplay scene leaves it
  // The fixture has already loaded Main once; without this the banner from that load would be
  // counted too.
  records().clear();
  load("Main");
  EXPECT_EQ(engine->timeScale(), 1.0);
  EXPECT_EQ(Wallet::Cash, 40);
  // The stored -3 must be replaced by 0. The default of -1 keeps an absent entry from passing as a
  // stored zero.
  EXPECT_EQ(store->getInt("Gold", -1), 0);
  EXPECT_EQ(countOf(records().adCalls, "ShowSmallBanner"), 1u);
  frames(1);
  EXPECT_EQ(at<Label>("Menu/Wallet/Cash")->text, "40");
  EXPECT_EQ(at<Label>("Menu/Wallet/Gold")->text, "0");
}

TEST_F(Menu, EachPanelStepWaitsThreeRealSecondsBehindAnOverlayThatTakesTheClicks) {
  // The order of the steps matters: the second button sits on the panel that the first step opens.
  struct Step {
    const char* button;
    const char* panel;
  } steps[] = {{"Menu/FirstPanel/Play", "Menu/ModePanel"},
               {"Menu/ModePanel/MissionMode", "Menu/LevelPanel"}};
  engine->setTimeScale(0);  // real seconds: the wait runs even while the game is paused
  for (const Step& s : steps) {
    click(s.button);
    EXPECT_TRUE(visible("Menu/QualityLoading"));
    EXPECT_FALSE(clickable(s.button)) << "covered by the overlay";
    // The two waits bracket the delay: at 2.9 seconds the panel is still hidden, at 3.1 it is
    // shown and the overlay is gone.
    wait(2.9);
    EXPECT_FALSE(visible(s.panel));
    wait(0.2);
    EXPECT_FALSE(visible("Menu/QualityLoading"));
    EXPECT_TRUE(visible(s.panel));
  }
  EXPECT_TRUE(visible("Menu/FirstPanel")) << "no step hides the panel it was called from";
}

// The event carries the index stored before the call. SelectMode(0) stores 0, so SelectMode(1)
// reports 0 and only then leaves 1 in the store.
TEST_F(Menu, ChoosingAModeReportsThePreviousModeAndStoresTheNewOne) {
  menu->SelectMode(0);
  records().clear();
  menu->SelectMode(1);
  EXPECT_EQ(records().events, std::vector<std::string>{"level_started_Mod_Sel_0"});
  // These are two separate keys, one letter apart. The menu writes the one without the "t", so the
  // spelling here must match it exactly.
  EXPECT_EQ(store->getInt("SelecedModeIndex"), 1);
  EXPECT_FALSE(store->hasKey("SelectedModeIndex")) << "the slide locks' mode key stays unwritten";
}

TEST_F(Menu, ChoosingALevelStoresItAndLoadsTheModesSceneTenSecondsLater) {
  struct Case {
    int mode;  // -1: never chosen
    const char* scene;
  } cases[] = {{-1, "Day 1"}, {0, "Day 1"}, {1, "GamePlay"}, {2, "GamePlay"}};
  for (const Case& c : cases) {
    // The previous case ended in a gameplay scene with its choices stored, so each case empties
    // the store and goes back to Main.
    store->deleteAll();
    load("Main");
    // The mode is written after the menu has woken, so the right scene is loaded only if the mode
    // is read when the level is chosen or later.
    if (c.mode >= 0) store->setInt("SelecedModeIndex", c.mode);
    records().clear();
    Log::clearCapture();
    // Showing the panel directly skips the mode step and its three-second overlay.
    at("Menu/LevelPanel")->setActive(true);
    click("Menu/LevelPanel/Levels/Level0");
    EXPECT_EQ(records().events, std::vector<std::string>{"level_started_Level_No_0"});
    EXPECT_EQ(countOf(records().adCalls, "ShowMediumBanner"), 1u);
    EXPECT_EQ(store->getInt("SelectedLevelIndex", -1), 0);
    EXPECT_EQ(logCount("0"), 1u);
    EXPECT_TRUE(visible("Menu/LoadingPanel"));
    EXPECT_FALSE(visible("Menu/LevelPanel")) << "every panel is hidden for the loading panel";
    // 9.9 seconds and then 10.1 in total bracket the ten-second delay.
    wait(9.9);
    EXPECT_EQ(Scenes::activeName(), "Main");
    wait(0.2);
    EXPECT_EQ(Scenes::activeName(), c.scene) << "mode " << c.mode;
  }
}

// As with modes, the event reports the level stored before the call, which counts as 0 when
// absent, while the store and the log get the chosen 4.
TEST_F(Menu, ChoosingLevelFourOnAFreshStoreReportsLevelZero) {
  menu->SelectLevel(4);
  EXPECT_EQ(records().events, std::vector<std::string>{"level_started_Level_No_0"});
  EXPECT_EQ(store->getInt("SelectedLevelIndex"), 4);
  EXPECT_EQ(logCount("4"), 1u);
}

TEST_F(Menu, TheLoadingDelayIsScaledTime) {
  menu->SelectLevel(0);
  engine->setTimeScale(0);
  // Thirty real seconds would be enough for a delay in unscaled time to load the scene; in scaled
  // time none of the ten seconds has passed yet.
  wait(30);
  EXPECT_EQ(Scenes::activeName(), "Main");
  engine->setTimeScale(1);
  wait(10.1);
  EXPECT_EQ(Scenes::activeName(), "Day 1");
}

TEST_F(Menu, EnableMenuWarnsAboutMissingPanelsAndStillShowsTheTarget) {
  // The list held five panels, indexes 0 to 4, so the null entry lands at index 5, the number the
  // warning must name.
  menu->Menus.push_back(nullptr);
  menu->EnableMenu(at("Menu/ModePanel"));
  EXPECT_EQ(logCount("Menu is missing menu at index 5"), 1u);
  EXPECT_TRUE(visible("Menu/ModePanel"));
  EXPECT_FALSE(visible("Menu/FirstPanel"));
  // With no target the listed panels are still hidden, so none of them is left showing.
  menu->EnableMenu(nullptr);
  EXPECT_EQ(logCount("Menu you trying to activate is missing."), 1u);
  EXPECT_FALSE(visible("Menu/ModePanel"));
}

TEST_F(Menu, QuitQuestionOpensBehindTheOverlayClosesOrQuits) {
  click("Menu/FirstPanel/Exit");
  // Cleared after the click, so the exact comparison below covers just the calls made while the
  // overlay runs and the question opens.
  records().clear();
  wait(3.05);
  EXPECT_TRUE(visible("Menu/ExitPanel"));
  EXPECT_EQ(records().adCalls, std::vector<std::string>{"ShowMediumBanner"});
  EXPECT_FALSE(clickable("Menu/FirstPanel/Play")) << "the question covers the menu";
  click("Menu/ExitPanel/Box/No");
  EXPECT_FALSE(visible("Menu/ExitPanel"));
  EXPECT_EQ(records().adCalls.back(), "ShowSmallBanner");
  EXPECT_EQ(records().quitRequests, 0);
  // The question was closed by No, so it has to be opened again, with its full wait, before Yes
  // can be clicked.
  click("Menu/FirstPanel/Exit");
  wait(3.05);
  click("Menu/ExitPanel/Box/Yes");
  EXPECT_EQ(records().quitRequests, 1);
}

TEST_F(Menu, WebButtonsOpenTheConfiguredAddresses) {
  click("Menu/FirstPanel/Rate");
  click("Menu/FirstPanel/More");
  click("Menu/FirstPanel/Privacy");
  EXPECT_EQ(records().opened, (std::vector<std::string>{"https://motorpool.example.com/store",
                                                        "https://motorpool.example.com/games",
                                                        "https://motorpool.example.com/privacy"}));
}

// One key is good, one has a scheme other than http(s) and one holds a number. The two bad ones
// are left empty and add one fault each, while the good one is still read, even after a comment
// line.
TEST(MenuLinksFile, FaultsNameTheKeyAndUnsafeAddressesAreDropped) {
  std::string dir = ::testing::TempDir() + "/links_test";
  std::filesystem::create_directories(dir);
  std::string path = dir + "/links.json";
  {
    // The enclosing block closes the stream, so the text is on disk before it is read.
    std::ofstream out(path);
    out << "// comment\n{\"store_page\": \"https://a.example/x\", \"maker_listing\": \"javascript:alert(1)\","
           " \"privacy_policy\": 7}";
  }
  std::vector<std::string> faults;
  MenuLinks l = MenuLinks::read(path, faults);
  EXPECT_EQ(l.storePage, "https://a.example/x");
  EXPECT_EQ(l.makerListing, "");
  EXPECT_EQ(l.privacyPolicy, "");
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_NE(faults[0].find("\"maker_listing\" is not a plain http(s) address"), std::string::npos) << faults[0];
  EXPECT_NE(faults[1].find("\"privacy_policy\""), std::string::npos) << faults[1];
  faults.clear();
  MenuLinks::read(dir + "/absent.json", faults);
  EXPECT_EQ(faults.size(), 1u);
}

TEST_F(Menu, InterstitialButtonGoesThroughTheAdFront) {
  // Loading Main has already recorded a banner call, which would break the exact comparison.
  records().clear();
  menu->ad_load();
  EXPECT_EQ(records().adCalls, std::vector<std::string>{"ShowInterstitialAdWithCustomPriority"});
}

// --- showcase selector --------------------------------------------------------------------------

TEST_F(Menu, ShowcasePagesRoundAndAStoredIndexOutsideTheListNeverReadsPastIt) {
  // With four entries, a stored 3 steps forward to 0 and back to 2. A stored 7 or -3 shows nothing
  // at first; forward then goes to 0 and back goes to 3.
  struct Case {
    int stored;
    int atStart;  // -1: none shown
    int forward;
    int back;  // from the start state, not after forward
  } cases[] = {{0, 0, 1, 3}, {3, 3, 0, 2}, {7, -1, 0, 3}, {-3, -1, 0, 3}};
  for (const Case& c : cases) {
    store->setInt("SelectedPlayerCarIndex", c.stored);
    // Each direction gets its own load, because a step changes the state the other one must start
    // from.
    for (int back = 0; back < 2; ++back) {
      load("Main");
      auto* ui = at<PlayerCarsSpecUI>("Menu/FirstPanel/Showcase");
      ASSERT_EQ(ui->List.size(), 4u);
      // Gives the index of the one visible entry, -1 for none and -2 for several, so two entries
      // showing at once can never match an expected value.
      auto shown = [&] {
        int found = -1, n = 0;
        for (size_t i = 0; i < ui->List.size(); ++i)
          if (ui->List[i]->activeSelf()) found = static_cast<int>(i), ++n;
        return n > 1 ? -2 : found;
      };
      EXPECT_EQ(shown(), c.atStart) << "stored " << c.stored;
      if (back) ui->NegativeCarIndex();
      else ui->PositiveCarIndex();
      EXPECT_EQ(shown(), back ? c.back : c.forward) << "stored " << c.stored << (back ? " back" : " forward");
    }
    EXPECT_EQ(store->getInt("SelectedPlayerCarIndex"), c.stored) << "never stored back";
  }
}

}  // namespace
}  // namespace mp::test
