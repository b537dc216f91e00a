/*
 * Keeps the panel's widgets, the progress store and the sound channels in step. On waking, stored
 * values fill the sliders and the toggle, the recommended state may then overwrite them, and the
 * channels take their volumes from the sliders last. A slider moved by hand clears the recommended
 * flag before its own value is stored. The graphics presets stand apart: they set the quality
 * level and write nothing to the store here.
 */
#include "shell/settings.h"

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "shell/sounds_manager.h"

namespace mp {

// A missing widget or sound source ends each operation at the step that needs it; what was stored
// before stays stored.

void Settings::awake() {
  if (!SoundsSlider) return;
  SoundsSlider->setValue(Prefs::getFloat("SoundsVolume", 1.0f));
  if (!MusicSlider) return;
  MusicSlider->setValue(Prefs::getFloat("MusicVolume", 1.0f));
  if (!SteerSenstivitySlider) return;
  SteerSenstivitySlider->setValue(Prefs::getFloat("SteerSenstivity", 1.0f));

  // An absent entry counts as recommended; a stored value other than 1 does not.
  bool r = Prefs::getInt("RecomendedTiltSenstivity", 1) == 1;
  if (!SteerSenstivityToggle) return;
  SteerSenstivityToggle->setIsOn(r);
  Recomended = r;
  // Must come before the channels read the sliders below: with the flag at 1, a stored
  // SoundsVolume of 0.4 is first shown, then replaced by 1 in both slider and store.
  if (r) RecomendedSenstivty(SteerSenstivityToggle);

  SoundsManager* sm = SoundsManager::Instance();
  if (!sm || !sm->SourceAudio_sounds) return;
  sm->SourceAudio_sounds->volume = SoundsSlider->value();
  if (!sm->SourceAudio_music) return;
  sm->SourceAudio_music->volume = MusicSlider->value();
}

void Settings::RecomendedSenstivty(Ref<Toggle> tgl) {
  if (!tgl) return;
  // Switching off stores only the flag; the sliders and their entries keep their values.
  if (!tgl->isOn()) {
    Prefs::setInt("RecomendedTiltSenstivity", 0);
    tgl->setIsOn(false);
    return;
  }
  // All four entries are written before the sliders are checked, so a missing one cuts short only
  // what is shown and heard.
  Prefs::setInt("RecomendedTiltSenstivity", 1);
  Prefs::setFloat("SteerSenstivity", 1.0f);
  Prefs::setFloat("MusicVolume", 1.0f);
  Prefs::setFloat("SoundsVolume", 1.0f);
  if (!SteerSenstivitySlider) return;
  SteerSenstivitySlider->setValue(1.0f);
  if (!SoundsSlider) return;
  SoundsSlider->setValue(Prefs::getFloat("SoundsVolume", 1.0f));
  if (!MusicSlider) return;
  MusicSlider->setValue(Prefs::getFloat("MusicVolume", 1.0f));
  tgl->setIsOn(true);
  // Setting a slider from code runs no change handler, so the channels are set here too: the
  // sliders would otherwise show full volume over quiet sound.
  SoundsManager* sm = SoundsManager::Instance();
  if (!sm) return;
  if (sm->SourceAudio_sounds) sm->SourceAudio_sounds->volume = SoundsSlider->value();
  if (sm->SourceAudio_music) sm->SourceAudio_music->volume = MusicSlider->value();
}

bool Settings::leaveRecommended() {
  if (!SteerSenstivityToggle) return false;
  SteerSenstivityToggle->setIsOn(false);
  Prefs::setInt("RecomendedTiltSenstivity", 0);
  return true;
}

// The member pointer picks the manager's channel, so both volume handlers share these steps. The
// flag is cleared even when the slider is null, but the volume is stored only once its channel is
// found.
void Settings::volumeChange(Ref<Slider> slider, Ref<SoundSource> SoundsManager::*source, const char* key) {
  if (!leaveRecommended() || !slider) return;
  SoundsManager* sm = SoundsManager::Instance();
  if (!sm || !(sm->*source)) return;
  (sm->*source)->volume = slider->value();
  Prefs::setFloat(key, slider->value());
}

void Settings::OnSoundValueChange(Ref<Slider> slider) {
  volumeChange(slider, &SoundsManager::SourceAudio_sounds, "SoundsVolume");
}

void Settings::OnMusicValueChange(Ref<Slider> slider) {
  volumeChange(slider, &SoundsManager::SourceAudio_music, "MusicVolume");
}

void Settings::OnSteerSenstivtyValueChange(Ref<Slider> slider) {
  if (!leaveRecommended() || !slider || !SteerSenstivitySlider) return;
  SteerSenstivitySlider->setValue(slider->value());
  Prefs::setFloat("SteerSenstivity", slider->value());
}

// Logs the level in force at the call: a preset that calls this before setLevel logs the level it
// is leaving, one that calls it afterwards logs the new one.
void Settings::logLevelAndSchedule() {
  Log::info("current settings: " + std::to_string(Quality::level()));
  if (IsMainMenu) invoke("DisableLoading", 1);
}

void Settings::GraphicsLow() {
  logLevelAndSchedule();
  Quality::setLevel(0);
}

// The presets configured for the build skip level 1: medium is level 2.
void Settings::GraphicsMedium() {
  logLevelAndSchedule();
  Quality::setLevel(2);
}

void Settings::GraphicsHigh() {
  Quality::setLevel(5);
  logLevelAndSchedule();
}

void Settings::registerType() {
  ClassBuilder<Settings>("Settings")
      .field("IsMainMenu", &Settings::IsMainMenu)
      .field("SoundsSlider", &Settings::SoundsSlider)
      .field("MusicSlider", &Settings::MusicSlider)
      .field("SteerSenstivitySlider", &Settings::SteerSenstivitySlider)
      .field("SteerSenstivityToggle", &Settings::SteerSenstivityToggle)
      .field("Recomended", &Settings::Recomended)
      .op("RecomendedSenstivty", &Settings::RecomendedSenstivty)
      .op("OnSoundValueChange", &Settings::OnSoundValueChange)
      .op("OnMusicValueChange", &Settings::OnMusicValueChange)
      .op("OnSteerSenstivtyValueChange", &Settings::OnSteerSenstivtyValueChange)
      .op("GraphicsLow", &Settings::GraphicsLow)
      .op("GraphicsMedium", &Settings::GraphicsMedium)
      .op("GraphicsHigh", &Settings::GraphicsHigh)
      .op("DisableLoading", &Settings::DisableLoading);
}

}  // namespace mp
