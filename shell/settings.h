// The settings panel: three graphics presets, sound-effects, music and steering sliders, and a
// "recommended" toggle that puts all three back to full. Values persist in the progress store; the
// two volumes go at once to the sound manager's channels.
#pragma once

#include "platform/component.h"
#include "platform/ui.h"

namespace mp {

class SoundsManager;
class SoundSource;

class Settings : public Component {
 public:
  bool IsMainMenu = true;
  Ref<Slider> SoundsSlider;
  Ref<Slider> MusicSlider;
  Ref<Slider> SteerSenstivitySlider;
  Ref<Toggle> SteerSenstivityToggle;
  bool Recomended = true;

  void awake() override;

  void RecomendedSenstivty(Ref<Toggle> tgl);
  void OnSoundValueChange(Ref<Slider> slider);
  void OnMusicValueChange(Ref<Slider> slider);
  void OnSteerSenstivtyValueChange(Ref<Slider> slider);
  void GraphicsLow();
  void GraphicsMedium();
  void GraphicsHigh();
  void DisableLoading() {}

  static void registerType();

 private:
  /// A manual change leaves the recommended state; false when the toggle is missing.
  bool leaveRecommended();
  /// A volume slider moved: the recommended state left, the source's volume and its entry set.
  void volumeChange(Ref<Slider> slider, Ref<SoundSource> SoundsManager::*source, const char* key);
  void logLevelAndSchedule();
};

}  // namespace mp
