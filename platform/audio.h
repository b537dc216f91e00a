// Audio: clips, sound sources and the mixer that plays them. Headless the mixer is silent and
// only advances playback with real time; the window hands its mix to the audio device.
#pragma once

#include "platform/component.h"
#include "platform/engine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mp {

/// A sound, loaded from the content's clips (16-bit PCM WAV). Clips live for the process.
class AudioClip {
 public:
  AudioClip(std::string name, double length) : name_(std::move(name)), length_(length) {}
  const std::string& name() const { return name_; }
  /// Length in seconds.
  double length() const { return length_; }
  int sampleRate() const { return rate_; }
  int channels() const { return channels_; }
  /// Interleaved samples, for the window's mixer.
  const std::vector<int16_t>& samples() const { return samples_; }

  /// Reads a WAV file; nullptr with `error` set when it is no 16-bit PCM WAV.
  static std::unique_ptr<AudioClip> loadWav(const std::string& name, const std::string& path, std::string& error);

 private:
  std::string name_;
  double length_;
  int rate_ = 44100;
  int channels_ = 1;
  std::vector<int16_t> samples_;
};

/// One playing sound.
struct Voice {
  const AudioClip* clip = nullptr;
  Handle source;        ///< the SoundSource that plays it (none for a front end's own sound)
  double position = 0;  ///< seconds into the clip, by the game's clock (it ends the voice)
  double heard = 0;     ///< seconds into the clip the mix has reached (ahead of `position` by what waits at the device)
  bool loop = false;
  bool oneShot = false;
  bool done = false;
  float gain = 1;   ///< on top of the source's volume: a one-shot's volume scale, an own sound's level
  float pitch = 1;  ///< playback rate: 2 plays an octave up in half the time
  uint32_t own = 0; ///< a front end's own sound: its number (see AudioMixer::startOwn); 0 for a source's
};

/// Plays voices. The listener volume scales everything heard.
class AudioMixer : public Service {
 public:
  /// The range a voice's pitch is held to: beyond it a clip no longer sounds like itself.
  static constexpr float kMinPitch = 0.25f, kMaxPitch = 4.0f;

  float listenerVolume() const { return listenerVolume_; }
  void setListenerVolume(float v) { listenerVolume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
  Voice* start(const AudioClip* clip, Handle source, bool loop, bool oneShot);
  /// Stops the source's voices (its one-shots too when asked); own sounds are not a source's.
  void stopSource(Handle source, bool oneShotsToo);
  const Voice* mainVoice(Handle source) const;
  const std::vector<Voice>& voices() const { return voices_; }

  /// Starts a sound of a front end's own, played through no sound source (the window's engine,
  /// thump and chime); the listener volume still scales it. Returns its number for tune(), ownVoice()
  /// and stopOwn(); 0 without a clip.
  uint32_t startOwn(const AudioClip* clip, bool loop, float gain, float pitch = 1);
  /// Sets an own sound's gain (held to 0..1; not a number: 0) and pitch (held to kMinPitch..kMaxPitch;
  /// not a number: 1). Nothing happens once it has ended.
  void tune(uint32_t id, float gain, float pitch);
  /// The own sound with that number while it plays; nullptr once it ended or was stopped.
  const Voice* ownVoice(uint32_t id) const;
  void stopOwn(uint32_t id);

  /// Advances every voice by real time at its pitch and drops the ones that ended.
  void frameStep(double dt, double unscaledDt) override;
  /// Mixes `frames` stereo frames at `rate` into `out` (what the window hands the audio device):
  /// each voice on from where the last mix left it, at its pitch, interpolated between the clip's
  /// samples, and every sample held to -1..1. One mix follows on from the last without a seam
  /// however the frames and the device's chunks fall.
  void mix(float* out, int frames, int rate);

  /// A gain as the mixer uses it: 0..1, and 0 for what is not a number.
  static float safeGain(float g);
  /// A pitch as the mixer uses it: kMinPitch..kMaxPitch, and 1 for what is not a number.
  static float safePitch(float p);

 private:
  float listenerVolume_ = 1;
  std::vector<Voice> voices_;
  uint32_t nextOwn_ = 1;
};

/// The listener volume of the current run, for game code.
class AudioListener {
 public:
  static float volume();
  static void setVolume(float v);
};

/// A sound source on an object: a clip to play, its volume, and one-shots on top.
class SoundSource : public Component {
 public:
  const AudioClip* clip = nullptr;
  float volume = 1;
  bool loop = false;
  bool playOnAwake = false;

  void play();
  void stop();
  /// Plays `c` once on top of what the source plays, at `volumeScale` (0..1) of its volume.
  void playOneShot(const AudioClip* c, float volumeScale = 1);
  bool isPlaying() const;
  const AudioClip* getClip() const { return clip; }
  void setClip(const AudioClip* const& c) { clip = c; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  static void registerType();
};

}  // namespace mp
