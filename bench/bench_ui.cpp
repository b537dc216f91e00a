// What the window asks of the UI model and the cameras every frame, headless: the draw order, a
// hit test under the pointer and the enabled cameras, in the shipped menu, a mission in play and
// vehicle mode (twenty levels in one scene).
#include "app/game_types.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/ui.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace mp {
namespace {

struct ShippedScene {
  explicit ShippedScene(int which) : store(ProgressStore::inMemory()), engine({}, store.get()) {
    registerGameTypes();
    Log::setStderr(false);
    if (which == 2) store->setInt("SelectedLevelIndex", 8);
    engine.loadNow(which == 0 ? "Main" : which == 1 ? "Day 1" : "GamePlay");
    for (int i = 0; i < 5; ++i) engine.frame();
    if (which == 1)
      for (Button* b : UI::allButtons())
        for (auto& bind : b->onClick)
          if (bind.operation == "StartGamePlay") UI::click(*b);
    for (int i = 0; i < (which == 2 ? 620 : 10); ++i) engine.frame();
  }
  ~ShippedScene() { Log::setStderr(true); }
  std::unique_ptr<ProgressStore> store;
  Engine engine;
};

const char* sceneLabel(int which) { return which == 0 ? "menu" : which == 1 ? "mission" : "vehicle mode"; }

void UiDrawOrder(benchmark::State& state) {
  ShippedScene s(static_cast<int>(state.range(0)));
  size_t n = 0;
  for (auto _ : state) n = UI::drawOrder().size();
  state.counters["elements"] = static_cast<double>(n);
  state.SetLabel(sceneLabel(static_cast<int>(state.range(0))));
}
BENCHMARK(UiDrawOrder)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A point in the middle of the screen and one in a corner, in turn: what the pointer's hover asks.
void UiHitTest(benchmark::State& state) {
  ShippedScene s(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(UI::hitTest(++i % 2 ? Vec2(640, 360) : Vec2(40, 680)));
  state.SetLabel(sceneLabel(static_cast<int>(state.range(0))));
}
BENCHMARK(UiHitTest)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void CamerasEnabled(benchmark::State& state) {
  ShippedScene s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(Camera::allEnabled());
    benchmark::DoNotOptimize(Camera::main());
  }
  state.SetLabel(sceneLabel(static_cast<int>(state.range(0))));
}
BENCHMARK(CamerasEnabled)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mp
