// Mission mode's costs: loading "Day 1", one frame of play with a vehicle on the move, and the
// parking detector's rays while it holds over a spot.
#include "app/game_types.h"
#include "mission/objectives_handler.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/ui.h"

#include <benchmark/benchmark.h>

namespace mp {
namespace {

void startDay1(Engine& engine) {
  engine.loadNow("Day 1");
  engine.frame();
  engine.frame();
  for (Button* b : UI::allButtons())
    if (b->gameObject().name() == "StartButton") UI::click(*b);
  engine.frame();
}

void Day1Load(benchmark::State& state) {
  registerGameTypes();
  Log::setStderr(false);
  auto store = ProgressStore::inMemory();
  Engine engine({}, store.get());
  for (auto _ : state) {
    auto errors = engine.loadNow("Day 1");
    benchmark::DoNotOptimize(errors);
  }
  state.counters["objects"] = static_cast<double>(engine.liveObjectCount());
}
BENCHMARK(Day1Load)->Unit(benchmark::kMillisecond);

// A frame of the first mission with the jeep driving: physics steps, the detector's rays, the
// countdown, the minimap rig and its icons.
void Day1FrameDriving(benchmark::State& state) {
  registerGameTypes();
  Log::setStderr(false);
  auto store = ProgressStore::inMemory();
  Engine engine({}, store.get());
  startDay1(engine);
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
  registerGameTypes();
  Log::setStderr(false);
  auto store = ProgressStore::inMemory();
  Engine engine({}, store.get());
  startDay1(engine);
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
}  // namespace mp
