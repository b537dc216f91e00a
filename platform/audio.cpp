/*
 * Loads WAV files into clips and plays them as voices held by one mixer service. A sound source
 * keeps no voice of its own: it starts, stops and queries them in the mixer by its handle. Its
 * play replaces the main voice, while one-shots pile up beside it. The frame step moves voices on
 * and drops those that ended; mix reads the positions without changing them.
 */
#include "platform/audio.h"

#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace mp {

std::unique_ptr<AudioClip> AudioClip::loadWav(const std::string& name, const std::string& path, std::string& error) {
  std::string bytes, why;
  if (Files::Status st = Files::read(path, bytes, why); st != Files::Status::Ok) {
    error = st == Files::Status::Missing ? "cannot read clip file '" + path + "'" : "clip file: " + why;
    return nullptr;
  }
  std::vector<char> data(bytes.begin(), bytes.end());
  // Copying the bytes allows a read at any offset, aligned or not. The caller makes sure that
  // enough bytes are left.
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, data.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, data.data() + at, 2);
    return v;
  };
  if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 || std::memcmp(data.data() + 8, "WAVE", 4) != 0) {
    error = "clip file '" + path + "' is no WAV file";
    return nullptr;
  }
  int channels = 0, rate = 0, bits = 0;
  size_t pos = 12;
  const char* pcm = nullptr;
  size_t pcmBytes = 0;
  while (pos + 8 <= data.size()) {
    uint32_t size = u32(pos + 4);
    // A chunk that claims more than the file holds is cut to what is left, which keeps the sample
    // copy inside the buffer. The loop condition keeps this subtraction from going below zero.
    if (size > data.size() - pos - 8) size = static_cast<uint32_t>(data.size() - pos - 8);
    // The 16 bytes asked for cover the last field read, the bit depth at offsets 22 and 23 from
    // the chunk's start.
    if (std::memcmp(data.data() + pos, "fmt ", 4) == 0 && size >= 16) {
      if (u16(pos + 8) != 1) {
        error = "clip file '" + path + "' is not plain PCM";
        return nullptr;
      }
      channels = u16(pos + 10);
      rate = static_cast<int>(u32(pos + 12));
      bits = u16(pos + 22);
    } else if (std::memcmp(data.data() + pos, "data", 4) == 0) {
      pcm = data.data() + pos + 8;
      pcmBytes = size;
    }
    // Chunks are padded to an even size: one of 5 bytes moves the position on by 8 + 5 + 1 = 14.
    pos += 8 + size + (size & 1);
  }
  // Checked after the walk, so the format and data chunks may come in either order.
  if (bits != 16 || channels < 1 || channels > 2 || rate <= 0 || !pcm) {
    error = "clip file '" + path + "' must be 16-bit PCM, mono or stereo";
    return nullptr;
  }
  size_t count = pcmBytes / 2;
  // 88200 bytes of stereo at 22050 Hz are 44100 samples, or 22050 frames, which last 1 second.
  auto clip = std::make_unique<AudioClip>(name, static_cast<double>(count / channels) / rate);
  clip->rate_ = rate;
  clip->channels_ = channels;
  clip->samples_.resize(count);
  std::memcpy(clip->samples_.data(), pcm, count * 2);
  return clip;
}

// --- mixer ---------------------------------------------------------------------------------------

Voice* AudioMixer::start(const AudioClip* clip, Handle source, bool loop, bool oneShot) {
  if (!clip) return nullptr;
  voices_.push_back({clip, source, 0, loop, oneShot, false});
  // The pointer goes into the vector, so it holds just until a voice is next added or removed.
  return &voices_.back();
}

void AudioMixer::stopSource(Handle source, bool oneShotsToo) {
  for (auto& v : voices_)
    if (v.source == source && (oneShotsToo || !v.oneShot)) v.done = true;
  std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

const Voice* AudioMixer::mainVoice(Handle source) const {
  for (auto& v : voices_)
    if (v.source == source && !v.oneShot && !v.done) return &v;
  return nullptr;
}

void AudioMixer::frameStep(double, double unscaledDt) {
  for (auto& v : voices_) {
    // Real time keeps sounds running at normal speed while game time is slowed or stopped.
    v.position += unscaledDt;
    if (v.position >= v.clip->length()) {
      // A looping voice keeps its overshoot: at 2.1 s in a 2 s clip it goes on from 0.1 s. An
      // empty clip ends instead, as subtracting a zero length would loop forever.
      if (v.loop && v.clip->length() > 0) {
        while (v.position >= v.clip->length()) v.position -= v.clip->length();
      } else {
        v.done = true;
      }
    }
  }
  std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

// The buffer must hold two floats per frame, left then right; its old contents are overwritten.
void AudioMixer::mix(float* out, int frames, int rate) {
  std::fill(out, out + frames * 2, 0.0f);
  for (auto& v : voices_) {
    auto* src = static_cast<SoundSource*>(HandleTable::lookup(v.source));
    // A voice whose source no longer resolves is mixed at full source volume.
    float gain = listenerVolume_ * (src ? src->volume : 1.0f);
    const AudioClip& c = *v.clip;
    if (c.samples().empty()) continue;
    size_t clipFrames = c.samples().size() / static_cast<size_t>(c.channels());
    for (int i = 0; i < frames; ++i) {
      double t = v.position + static_cast<double>(i) / rate;
      // Takes the clip frame at or before the time, with no blending. For a 22050 Hz clip mixed at
      // 48000 Hz, output frame 3 from the start falls at 1.38 and reads clip frame 1.
      auto f = static_cast<size_t>(t * c.sampleRate());
      if (v.loop) f %= clipFrames;
      if (f >= clipFrames) break;
      float l = c.samples()[f * static_cast<size_t>(c.channels())] / 32768.0f;
      float r = c.channels() == 2 ? c.samples()[f * 2 + 1] / 32768.0f : l;
      out[i * 2] += l * gain;
      out[i * 2 + 1] += r * gain;
    }
  }
}

float AudioListener::volume() { return Engine::current().service<AudioMixer>().listenerVolume(); }
void AudioListener::setVolume(float v) { Engine::current().service<AudioMixer>().setListenerVolume(v); }

// --- sound source --------------------------------------------------------------------------------

void SoundSource::play() {
  auto& m = Engine::current().service<AudioMixer>();
  // The old main voice stops before the enabled test, so play on a disabled source leaves it
  // without one. One-shots carry on.
  m.stopSource(handle(), false);
  if (isActiveAndEnabled()) m.start(clip, handle(), loop, false);
}

void SoundSource::stop() { Engine::current().service<AudioMixer>().stopSource(handle(), false); }

void SoundSource::playOneShot(const AudioClip* c, float) {
  if (!c || !isActiveAndEnabled()) return;
  Engine::current().service<AudioMixer>().start(c, handle(), false, true);
}

bool SoundSource::isPlaying() const {
  const AudioMixer* m = Engine::current().findService<AudioMixer>();
  return m && m->mainVoice(handle()) != nullptr;
}

void SoundSource::onEnable() {
  if (playOnAwake && clip) play();
}

// One-shots are cut here too, whereas stop lets them finish.
void SoundSource::onDisable() { Engine::current().service<AudioMixer>().stopSource(handle(), true); }
void SoundSource::onDestroy() { Engine::current().service<AudioMixer>().stopSource(handle(), true); }

void SoundSource::registerType() {
  ClassBuilder<SoundSource>("SoundSource")
      .field("clip", &SoundSource::clip)
      .field("volume", &SoundSource::volume)
      .field("loop", &SoundSource::loop)
      .field("playOnAwake", &SoundSource::playOnAwake)
      .readOnly("playing", &SoundSource::isPlaying)
      .op("Play", &SoundSource::play)
      .op("Stop", &SoundSource::stop);
}

}  // namespace mp
