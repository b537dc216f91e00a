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
  Handle source;        ///< the SoundSource that plays it
  double position = 0;  ///< seconds from the start
  bool loop = false;
  bool oneShot = false;
  bool done = false;
};

/// Plays voices. The listener volume scales everything heard.
class AudioMixer : public Service {
 public:
  float listenerVolume() const { return listenerVolume_; }
  void setListenerVolume(float v) { listenerVolume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
  Voice* start(const AudioClip* clip, Handle source, bool loop, bool oneShot);
  void stopSource(Handle source, bool oneShotsToo);
  const Voice* mainVoice(Handle source) const;
  const std::vector<Voice>& voices() const { return voices_; }
  /// Advances every voice by real time and drops the ones that ended.
  void frameStep(double dt, double unscaledDt) override;
  /// Mixes `frames` stereo frames at `rate` into `out` (the window's audio callback).
  void mix(float* out, int frames, int rate);

 private:
  float listenerVolume_ = 1;
  std::vector<Voice> voices_;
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
