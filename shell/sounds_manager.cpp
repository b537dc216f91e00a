/*
 * Plays music on one sound source and effects on another. Instance() caches the manager that it
 * finds or copies from the template, and start() lets that one survive scene loads while a second
 * one destroys itself. Music requests pick a random track from the menu or the in-game list;
 * effect requests all share one channel through playEffect().
 */
#include "shell/sounds_manager.h"

#include "platform/engine.h"
#include "platform/progress_store.h"
#include "platform/random.h"

namespace mp {

Ref<SoundsManager> SoundsManager::_instance;

SoundsManager* SoundsManager::Instance() {
  // The scene search runs only while the cached reference is empty, and the template is copied
  // only if that search finds nothing.
  if (!_instance) _instance = Objects::findObjectOfType<SoundsManager>();
  if (!_instance) {
    if (GameObject* t = Objects::loadTemplate("SoundsManager"))
      if (GameObject* copy = Objects::instantiate(*t)) _instance = copy->getComponent<SoundsManager>();
  }
  return _instance.get();
}

Ref<SoundsManager> SoundsManager::instanceRef() { return Instance(); }

void SoundsManager::start() {
  // One manager per run: a scene that carries its own manager would otherwise add one more
  // surviving manager, with a second music track, on every load of that scene.
  SoundsManager* in = Instance();
  if (in && in != this) {
    Objects::destroy(&gameObject());
    return;
  }
  Objects::keepAcrossLoads(&gameObject());
}

void SoundsManager::Init() {
  SoundsManager* in = Instance();
  // Both volumes are set before the menu track starts, so it begins at the stored level. A volume
  // that was never stored counts as 1.
  if (in && in->SourceAudio_sounds) in->SourceAudio_sounds->volume = Prefs::getFloat("SoundsVolume", 1.0f);
  if (in && in->SourceAudio_music) in->SourceAudio_music->volume = Prefs::getFloat("MusicVolume", 1.0f);
  playRandom(MainMenuBGs);
}

void SoundsManager::ToGamePlay() { playRandom(InGameBGs); }
void SoundsManager::ToMainMenu() { playRandom(MainMenuBGs); }

void SoundsManager::playRandom(const std::vector<const AudioClip*>& tracks) {
  if (tracks.empty() || !SourceAudio_music) return;
  // The index must stay below the track count, so this relies on range() leaving out its upper
  // bound: three tracks give 0, 1 or 2. The empty list was turned away above.
  SourceAudio_music->clip = tracks[static_cast<size_t>(Random::range(0, static_cast<int>(tracks.size())))];
  SourceAudio_music->play();
}

void SoundsManager::playEffect(const AudioClip* clip) {
  if (!SourceAudio_sounds) return;
  // The channel holds one clip, so a new effect takes the place of the last.
  SourceAudio_sounds->clip = clip;
  SourceAudio_sounds->play();
}

void SoundsManager::PlaySound(const AudioClip* clip) { playEffect(clip); }
void SoundsManager::PlayNitroSound() { playEffect(NITRO); }
void SoundsManager::PlayButtonSound() { playEffect(ButtonClip); }

void SoundsManager::StopNitroSound() {
  // The channel is shared, so it is stopped only while it still holds the nitro clip; a button
  // sound set since then plays on.
  if (SourceAudio_sounds && SourceAudio_sounds->clip == NITRO) SourceAudio_sounds->stop();
}

void SoundsManager::SoundsVolume(float vol) {
  if (SourceAudio_sounds) SourceAudio_sounds->volume = vol;
}

void SoundsManager::MusicVolume(float vol) {
  if (SourceAudio_music) SourceAudio_music->volume = vol;
}

void SoundsManager::registerType() {
  ClassBuilder<SoundsManager>("SoundsManager")
      .field("SourceAudio_sounds", &SoundsManager::SourceAudio_sounds)
      .field("SourceAudio_music", &SoundsManager::SourceAudio_music)
      .field("ButtonClip", &SoundsManager::ButtonClip)
      .field("NITRO", &SoundsManager::NITRO)
      .field("InGameBGs", &SoundsManager::InGameBGs)
      .field("MainMenuBGs", &SoundsManager::MainMenuBGs)
      .staticField("_instance", &SoundsManager::_instance)
      .staticOp("Instance", &SoundsManager::instanceRef)
      .op("Init", &SoundsManager::Init)
      .op("ToGamePlay", &SoundsManager::ToGamePlay)
      .op("ToMainMenu", &SoundsManager::ToMainMenu)
      .op("PlaySound", &SoundsManager::PlaySound)
      .op("PlayNitroSound", &SoundsManager::PlayNitroSound)
      .op("StopNitroSound", &SoundsManager::StopNitroSound)
      .op("PlayButtonSound", &SoundsManager::PlayButtonSound)
      .op("PlayDefaultSound", &SoundsManager::PlayDefaultSound)
      .op("SoundsVolume", &SoundsManager::SoundsVolume)
      .op("MusicVolume", &SoundsManager::MusicVolume);
}

}  // namespace mp
