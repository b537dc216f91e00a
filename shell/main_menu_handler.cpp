/*
 * Runs the main menu's flow from button presses to the gameplay scene. The first buttons raise an
 * overlay and start a coroutine that swaps it for the next panel after a delay. Mode and level
 * choices go into the preferences, and choosing a level also shows the loading panel and schedules
 * the scene load, which reads the mode back from there. The preferences are thus the link between
 * the steps, so a choice must be stored before the load runs.
 */
#include "shell/main_menu_handler.h"

#include "monetisation/ads.h"
#include "monetisation/custom_analytics.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/system.h"
#include "shell/wallet.h"

namespace mp {

namespace {
// An unassigned panel is skipped, so the rest of a routine still runs.
void show(const Ref<GameObject>& o, bool on) {
  if (o) o->setActive(on);
}
}  // namespace

void MainMenuHandler::awake() {
  // Gameplay scenes may come back here paused; the menu always runs at normal speed.
  Time::setTimeScale(1);
  Wallet::Initialize();
  std::vector<std::string> faults;
  links_ = MenuLinks::read(MenuLinks::pathIn(Engine::current().content().dir()), faults);
  // Faults in the links file are only logged: the menu still works, and a button whose address
  // stayed empty opens nothing.
  for (auto& f : faults) Log::warning(f);
}

void MainMenuHandler::start() { Ads::ShowSmallBanner(AdSize::Banner, AdPosition::Top); }

void MainMenuHandler::update() {
  if (Gold) Gold->text = std::to_string(Wallet::GetGold());
  if (Cash) Cash->text = std::to_string(Wallet::GetCash());
}

// The routine is named by a string spelled as in registerType, so a rename has to change both.
void MainMenuHandler::behindOverlay(const char* routine) {
  show(Quality_loading, true);
  startRoutine(routine);
}

void MainMenuHandler::Play_Btn() { behindOverlay("Quality_delay"); }
void MainMenuHandler::Mod_Btn() { behindOverlay("Quality_delay_mod"); }
void MainMenuHandler::Exit_Btn() { behindOverlay("Quality_delay_exit"); }

Routine MainMenuHandler::Quality_delay() {
  // Waits in real time, so the time scale cannot stretch the delay or freeze the overlay on
  // screen.
  co_await WaitRealSeconds{kPanelDelay};
  show(Quality_loading, false);
  show(mod, true);
}

Routine MainMenuHandler::Quality_delay_mod() {
  co_await WaitRealSeconds{kPanelDelay};
  show(Quality_loading, false);
  show(level_sel, true);
}

Routine MainMenuHandler::Quality_delay_exit() {
  co_await WaitRealSeconds{kPanelDelay};
  show(Quality_loading, false);
  show(exit, true);
  Ads::ShowMediumBanner(AdSize::MediumRectangle, AdPosition::TopLeft);
}

// Asks again for the small top banner that start requested, since the quit question asked for the
// medium one.
void MainMenuHandler::No_btn() {
  show(exit, false);
  Ads::ShowSmallBanner(AdSize::Banner, AdPosition::Top);
}

void MainMenuHandler::ExitGame() { System::quit(); }

void MainMenuHandler::SelectMode(int32_t index) {
  int32_t m = Prefs::getInt("SelecedModeIndex", 0);
  CustomAnalytics::logLevelStarted(std::string("Mod_Sel"), std::to_string(m));
  Prefs::setInt("SelecedModeIndex", index);
}

void MainMenuHandler::SelectLevel(int32_t index) {
  int32_t l = Prefs::getInt("SelectedLevelIndex", 0);
  CustomAnalytics::logLevelStarted(std::string("Level_No"), std::to_string(l));
  Prefs::setInt("SelectedLevelIndex", index);
  Ads::ShowMediumBanner(AdSize::MediumRectangle, AdPosition::TopLeft);
  Log::info(std::to_string(Prefs::getInt("SelectedLevelIndex", 0)));
  SelectPlayerAndGo();
}

// The load delay counts scaled seconds, so it relies on the normal time scale set in awake; at
// scale 0 the loading panel would never end.
void MainMenuHandler::SelectPlayerAndGo() {
  EnableMenu(Loading);
  invoke("LoadGamePlayScene", kLoadDelay);
}

void MainMenuHandler::LoadGamePlayScene() {
  // Mode 0, which is also the default when nothing is stored, loads "Day 1"; every other mode
  // loads "GamePlay".
  Scenes::load(Prefs::getInt("SelecedModeIndex", 0) != 0 ? "GamePlay" : "Day 1");
}

// Hides everything before showing one panel, so the requested panel may itself be in Menus. Empty
// entries are logged and passed over. With no panel to show, the menus stay hidden and a warning
// is logged.
void MainMenuHandler::EnableMenu(Ref<GameObject> ActivateManu) {
  for (size_t i = 0; i < Menus.size(); ++i) {
    if (Menus[i]) Menus[i]->setActive(false);
    else Log::warning("Menu is missing menu at index " + std::to_string(i));
  }
  // Loading is hidden separately, so it need not be listed in Menus. When it is the requested
  // panel, the next step shows it again.
  show(Loading, false);
  if (ActivateManu) ActivateManu->setActive(true);
  else Log::warning("Menu you trying to activate is missing.");
}

void MainMenuHandler::Rate() {
  if (!links_.storePage.empty()) System::openUrl(links_.storePage);
}
void MainMenuHandler::More() {
  if (!links_.makerListing.empty()) System::openUrl(links_.makerListing);
}
void MainMenuHandler::privacy() {
  if (!links_.privacyPolicy.empty()) System::openUrl(links_.privacyPolicy);
}

void MainMenuHandler::ad_load() { Ads::ShowInterstitialAdWithCustomPriority(); }

void MainMenuHandler::registerType() {
  // Button bindings find operations by these strings, so renaming one breaks the bindings that use
  // it.
  ClassBuilder<MainMenuHandler>("MainMenuHandler")
      .field("Menus", &MainMenuHandler::Menus)
      .field("mod", &MainMenuHandler::mod)
      .field("level_sel", &MainMenuHandler::level_sel)
      .field("exit", &MainMenuHandler::exit)
      .field("Loading", &MainMenuHandler::Loading)
      .field("Quality_loading", &MainMenuHandler::Quality_loading)
      .field("Gold", &MainMenuHandler::Gold)
      .field("Cash", &MainMenuHandler::Cash)
      .op("Play_Btn", &MainMenuHandler::Play_Btn)
      .op("Mod_Btn", &MainMenuHandler::Mod_Btn)
      .op("Exit_Btn", &MainMenuHandler::Exit_Btn)
      .op("No_btn", &MainMenuHandler::No_btn)
      .op("ExitGame", &MainMenuHandler::ExitGame)
      .op("SelectMode", &MainMenuHandler::SelectMode)
      .op("SelectLevel", &MainMenuHandler::SelectLevel)
      .op("EnableMenu", &MainMenuHandler::EnableMenu)
      .op("SelectPlayerAndGo", &MainMenuHandler::SelectPlayerAndGo)
      .op("LoadGamePlayScene", &MainMenuHandler::LoadGamePlayScene)
      .op("Rate", &MainMenuHandler::Rate)
      .op("More", &MainMenuHandler::More)
      .op("privacy", &MainMenuHandler::privacy)
      .op("ad_load", &MainMenuHandler::ad_load)
      .op("Quality_delay", &MainMenuHandler::Quality_delay)
      .op("Quality_delay_mod", &MainMenuHandler::Quality_delay_mod)
      .op("Quality_delay_exit", &MainMenuHandler::Quality_delay_exit);
}

}  // namespace mp
