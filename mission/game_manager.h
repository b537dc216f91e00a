// The play controller of a mission-mode level: statement with the game frozen, play, pause,
// failure, time-up and success, and the panel buttons that leave the level. It makes the level's
// ad and analytics calls and applies the unlock rule on success.
#pragma once

#include "platform/audio.h"
#include "platform/component.h"
#include "platform/ui.h"

#include <string>

namespace mp {

class GameManager : public Component {
 public:
  /// The scene's controller; set at scene start.
  static Ref<GameManager> instance;

  Ref<GameObject> Sucesspanel;
  Ref<GameObject> Failedpanel;
  Ref<GameObject> Pausedpanel;
  Ref<GameObject> Missionpanel;
  Ref<GameObject> Quality_loading;
  Ref<GameObject> InGameUI;
  /// Switched through the canvas itself; its object stays active.
  Ref<Canvas> Controls;
  const AudioClip* OnSucessClip = nullptr;
  const AudioClip* OnFailClip = nullptr;
  const AudioClip* BtnClip = nullptr;
  /// True: the next level reloads this scene; false: it loads the next scene in build order.
  bool OneSceneGame = false;
  Ref<GameObject> Quality;
  Ref<Label> Statment;

  void start() override;

  void MissionStatment();
  void StartGamePlay();
  void OnClickPause();
  void OnResume();
  void OnRestart();
  void OnNext();
  void OnMainMenu();
  void OnFailed();
  void OnFailAfter(float time);
  void OnSucessAfter(float time);
  void OnSucess();
  void OnTimesUp1();
  void StopTheTimeAfter();
  void DisableUI();
  void ShowInGameUI();
  void LoadOnRestart();

  Routine Main_delay();
  Routine Restart_delay();
  Routine Resume_delay();
  Routine Next_delay();

  static void registerType();

 private:
  void playOnce(const AudioClip* clip);
  /// The ads of leaving (the interstitial, and the small banner unless it is the menu), the loading
  /// overlay, then the delay routine that leaves.
  void leave(const char* routine, bool smallBanner);
  /// A failure holds the success for good: the pending call must not come back when a restart
  /// runs scaled time again before the reload.
  void dropPendingSuccess();
  static std::string levelText();
};

}  // namespace mp
