// The one long-lived owner of the background music and of a shared sound-effects channel. Reached
// from anywhere through Instance(), which finds or creates it; it survives scene loads.
#pragma once

#include "platform/audio.h"
#include "platform/component.h"

#include <vector>

namespace mp {

class SoundsManager : public Component {
 public:
  Ref<SoundSource> SourceAudio_sounds;
  Ref<SoundSource> SourceAudio_music;
  const AudioClip* ButtonClip = nullptr;
  const AudioClip* NITRO = nullptr;
  std::vector<const AudioClip*> InGameBGs;
  std::vector<const AudioClip*> MainMenuBGs;

  /// The manager in use: the first active one in the loaded scenes, or else a copy of the
  /// "SoundsManager" template. Null only when neither exists (the template is missing).
  static SoundsManager* Instance();

  void start() override;

  void Init();
  void ToGamePlay();
  void ToMainMenu();
  void PlaySound(const AudioClip* clip);
  void PlayNitroSound();
  void StopNitroSound();
  void PlayButtonSound();
  void PlayDefaultSound() {}
  void SoundsVolume(float vol);
  void MusicVolume(float vol);

  static void registerType();

 private:
  static Ref<SoundsManager> _instance;
  static Ref<SoundsManager> instanceRef();
  void playRandom(const std::vector<const AudioClip*>& tracks);
  void playEffect(const AudioClip* clip);
};

}  // namespace mp
