// The mixer's cost: one frame's worth of sound at 60 frames a second (735 stereo frames at
// 44.1 kHz) from the shipped clips: the engine loop at a driving pitch, a music track, and more
// voices on top.
#include "platform/audio.h"
#include "platform/content.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace mp::bench {
namespace {

void BM_MixOneFrame(benchmark::State& state) {
  std::string error;
  const AudioClip* engine = ContentLibrary::clip(MP_CONTENT_DIR, "engine", error);
  const AudioClip* music = ContentLibrary::clip(MP_CONTENT_DIR, "gameplay_1", error);
  if (!engine || !music) {
    state.SkipWithError(error.c_str());
    return;
  }
  AudioMixer mixer;
  for (int64_t i = 0; i < state.range(0); ++i)
    mixer.startOwn(i % 2 ? music : engine, true, 0.5f, i % 2 ? 1.0f : 1.7f);
  std::vector<float> out(735 * 2);
  for (auto _ : state) {
    mixer.mix(out.data(), 735, 44100);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_MixOneFrame)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mp::bench
