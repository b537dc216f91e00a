// Vehicle mode's costs: loading "GamePlay" (twenty levels and the soldiers' navigation mesh), a
// frame of a car level with the car driving, and a frame of a rider level with the squad chasing.
#include "bench/bench_util.h"
#include "platform/input.h"

#include <benchmark/benchmark.h>

namespace mp::bench {
namespace {

/// "GamePlay" loaded at a chosen level.
struct VehicleModeRun : GameRun {
  explicit VehicleModeRun(int level) {
    store->setInt("SelectedLevelIndex", level);
    engine.loadNow("GamePlay");
    Input::setOwner(InputOwner::Scenario);
  }
  ~VehicleModeRun() {
    Input::setCarControls({});
    Input::setAxis("Vertical", 0);
  }
};

void GamePlayLoad(benchmark::State& state) {
  VehicleModeRun run(10);
  loadEachIteration(state, run.engine, "GamePlay");
}
BENCHMARK(GamePlayLoad)->Unit(benchmark::kMillisecond);

// The load as a player waits for it: the scene loaded and its first frame, in which the starts run
// and the navigation mesh is baked (or found baked before from the same geometry).
void GamePlayLoadAndFirstFrame(benchmark::State& state) {
  VehicleModeRun run(10);
  for (auto _ : state) {
    auto errors = run.engine.loadNow("GamePlay");
    if (!errors.empty()) state.SkipWithError(errors.front().c_str());
    run.engine.frame();
  }
}
BENCHMARK(GamePlayLoadAndFirstFrame)->Unit(benchmark::kMillisecond);

// Level 8 after its intro: the truck back and forth in its yard, the gauge's ray, the countdown,
// the chase camera and the minimap camera.
void GamePlayFrameDriving(benchmark::State& state) {
  VehicleModeRun run(8);
  for (int i = 0; i < 620; ++i) run.engine.frame();
  int frames = 0;
  for (auto _ : state) {
    Input::setCarControls({(frames / 120) % 2 ? -0.5f : 0.5f, 0, 0});
    run.engine.frame();
    ++frames;
  }
}
BENCHMARK(GamePlayFrameDriving)->Unit(benchmark::kMicrosecond);

// Level 10 with the horse walking and the four soldiers on the navigation mesh after it.
void GamePlayFrameRiding(benchmark::State& state) {
  VehicleModeRun run(10);
  run.engine.frame();
  int frames = 0;
  for (auto _ : state) {
    Input::setAxis("Vertical", (frames / 120) % 2 ? -0.5f : 0.5f);
    run.engine.frame();
    ++frames;
  }
}
BENCHMARK(GamePlayFrameRiding)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mp::bench
