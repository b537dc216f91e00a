// Mission mode's costs: loading "Day 1", one frame of play with a vehicle on the move, and the
// parking detector's rays while it holds over a spot.
#include "bench/bench_util.h"
#include "mission/objectives_handler.h"
#include "platform/input.h"
#include "platform/ui.h"

#include <benchmark/benchmark.h>

namespace mp::bench {
namespace {

/// "Day 1" loaded and its start button pressed.
struct Day1Run : GameRun {
  Day1Run() {
    engine.loadNow("Day 1");
    engine.frame();
    engine.frame();
    for (Button* b : UI::allButtons())
      if (b->gameObject().name() == "StartButton") UI::click(*b);
    engine.frame();
  }
};

void Day1Load(benchmark::State& state) {
  GameRun run;
  loadEachIteration(state, run.engine, "Day 1");
}
BENCHMARK(Day1Load)->Unit(benchmark::kMillisecond);

// A frame of the first mission with the jeep driving: physics steps, the detector's rays, the
// countdown, the minimap rig and its icons.
void Day1FrameDriving(benchmark::State& state) {
  Day1Run run;
  Engine& engine = run.engine;
  Input::setOwner(InputOwner::Scenario);
  int frames = 0;
  for (auto _ : state) {
    // Back and forth on the apron so the run never reaches the bay.
    Input::setCarControls({(frames / 120) % 2 ? -0.5f : 0.5f, 0, 0});
    engine.frame();
    ++frames;
  }
  Input::setCarControls({});
}
BENCHMARK(Day1FrameDriving)->Unit(benchmark::kMicrosecond);

// A frame while the jeep stands on its bay with the gauge filling; the hold is restarted so it
// never completes.
void Day1FrameHolding(benchmark::State& state) {
  Day1Run run;
  Engine& engine = run.engine;
  GameObject* car = ObjectivesHandler::instance->Player_Instanced.get();
  Transform* spot = engine.find("Spot_Start") ? &engine.find("Spot_Start")->transform() : nullptr;
  if (!car || !spot) {
    state.SkipWithError("no jeep or bay");
    return;
  }
  car->transform().setPosition(spot->position() + Vec3(0, 0.7f, 0));
  int frames = 0;
  for (auto _ : state) {
    if (++frames % 120 == 0) {
      car->transform().setPosition(spot->position() + Vec3(0, 0.7f, 20));
      engine.frame();
      car->transform().setPosition(spot->position() + Vec3(0, 0.7f, 0));
    }
    engine.frame();
  }
}
BENCHMARK(Day1FrameHolding)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mp::bench
