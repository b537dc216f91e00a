// The game shell's costs: loading the main menu (about 300 objects: 20 levels and 20 carousel
// slides, the sound manager's template and clips), a menu frame, and the level panel's lock pass.
#include "bench/bench_util.h"

#include <benchmark/benchmark.h>

namespace mp::bench {
namespace {

void BM_LoadMainMenu(benchmark::State& state) {
  GameRun run;
  for (auto _ : state) {
    auto errors = run.engine.loadNow("Main");
    if (!errors.empty()) state.SkipWithError(errors.front().c_str());
    run.engine.frame();
  }
  state.counters["objects"] = static_cast<double>(run.engine.liveObjectCount());
}
BENCHMARK(BM_LoadMainMenu)->Unit(benchmark::kMillisecond);

void BM_MenuFrame(benchmark::State& state) {
  GameRun run;
  run.engine.loadNow("Main");
  run.engine.frame();
  for (auto _ : state) run.engine.frame();
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

void BM_LevelPanelLocks(benchmark::State& state) {
  GameRun run;
  run.engine.loadNow("Main");
  run.engine.frame();
  GameObject* panel = &run.engine.find("Menu")->transform().find("LevelPanel")->gameObject();
  for (auto _ : state) {
    panel->setActive(true);
    panel->setActive(false);
  }
}
BENCHMARK(BM_LevelPanelLocks)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mp::bench
