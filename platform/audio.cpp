/*
 * Turns WAV files into sample buffers and plays them through one shared list of voices. Sound
 * sources and a front end's own sounds both add entries to that list; a source's are found again
 * by its handle, the others by a nonzero number. Two separate steps then move each voice:
 * frameStep() advances `position`, which decides when it ends, while mix() advances `heard`, which
 * decides which samples come next. mix() never removes a voice, so without frameStep() finished
 * ones stay in the list.
 */
#include "platform/audio.h"

#include "platform/files.h"

#include <algorithm>
#include <cmath>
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
  // Copied out with memcpy because a chunk's fields may sit at any alignment in the buffer. The
  // value takes the host's byte order, which matches WAV only on a little-endian machine.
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
    // A chunk that claims more bytes than remain is cut to what is there, so a truncated file
    // still loads and the later copy stays inside the buffer.
    if (size > data.size() - pos - 8) size = static_cast<uint32_t>(data.size() - pos - 8);
    // The 16 bytes required here cover every field read below, the last of which ends at pos + 24.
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
    // RIFF pads chunks of odd size to an even boundary: a 5-byte chunk moves `pos` on by 8 + 5 + 1
    // = 14.
    pos += 8 + size + (size & 1);
  }
  if (bits != 16 || channels < 1 || channels > 2 || rate <= 0 || !pcm) {
    error = "clip file '" + path + "' must be 16-bit PCM, mono or stereo";
    return nullptr;
  }
  size_t count = pcmBytes / 2;
  // Length counts whole frames: 176400 bytes of stereo at 44100 Hz are 88200 samples, 44100
  // frames, 1 second.
  auto clip = std::make_unique<AudioClip>(name, static_cast<double>(count / channels) / rate);
  clip->rate_ = rate;
  clip->channels_ = channels;
  clip->samples_.resize(count);
  std::memcpy(clip->samples_.data(), pcm, count * 2);
  return clip;
}

// --- mixer ---------------------------------------------------------------------------------------

float AudioMixer::safeGain(float g) { return g > 0 ? (g < 1 ? g : 1.0f) : 0.0f; }  // NaN fails g > 0

// NaN needs its own test, since std::clamp would pass it through; infinities are simply clamped.
float AudioMixer::safePitch(float p) {
  if (std::isnan(p)) return 1;
  return std::clamp(p, kMinPitch, kMaxPitch);
}

// The returned pointer points into `voices_`, so use it at once: adding or erasing a voice can
// invalidate it.
Voice* AudioMixer::start(const AudioClip* clip, Handle source, bool loop, bool oneShot) {
  if (!clip) return nullptr;
  Voice& v = voices_.emplace_back();
  v.clip = clip;
  v.source = source;
  v.loop = loop;
  v.oneShot = oneShot;
  return &v;
}

// Voices with an `own` number are skipped explicitly, because their default handle could equal the
// one passed in.
void AudioMixer::stopSource(Handle source, bool oneShotsToo) {
  for (auto& v : voices_)
    if (!v.own && v.source == source && (oneShotsToo || !v.oneShot)) v.done = true;
  std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

const Voice* AudioMixer::mainVoice(Handle source) const {
  for (auto& v : voices_)
    if (!v.own && v.source == source && !v.oneShot && !v.done) return &v;
  return nullptr;
}

uint32_t AudioMixer::startOwn(const AudioClip* clip, bool loop, float gain, float pitch) {
  if (!clip) return 0;
  Voice v;
  v.clip = clip;
  v.loop = loop;
  v.oneShot = !loop;
  v.gain = safeGain(gain);
  v.pitch = safePitch(pitch);
  v.own = nextOwn_++;
  if (nextOwn_ == 0) nextOwn_ = 1;  // 0 stays "a source's voice"
  voices_.push_back(v);
  return v.own;
}

// The check on `id` matters: every source's voice has `own` 0, so tuning number 0 would otherwise
// change them all.
void AudioMixer::tune(uint32_t id, float gain, float pitch) {
  for (auto& v : voices_)
    if (id && v.own == id) {
      v.gain = safeGain(gain);
      v.pitch = safePitch(pitch);
    }
}

const Voice* AudioMixer::ownVoice(uint32_t id) const {
  for (auto& v : voices_)
    if (id && v.own == id && !v.done) return &v;
  return nullptr;
}

void AudioMixer::stopOwn(uint32_t id) {
  if (id) std::erase_if(voices_, [id](const Voice& v) { return v.own == id; });
}

void AudioMixer::frameStep(double, double unscaledDt) {
  for (auto& v : voices_) {
    v.position += unscaledDt * v.pitch;
    if (v.position >= v.clip->length()) {
      // A looping voice keeps its overshoot: at 2.1 s in a 2 s clip it goes on from 0.1 s. A clip
      // of zero length ends even when looping, as fmod by zero gives NaN.
      if (v.loop && v.clip->length() > 0) {
        v.position = std::fmod(v.position, v.clip->length());
      } else {
        v.done = true;
      }
    }
  }
  std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

void AudioMixer::mix(float* out, int frames, int rate) {
  // Cleared before the early return, so a rate of zero still leaves silence in the buffer, which
  // holds two floats per frame.
  std::fill(out, out + frames * 2, 0.0f);
  if (frames <= 0 || rate <= 0) return;
  for (auto& v : voices_) {
    // The source's volume is read anew on each mix, so a change applies to voices already playing.
    // A handle that finds no source counts as volume 1.
    auto* src = static_cast<SoundSource*>(v.own ? nullptr : HandleTable::lookup(v.source));
    float gain = safeGain(listenerVolume_) * safeGain(src ? src->volume : 1.0f) * safeGain(v.gain);
    const AudioClip& c = *v.clip;
    if (c.samples().empty()) continue;
    const size_t ch = static_cast<size_t>(c.channels());
    const size_t clipFrames = c.samples().size() / ch;
    // `step` is clip frames per output frame: a 22050 Hz clip at pitch 1 on a 44100 Hz device
    // gives 0.5, so every second output frame falls halfway between two samples.
    const double start = v.heard * c.sampleRate(), step = safePitch(v.pitch) * c.sampleRate() / rate;
    v.heard += frames * step / c.sampleRate();
    if (v.loop) v.heard = std::fmod(v.heard, c.length());
    if (gain <= 0) continue;  // unheard, but it has moved on all the same
    auto sample = [&](size_t f, size_t channel) { return c.samples()[f * ch + channel] / 32768.0f; };
    for (int i = 0; i < frames; ++i) {
      // Between two of the clip's samples, weighed by the distance to each: a clip made at a lower
      // rate, or played at another pitch, without the grit of repeated samples.
      double at = start + i * step;
      auto f = static_cast<size_t>(at);
      float w = static_cast<float>(at - static_cast<double>(f));
      size_t g = f + 1;
      if (v.loop) {
        // Both indices wrap, so the last frame of a loop blends into the first: with 100 frames, f
        // = 99 pairs with g = 0.
        f %= clipFrames;
        g %= clipFrames;
      } else if (f >= clipFrames) {
        break;
      } else if (g >= clipFrames) {
        // The last frame has no successor and blends with itself, holding its level.
        g = f;
      }
      float l = sample(f, 0) + (sample(g, 0) - sample(f, 0)) * w;
      float r = ch == 2 ? sample(f, 1) + (sample(g, 1) - sample(f, 1)) * w : l;
      out[i * 2] += l * gain;
      out[i * 2 + 1] += r * gain;
    }
  }
  // Voices on top of each other may add up past full scale: clip rather than wrap or hand the
  // device more than it can play.
  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

float AudioListener::volume() { return Engine::current().service<AudioMixer>().listenerVolume(); }
void AudioListener::setVolume(float v) { Engine::current().service<AudioMixer>().setListenerVolume(v); }

// --- sound source --------------------------------------------------------------------------------

void SoundSource::play() {
  auto& m = Engine::current().service<AudioMixer>();
  // Stopping first keeps at most one main voice per source and leaves its one-shots running. It
  // happens even if the source is inactive or has no clip, so play() then only silences it.
  m.stopSource(handle(), false);
  if (isActiveAndEnabled()) m.start(clip, handle(), loop, false);
}

void SoundSource::stop() { Engine::current().service<AudioMixer>().stopSource(handle(), false); }

// The scale is fixed in the voice at the start, while the source's own volume still multiplies it
// at every mix.
void SoundSource::playOneShot(const AudioClip* c, float volumeScale) {
  if (!c || !isActiveAndEnabled()) return;
  if (Voice* v = Engine::current().service<AudioMixer>().start(c, handle(), false, true)) v->gain = AudioMixer::safeGain(volumeScale);
}

// One-shots don't count as playing, and without a mixer the answer is false.
bool SoundSource::isPlaying() const {
  const AudioMixer* m = Engine::current().findService<AudioMixer>();
  return m && m->mainVoice(handle()) != nullptr;
}

// Disabling drops the voices, so a source enabled again starts its clip from the beginning, and
// only with `playOnAwake` set.
void SoundSource::onEnable() {
  if (playOnAwake && clip) play();
}

// One-shots are stopped here too, unlike in stop(), so nothing of a disabled source is still
// heard.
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
