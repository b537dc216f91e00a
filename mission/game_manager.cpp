/*
 * Switches a level between frozen and running by setting the time scale and showing or hiding
 * panels. start() queues the mission statement, StartGamePlay() sets the mission up and lets time
 * run, and a pause or an outcome stops time again under its own panel. The buttons on those panels
 * go through leave() to a delay routine that waits in real seconds, because scaled time stands
 * still by then. The level being played is the stored SelectedLevelIndex, which outlives the scene
 * and tells the next load which mission to run.
 */
#include "mission/game_manager.h"

#include "mission/objectives_handler.h"
#include "monetisation/ads.h"
#include "monetisation/custom_analytics.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/random.h"
#include "shell/unlock_rule.h"
#include "vehicle/static_variable.h"

namespace mp {

Ref<GameManager> GameManager::instance;

namespace {
// An unset reference is skipped, so a scene can leave a panel out.
void setActive(const Ref<GameObject>& o, bool on) {
  if (o) o->setActive(on);
}
}  // namespace

std::string GameManager::levelText() { return std::to_string(Prefs::getInt("SelectedLevelIndex", 0)); }

void GameManager::start() {
  Ads::ShowSmallBanner(AdSize::Banner, AdPosition::Top);
  CustomAnalytics::logLevelStarted(std::string("Jeep_Mode"), levelText());
  instance = this;
  invoke("MissionStatment", 0);
  // OnFailed() turns the listener down to 0, so a level reloaded after a failure needs its sound
  // back here.
  AudioListener::setVolume(1);
}

void GameManager::MissionStatment() {
  Time::setTimeScale(0);
  if (Statment && ObjectivesHandler::instance)
    Statment->text = ObjectivesHandler::instance->GetStatment(Prefs::getInt("SelectedLevelIndex", 0));
  setActive(Missionpanel, true);
}

void GameManager::StartGamePlay() {
  setActive(Missionpanel, false);
  // The mission is set up while the time scale is still 0; the clock starts once the player and
  // the controls are in place.
  if (ObjectivesHandler::instance) ObjectivesHandler::instance->InitMission(Prefs::getInt("SelectedLevelIndex", 0));
  ShowInGameUI();
  Time::setTimeScale(1);
  setActive(Quality, true);
}

void GameManager::DisableUI() {
  setActive(InGameUI, false);
  if (Controls) Controls->setEnabled(false);
}

void GameManager::ShowInGameUI() {
  setActive(InGameUI, true);
  if (Controls) Controls->setEnabled(true);
}

// Needs a SoundSource on this same object; without one, or without a clip, nothing plays.
void GameManager::playOnce(const AudioClip* clip) {
  if (!clip) return;
  if (SoundSource* s = getComponent<SoundSource>()) s->playOneShot(clip);
}

void GameManager::OnClickPause() {
  Time::setTimeScale(0);
  DisableUI();
  setActive(Pausedpanel, true);
  playOnce(BtnClip);
  Ads::ShowMediumBanner(AdSize::MediumRectangle, AdPosition::TopLeft);
}

void GameManager::OnFailAfter(float time) { invoke("OnFailed", time); }

void GameManager::dropPendingSuccess() { cancelInvoke("OnSucess"); }

void GameManager::OnFailed() {
  dropPendingSuccess();
  Time::setTimeScale(0);
  AudioListener::setVolume(0);
  DisableUI();
  setActive(Failedpanel, true);
  playOnce(OnFailClip);
  Ads::ShowMediumBanner(AdSize::MediumRectangle, AdPosition::TopLeft);
  CustomAnalytics::logLevelFailed(std::string("Failed"), levelText());
}

// Differs from OnFailed() in resetting the shared count and in leaving the listener volume alone.
void GameManager::OnTimesUp1() {
  dropPendingSuccess();
  StaticVariable::count = 0;
  DisableUI();
  setActive(Failedpanel, true);
  Ads::ShowMediumBanner(AdSize::MediumRectangle, AdPosition::TopLeft);
  Time::setTimeScale(0);
  CustomAnalytics::logLevelFailed(std::string("Failed"), levelText());
}

// The controls go at once, but time keeps running because the delay is counted in scaled time. A
// failure inside the delay wins: after OnSucessAfter(2), an OnFailed() one second later cancels
// the call, so nothing is unlocked.
void GameManager::OnSucessAfter(float time) {
  DisableUI();
  invoke("OnSucess", time);
}

void GameManager::OnSucess() {
  // Applied on the win itself and not by a button, so the unlock holds whether the player goes on,
  // restarts or returns to the menu.
  UnlockRule::apply("UnlockedLevels");
  Time::setTimeScale(0);
  setActive(Sucesspanel, true);
  playOnce(OnSucessClip);
  Ads::ShowMediumBanner(AdSize::MediumRectangle, AdPosition::TopLeft);
  CustomAnalytics::logLevelCompleted(std::string("Success"), levelText());
}

void GameManager::StopTheTimeAfter() { Time::setTimeScale(0); }

// Leaves the time scale as it is, so a frozen game stays frozen behind the overlay until the
// routine sets it to 1.
void GameManager::leave(const char* routine, bool smallBanner) {
  Ads::ShowInterstitialAdWithCustomPriority();
  if (smallBanner) Ads::ShowSmallBanner(AdSize::Banner, AdPosition::Top);
  setActive(Quality_loading, true);
  startRoutine(routine);
}

void GameManager::OnResume() { leave("Resume_delay", true); }
void GameManager::OnRestart() { leave("Restart_delay", true); }
void GameManager::OnNext() { leave("Next_delay", true); }
void GameManager::OnMainMenu() { leave("Main_delay", false); }

Routine GameManager::Main_delay() {
  co_await WaitRealSeconds{3};
  Time::setTimeScale(1);
  Scenes::load("Main");
}

Routine GameManager::Restart_delay() {
  co_await WaitRealSeconds{3};
  setActive(Quality_loading, false);
  Time::setTimeScale(1);
  // This second is scaled, so it passes only because the time scale was set to 1 just above; the
  // reload comes about four seconds after the button. Other pending calls can fall due in that
  // second too.
  invoke("LoadOnRestart", 1);
}

// Loads no scene: play goes on where it was paused, and the pause panel stays up until the wait
// ends.
Routine GameManager::Resume_delay() {
  co_await WaitRealSeconds{3};
  setActive(Quality_loading, false);
  Time::setTimeScale(1);
  setActive(Pausedpanel, false);
  ShowInGameUI();
}

Routine GameManager::Next_delay() {
  co_await WaitRealSeconds{3};
  Time::setTimeScale(1);
  int s = Prefs::getInt("SelectedLevelIndex", 0);
  int n = ObjectivesHandler::instance ? ObjectivesHandler::instance->missionCount() : 0;
  // With 10 missions, index 3 goes on to 4, while 9 is not below 9 and takes the random draw.
  int next = s < n - 1 ? s + 1 : Random::range(0, n);  // the last mission goes on to a random one
  // Stored before the load, since the next scene's statement and mission setup both read this
  // index.
  Prefs::setInt("SelectedLevelIndex", next);
  Log::info("level" + std::to_string(next));
  int here = Scenes::activeBuildIndex();
  Scenes::load(OneSceneGame ? here : here + 1);
}

// The stored index is untouched, so the same mission starts again.
void GameManager::LoadOnRestart() { Scenes::load(Scenes::activeBuildIndex()); }

// The names given to invoke(), cancelInvoke() and startRoutine() above are registered here as ops;
// a renamed method needs its string changed in both places.
void GameManager::registerType() {
  ClassBuilder<GameManager>("GameManager")
      .staticField("instance", &GameManager::instance)
      .field("Sucesspanel", &GameManager::Sucesspanel)
      .field("Failedpanel", &GameManager::Failedpanel)
      .field("Pausedpanel", &GameManager::Pausedpanel)
      .field("Missionpanel", &GameManager::Missionpanel)
      .field("Quality_loading", &GameManager::Quality_loading)
      .field("InGameUI", &GameManager::InGameUI)
      .field("Controls", &GameManager::Controls)
      .field("OnSucessClip", &GameManager::OnSucessClip)
      .field("OnFailClip", &GameManager::OnFailClip)
      .field("BtnClip", &GameManager::BtnClip)
      .field("OneSceneGame", &GameManager::OneSceneGame)
      .field("Quality", &GameManager::Quality)
      .field("Statment", &GameManager::Statment)
      .op("MissionStatment", &GameManager::MissionStatment)
      .op("StartGamePlay", &GameManager::StartGamePlay)
      .op("OnClickPause", &GameManager::OnClickPause)
      .op("OnResume", &GameManager::OnResume)
      .op("OnRestart", &GameManager::OnRestart)
      .op("OnNext", &GameManager::OnNext)
      .op("OnMainMenu", &GameManager::OnMainMenu)
      .op("OnFailed", &GameManager::OnFailed)
      .op("OnFailAfter", &GameManager::OnFailAfter)
      .op("OnSucessAfter", &GameManager::OnSucessAfter)
      .op("OnSucess", &GameManager::OnSucess)
      .op("OnTimesUp1", &GameManager::OnTimesUp1)
      .op("StopTheTimeAfter", &GameManager::StopTheTimeAfter)
      .op("DisableUI", &GameManager::DisableUI)
      .op("ShowInGameUI", &GameManager::ShowInGameUI)
      .op("LoadOnRestart", &GameManager::LoadOnRestart)
      .op("Main_delay", &GameManager::Main_delay)
      .op("Restart_delay", &GameManager::Restart_delay)
      .op("Resume_delay", &GameManager::Resume_delay)
      .op("Next_delay", &GameManager::Next_delay);
}

}  // namespace mp
