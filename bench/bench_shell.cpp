// The game shell's costs: loading the main menu (about 300 objects: 20 levels and 20 carousel
// slides, the sound manager's template and clips), a menu frame, and the level panel's lock pass.
#include "app/game_types.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"

#include <benchmark/benchmark.h>

namespace mp {
namespace {

struct ShellRunBench {
  ShellRunBench() {
    registerGameTypes();
    Log::setStderr(false);
    store = ProgressStore::inMemory();
    engine = std::make_unique<Engine>(EngineSettings{}, store.get());
  }
  ~ShellRunBench() {
    engine.reset();
    Log::setStderr(true);
  }
  std::unique_ptr<ProgressStore> store;
  std::unique_ptr<Engine> engine;
};

void BM_LoadMainMenu(benchmark::State& state) {
  ShellRunBench run;
  for (auto _ : state) {
    auto errors = run.engine->loadNow("Main");
    if (!errors.empty()) state.SkipWithError(errors.front().c_str());
    run.engine->frame();
  }
  state.counters["objects"] = static_cast<double>(run.engine->liveObjectCount());
}
BENCHMARK(BM_LoadMainMenu)->Unit(benchmark::kMillisecond);

void BM_MenuFrame(benchmark::State& state) {
  ShellRunBench run;
  run.engine->loadNow("Main");
  run.engine->frame();
  for (auto _ : state) run.engine->frame();
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

void BM_LevelPanelLocks(benchmark::State& state) {
  ShellRunBench run;
  run.engine->loadNow("Main");
  run.engine->frame();
  GameObject* panel = &run.engine->find("Menu")->transform().find("LevelPanel")->gameObject();
  for (auto _ : state) {
    panel->setActive(true);
    panel->setActive(false);
  }
}
BENCHMARK(BM_LevelPanelLocks)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mp
