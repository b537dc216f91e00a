/*
 * Moves the level between play, pause, result and departure by switching panels, minimap, car
 * controls and the clock together. awake publishes the instance and the selected level, which
 * other components read from their own start. The resume, restart, home and next buttons all pass
 * through leave, which shows the overlay and starts a routine that does the real work three
 * seconds later. Two flags guard the flow: hasResult_ keeps a finished level from being paused or
 * failed, and leaving_ drops presses while a routine runs.
 */
#include "vehicle/ui_manager.h"

#include "monetisation/ads.h"
#include "monetisation/custom_analytics.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "shell/sounds_manager.h"
#include "shell/unlock_rule.h"
#include "vehicle/game_controller.h"
#include "vehicle/level_links.h"
#include "vehicle/static_variable.h"

namespace mp {

Ref<UiManager> UiManager::instance;

namespace {
// Scene references may be empty; an empty one is skipped so that the remaining steps of a panel
// change still run.
void setActive(const Ref<GameObject>& o, bool on) {
  if (o) o->setActive(on);
}
/// The first controller's car controls, which pause, time up, resume and restart switch in every
/// level, those of the second controller included.
void firstCarControls(bool on) {
  if (GameController::instance) setActive(GameController::instance->CarController, on);
}
}  // namespace

// Read from the store at each call, not from LevelIndex, which keeps the value it got on wake.
std::string UiManager::levelText() { return std::to_string(Prefs::getInt("SelectedLevelIndex", 0)); }

void UiManager::awake() {
  // Done on wake, before any start runs, because TimeController::start reads LevelIndex through
  // this instance to choose its time limit.
  instance = this;
  LevelIndex = Prefs::getInt("SelectedLevelIndex", 0);
  Log::info("Level No=" + std::to_string(LevelIndex));
}

void UiManager::start() {
  Ads::ShowSmallBanner(AdSize::Banner, AdPosition::Top);
  // A stored level outside the messages types nothing; the level still starts and can be left.
  if (LevelIndex >= 0 && static_cast<size_t>(LevelIndex) < Messages.size() && TutorialText)
    links::typeMessage(*TutorialText, Messages[static_cast<size_t>(LevelIndex)], 1);
  CustomAnalytics::logLevelStarted(std::string("Tank_Mode"), levelText());
  // No controller takes a level outside 0 to 19, so none would show the pause button: it shows
  // here, and the player can leave through the pause panel.
  if ((LevelIndex < 0 || LevelIndex > 19) && Pause) Pause->setActive(true);
}

void UiManager::leave(const char* routine, bool smallBanner) {
  if (leaving_) return;
  Ads::ShowInterstitialAdWithCustomPriority();
  if (smallBanner) Ads::ShowSmallBanner(AdSize::Banner, AdPosition::Top);
  setActive(Quality_loading, true);
  // Only Resume_delay clears this again, as it stays in the scene; the other three routines load a
  // scene.
  leaving_ = true;
  // The routine is started by name, so the string must match one of the ops in registerType.
  startRoutine(routine);
}

void UiManager::PauseButton() {
  // After a result the pause panel must not open, because resuming from it would be offered over a
  // finished level.
  if (hasResult_) return;
  StaticVariable::count = 0;
  setActive(MapPlayer, false);
  setActive(Map, false);
  setActive(PausePannel, true);
  firstCarControls(false);
  // Stops everything that runs on scaled time, the level countdown included, until Resume_delay
  // sets the scale back to 1.
  Time::setTimeScale(0);
  Ads::ShowMediumBanner(AdSize::MediumRectangle, AdPosition::TopLeft);
}

void UiManager::ResumeButton() { leave("Resume_delay", true); }

void UiManager::restart() { leave("Restart_delay", true); }
void UiManager::RestartButton_pause() { restart(); }
void UiManager::RestartButton_fail() { restart(); }
void UiManager::RestartButton_success() { restart(); }

void UiManager::home() { leave("Home_delay", false); }
void UiManager::HomeButton_pause() { home(); }
void UiManager::HomeButton_fail() { home(); }
void UiManager::HomeButton_success() { home(); }

void UiManager::NextLevelButton() { leave("Next_Delay", true); }

void UiManager::TutorailStart() { setActive(Tutorial, true); }

void UiManager::OnTimesUp() {
  // Whichever result comes first stands: a time up after a success or a failure changes nothing
  // and logs nothing.
  if (hasResult_) return;
  hasResult_ = true;
  StaticVariable::count = 0;
  setActive(FailPannel, true);
  firstCarControls(false);
  Time::setTimeScale(0);
  setActive(MapPlayer, false);
  setActive(Map, false);
  Ads::ShowMediumBanner(AdSize::MediumRectangle, AdPosition::TopLeft);
  CustomAnalytics::logLevelFailed(std::string("Failed"), levelText());
}

// Ends the level like a time up and logs the same event, but leaves the car controls as they are.
void UiManager::OnFail() {
  if (hasResult_) return;
  hasResult_ = true;
  StaticVariable::count = 0;
  setActive(MapPlayer, false);
  setActive(Map, false);
  Time::setTimeScale(0);
  setActive(FailPannel, true);
  Ads::ShowMediumBanner(AdSize::MediumRectangle, AdPosition::TopLeft);
  CustomAnalytics::logLevelFailed(std::string("Failed"), levelText());
}

// Neither stops the clock nor hides the minimap; parking::succesPart and the truck target do both
// around this call. It does not test for an earlier result either: frameGauge does that before a
// parking counts.
void UiManager::SuccessPannel() {
  hasResult_ = true;
  // The key is fixed, whatever mode is selected; parking::succesPart applies the rule to the
  // selected mode's key afterwards.
  UnlockRule::apply("UnlockedLevels1");
  setActive(CompletePannel, true);
  Ads::ShowMediumBanner(AdSize::MediumRectangle, AdPosition::TopLeft);
  CustomAnalytics::logLevelCompleted(std::string("Success"), levelText());
}

Routine UiManager::Resume_delay() {
  // Real seconds are needed because the panels stop the clock: at time scale 0 a scaled wait would
  // never end.
  co_await WaitRealSeconds{3};
  setActive(Quality_loading, false);
  // Cleared before the result test, so the buttons work again on both paths, also when a result
  // panel is still open.
  leaving_ = false;
  if (hasResult_) {
    // Behind a result panel the game stays frozen: resuming only closes the pause panel.
    setActive(PausePannel, false);
    co_return;
  }
  // From here on the steps undo PauseButton: the clock, the minimap, the panel and the car
  // controls.
  Time::setTimeScale(1);
  setActive(MapPlayer, true);
  setActive(Map, true);
  setActive(PausePannel, false);
  firstCarControls(true);
}

Routine UiManager::Restart_delay() {
  co_await WaitRealSeconds{3};
  setActive(Quality_loading, false);
  Scenes::load(Scenes::activeBuildIndex());
  firstCarControls(true);
  // The time scale and the parking counter are global and not part of the scene, so loading it
  // again does not reset them.
  Time::setTimeScale(1);
  StaticVariable::count = 0;
}

Routine UiManager::Home_delay() {
  co_await WaitRealSeconds{3};
  Scenes::load("Main");
  // Mirrors LevelLayout::beginPlay, which switches the music the other way when play starts.
  if (SoundsManager* s = SoundsManager::Instance()) s->ToMainMenu();
  StaticVariable::count = 0;
}

Routine UiManager::Next_Delay() {
  co_await WaitRealSeconds{3};
  int s = Prefs::getInt("SelectedLevelIndex", 0);
  // A stored 3 becomes 4 and 9 becomes 10; a value outside 0 to 9 stays as it is.
  if (s >= 0 && s <= 9) Prefs::setInt("SelectedLevelIndex", s + 1);
  Log::info("Slected Level" + std::to_string(Prefs::getInt("SelectedLevelIndex", 0)));
  Time::setTimeScale(1);
  StaticVariable::count = 0;
  // Loaded after the new level is stored, because the next scene's manager reads
  // "SelectedLevelIndex" when it wakes.
  Scenes::load("GamePlay");
}

// The strings are the names by which members are reached from outside the code, and leave starts
// its routines through them. Renaming one of the four delay ops means changing the matching string
// in its button's method too. The two result flags are read-only here, so they change only through
// the methods.
void UiManager::registerType() {
  ClassBuilder<UiManager>("UiManager")
      .staticField("instance", &UiManager::instance)
      .field("LevelIndex", &UiManager::LevelIndex)
      .field("Pause", &UiManager::Pause)
      .field("PausePannel", &UiManager::PausePannel)
      .field("CompletePannel", &UiManager::CompletePannel)
      .field("FailPannel", &UiManager::FailPannel)
      .field("Quality_loading", &UiManager::Quality_loading)
      .field("ParkingImage", &UiManager::ParkingImage)
      .field("Timer", &UiManager::Timer)
      .field("MapPlayer", &UiManager::MapPlayer)
      .field("Map", &UiManager::Map)
      .field("Messages", &UiManager::Messages)
      .field("TutorialText", &UiManager::TutorialText)
      .field("Tutorial", &UiManager::Tutorial)
      .readOnly("hasResult", &UiManager::hasResult)
      .readOnly("leaving", &UiManager::leaving)
      .op("PauseButton", &UiManager::PauseButton)
      .op("ResumeButton", &UiManager::ResumeButton)
      .op("RestartButton_pause", &UiManager::RestartButton_pause)
      .op("RestartButton_fail", &UiManager::RestartButton_fail)
      .op("RestartButton_success", &UiManager::RestartButton_success)
      .op("HomeButton_pause", &UiManager::HomeButton_pause)
      .op("HomeButton_fail", &UiManager::HomeButton_fail)
      .op("HomeButton_success", &UiManager::HomeButton_success)
      .op("NextLevelButton", &UiManager::NextLevelButton)
      .op("TutorailStart", &UiManager::TutorailStart)
      .op("TutorailEnd", &UiManager::TutorailEnd)
      .op("ResetPosition", &UiManager::ResetPosition)
      .op("OnTimesUp", &UiManager::OnTimesUp)
      .op("OnFail", &UiManager::OnFail)
      .op("SuccessPannel", &UiManager::SuccessPannel)
      .op("Resume_delay", &UiManager::Resume_delay)
      .op("Restart_delay", &UiManager::Restart_delay)
      .op("Home_delay", &UiManager::Home_delay)
      .op("Next_Delay", &UiManager::Next_Delay);
}

}  // namespace mp
