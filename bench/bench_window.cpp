// Frame time of the window at 1280x720: the menu and a mission in play, at quality levels 0, 3 and
// 5, under whatever OpenGL the display offers (llvmpipe under Xvfb). Each iteration is one whole
// frame: the engine's frame with the scene and UI drawn, finished on the GPU. Skipped without a
// display or without the window in the build.
#include "app/game_types.h"
#include "app/recording.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/ui.h"

#ifdef MP_HAS_WINDOW
#include "app/window/game_window.h"
#endif

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace mp;

#ifdef MP_HAS_WINDOW

/// Starts the mission the way a player does: the briefing's start button.
void startMission() {
  for (Button* b : UI::allButtons())
    for (auto& bind : b->onClick)
      if (bind.operation == "StartGamePlay" && UI::click(*b)) return;
}

void windowFrames(benchmark::State& state, const char* scene, bool play) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  registerGameTypes();
  Log::setStderr(false);
  GameWindow window;
  WindowOptions wo;
  wo.vsync = false;
  std::string error;
  if (!window.open(wo, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto store = ProgressStore::inMemory();
  EngineSettings settings;
  Engine engine(settings, store.get());
  if (!engine.loadNow(scene).empty()) {
    state.SkipWithError("scene does not load");
    return;
  }
  InputFeed feed;
  window.attach(engine, feed);
  for (int i = 0; i < 5; ++i) window.frame(1.0 / 60);
  if (play) startMission();
  Quality::setLevel(static_cast<int>(state.range(0)));
  for (int i = 0; i < 10; ++i) window.frame(1.0 / 60);
  for (auto _ : state) {
    window.pollEvents();
    window.frame(1.0 / 60);
    window.present();
  }
  state.counters["drawn"] = static_cast<double>(window.lastDrawn());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  engine.setDrawHook({});
  Log::setStderr(true);
}

void BM_WindowMenu(benchmark::State& state) { windowFrames(state, "Main", false); }
void BM_WindowMission(benchmark::State& state) { windowFrames(state, "Day 1", true); }
BENCHMARK(BM_WindowMenu)->Arg(0)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_WindowMission)->Arg(0)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

#endif

}  // namespace
