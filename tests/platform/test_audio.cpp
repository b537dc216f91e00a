// The mixer: voices at a pitch, read between the clip's samples, their gains multiplied and held to
// range, the output clipped; the front end's own sounds beside the sound sources' plays.
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace mp::test {
namespace {

namespace fs = std::filesystem;

/// A mono 16-bit clip of these samples, through a WAV file as content clips are read.
std::unique_ptr<AudioClip> clipOf(const std::vector<int16_t>& samples, int rate) {
  fs::path path = fs::temp_directory_path() / ("mp_audio_" + std::to_string(getpid()) + ".wav");
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  auto bytes = static_cast<uint32_t>(samples.size() * 2);
  std::string wav = "RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(static_cast<uint32_t>(rate)) +
                    u32(static_cast<uint32_t>(rate) * 2) + u16(2) + u16(16) + "data" + u32(bytes);
  wav.append(reinterpret_cast<const char*>(samples.data()), bytes);
  std::ofstream(path, std::ios::binary) << wav;
  std::string error;
  auto clip = AudioClip::loadWav("test", path.string(), error);
  fs::remove(path);
  EXPECT_NE(clip, nullptr) << error;
  return clip;
}

/// 0, 100, 200, ... at 8 kHz.
std::unique_ptr<AudioClip> ramp(int n = 100) {
  std::vector<int16_t> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>(i * 100);
  return clipOf(s, 8000);
}

std::vector<float> mixed(AudioMixer& m, int frames, int rate) {
  std::vector<float> out(static_cast<size_t>(frames) * 2, 99.0f);
  m.mix(out.data(), frames, rate);
  return out;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(AudioMixer, APitchPlaysTheClipFasterOrSlowerReadBetweenItsSamples) {
  auto clip = ramp();
  struct Case {
    const char* what;
    float pitch;
    int rate;
    float perFrame;  ///< how far up the ramp each output frame goes, in the clip's sample values
  };
  const Case cases[] = {
      {"as made", 1, 8000, 100},
      {"an octave up", 2, 8000, 200},
      {"an octave down: halfway between samples", 0.5f, 8000, 50},
      {"a device at twice the clip's rate: between samples, not each one twice", 1, 16000, 50},
      {"not a number plays as made", kNaN, 8000, 100},
      {"infinitely high is the highest pitch", kInf, 8000, 100 * AudioMixer::kMaxPitch},
      {"0 is the lowest pitch", 0, 8000, 100 * AudioMixer::kMinPitch},
      {"backwards is the lowest pitch", -3, 8000, 100 * AudioMixer::kMinPitch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioMixer m;
    ASSERT_NE(m.startOwn(clip.get(), false, 1, c.pitch), 0u);
    auto out = mixed(m, 8, c.rate);
    for (int k = 0; k < 8; ++k) {
      EXPECT_NEAR(out[static_cast<size_t>(k) * 2], c.perFrame * static_cast<float>(k) / 32768, 1e-5f) << "frame " << k;
      EXPECT_EQ(out[static_cast<size_t>(k) * 2], out[static_cast<size_t>(k) * 2 + 1]) << "mono on both sides";
    }
    // The window mixes a frame's worth at a time, and the game's clock moves on by its own steps in
    // between: the second mix goes on where the first stopped.
    AudioMixer chunked;
    chunked.startOwn(clip.get(), false, 1, c.pitch);
    auto first = mixed(chunked, 3, c.rate);
    chunked.frameStep(0, 0.001);
    auto second = mixed(chunked, 5, c.rate);
    first.insert(first.end(), second.begin(), second.end());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(first[i], out[i], 1e-6f) << "sample " << i;
  }
}

TEST(AudioMixer, GainsMultiplyOnlyNumbersInRangeAreHeardAndTheSumIsClipped) {
  auto full = clipOf(std::vector<int16_t>(64, 32767), 8000);
  struct Case {
    const char* what;
    float listener, gain;
    int voices;
    float heard;
  };
  const Case cases[] = {
      {"listener and gain multiply", 0.5f, 0.5f, 1, 0.25f},
      {"a gain past 1 is 1", 1, 7, 1, 32767.0f / 32768},
      {"a gain that is no number is silence", 1, kNaN, 1, 0},
      {"a negative gain is silence", 1, -1, 1, 0},
      {"a listener at 0 hears nothing", 0, 1, 1, 0},
      {"two full voices are clipped to full scale", 1, 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioMixer m;
    m.setListenerVolume(c.listener);
    for (int i = 0; i < c.voices; ++i) m.startOwn(full.get(), true, c.gain);
    auto out = mixed(m, 16, 8000);
    for (float s : out) EXPECT_NEAR(s, c.heard, 1e-5f);
  }
  // Tuning holds to the same ranges.
  AudioMixer m;
  uint32_t id = m.startOwn(full.get(), true, 1);
  m.tune(id, kNaN, kNaN);
  ASSERT_NE(m.ownVoice(id), nullptr);
  EXPECT_EQ(m.ownVoice(id)->gain, 0);
  EXPECT_EQ(m.ownVoice(id)->pitch, 1);
  m.tune(id, 0.4f, 100);
  EXPECT_FLOAT_EQ(m.ownVoice(id)->gain, 0.4f);
  EXPECT_EQ(m.ownVoice(id)->pitch, AudioMixer::kMaxPitch);
  EXPECT_EQ(m.startOwn(nullptr, true, 1), 0u) << "no clip, no sound";
}

class MixerWithSources : public ::testing::Test {
 protected:
  void SetUp() override {
    registerPlatformTypes();
    Log::setStderr(false);
    engine = std::make_unique<Engine>(EngineSettings{}, nullptr);
    source = engine->createObject("Speaker")->addComponent<SoundSource>();
  }
  void TearDown() override {
    engine.reset();
    Log::setStderr(true);
  }
  AudioMixer& mixer() { return engine->service<AudioMixer>(); }
  std::unique_ptr<Engine> engine;
  SoundSource* source = nullptr;
};

TEST_F(MixerWithSources, OwnSoundsRunAtTheirPitchAndAreNoneOfASourcesPlays) {
  auto clip = ramp(800);  // 0.1 s
  uint32_t once = mixer().startOwn(clip.get(), false, 1, 2);
  uint32_t looped = mixer().startOwn(clip.get(), true, 1, 0.5f);
  mixer().frameStep(0, 0.04);
  ASSERT_NE(mixer().ownVoice(once), nullptr);
  EXPECT_NEAR(mixer().ownVoice(once)->position, 0.08, 1e-9) << "twice as fast through the clip";
  mixer().frameStep(0, 0.02);
  EXPECT_EQ(mixer().ownVoice(once), nullptr) << "0.1 s of clip at pitch 2 is over after 0.05 s";
  mixer().frameStep(0, 0.2);
  ASSERT_NE(mixer().ownVoice(looped), nullptr);
  EXPECT_NEAR(mixer().ownVoice(looped)->position, 0.03, 1e-9) << "0.13 s into a 0.1 s loop";

  // A source's play, stop and one-shots leave the own sound alone, and it is not the source's.
  EXPECT_FALSE(source->isPlaying());
  source->clip = clip.get();
  source->play();
  source->playOneShot(clip.get(), 0.3f);
  source->playOneShot(clip.get(), kNaN);
  EXPECT_EQ(mixer().voices().size(), 4u);
  EXPECT_FLOAT_EQ(mixer().voices()[2].gain, 0.3f) << "a one-shot at its volume scale";
  EXPECT_EQ(mixer().voices()[3].gain, 0) << "a scale that is no number is silence";
  mixer().stopSource(source->handle(), true);
  EXPECT_FALSE(source->isPlaying());
  ASSERT_EQ(mixer().voices().size(), 1u);
  EXPECT_EQ(mixer().voices()[0].own, looped);
  mixer().stopOwn(looped);
  EXPECT_TRUE(mixer().voices().empty());
}

}  // namespace
}  // namespace mp::test
