// The panel manager of the vehicle-mode scene: reads the selected level on wake, types the level's
// message, and runs pause, resume, restart, home, next, failure and success. It holds the shared
// scene objects (minimap, countdown, pause button, parking gauge) that the level controllers and
// the parking targets switch.
#pragma once

#include "platform/component.h"

#include <string>
#include <vector>

namespace mp {

class UiManager : public Component {
 public:
  /// The scene's panel manager; set on wake.
  static Ref<UiManager> instance;

  /// The selected level, read from "SelectedLevelIndex" on wake.
  int32_t LevelIndex = 0;
  Ref<GameObject> Pause;
  Ref<GameObject> PausePannel;
  Ref<GameObject> CompletePannel;
  Ref<GameObject> FailPannel;
  /// Full-screen and above every panel while a leaving delay runs; it takes clicks.
  Ref<GameObject> Quality_loading;
  Ref<GameObject> ParkingImage;
  Ref<GameObject> Timer;
  Ref<GameObject> MapPlayer;
  Ref<GameObject> Map;
  /// One message per level, indexed by LevelIndex.
  std::vector<std::string> Messages;
  Ref<GameObject> TutorialText;
  Ref<GameObject> Tutorial;

  void awake() override;
  void start() override;

  void PauseButton();
  void ResumeButton();
  void RestartButton_pause();
  void RestartButton_fail();
  void RestartButton_success();
  void HomeButton_pause();
  void HomeButton_fail();
  void HomeButton_success();
  void NextLevelButton();
  void TutorailStart();
  void TutorailEnd() {}
  void ResetPosition() {}

  void OnTimesUp();
  void OnFail();
  void SuccessPannel();

  Routine Resume_delay();
  Routine Restart_delay();
  Routine Home_delay();
  Routine Next_Delay();

  /// Whether the level has its result (success, failure or time up). While it has, the parking
  /// targets do not park, and pause, time up and failure do nothing: one result per level.
  bool hasResult() const { return hasResult_; }
  /// Whether a leaving button's delay (resume, restart, home, next) is running; further leaving
  /// presses do nothing meanwhile, so one press acts once.
  bool leaving() const { return leaving_; }

  static void registerType();

 private:
  void restart();
  void home();
  /// Unless the level is already being left: the ads of leaving (the interstitial, and the small
  /// banner unless it is the menu), the overlay, the level marked as leaving, the delay routine.
  void leave(const char* routine, bool smallBanner);
  static std::string levelText();
  bool hasResult_ = false;
  bool leaving_ = false;
};

}  // namespace mp
