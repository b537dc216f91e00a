// Frame time of the window at 1280x720, per scene and quality level: the main menu, a mission in
// play and a vehicle level in play, each at quality 1, 3 and 5, under whatever OpenGL the display
// offers (llvmpipe under Xvfb: `make bench` runs these rows on a virtual screen of their own, see
// scripts/bench-window). Each iteration is one whole frame as the player gets it: input, the
// engine's frame with the scene and the UI drawn, and the buffer swap. `cpu_ms` is the CPU time of
// the whole process per frame (the software rasteriser's threads included), a steadier figure than
// the wall clock on a shared machine. Skipped without a display or without the window in the build.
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

#include <ctime>
#include <cstdlib>
#include <string>

namespace {

using namespace mp;

#ifdef MP_HAS_WINDOW

/// Starts the mission the way a player does: the briefing's start button.
void startMission() {
  for (Button* b : UI::allButtons())
    for (auto& bind : b->onClick)
      if (bind.operation == "StartGamePlay" && UI::click(*b)) return;
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

enum class Where { Menu, Mission, Vehicle };

/// The vehicle level drawn: level 8, the truck in its yard with the minimap on (as the vehicle
/// mode benchmarks use).
constexpr int kVehicleLevel = 8;

void windowFrames(benchmark::State& state, Where where, int quality, const std::string& row) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (make bench runs these rows under Xvfb)");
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
    Log::setStderr(true);
    return;
  }
  auto store = ProgressStore::inMemory();
  if (where == Where::Vehicle) store->setInt("SelectedLevelIndex", kVehicleLevel);
  EngineSettings settings;
  Engine engine(settings, store.get());
  const char* scene = where == Where::Menu ? "Main" : where == Where::Mission ? "Day 1" : "GamePlay";
  if (!engine.loadNow(scene).empty()) {
    state.SkipWithError("scene does not load");
    Log::setStderr(true);
    return;
  }
  // Into play without drawing: the vehicle level's intro runs its ten seconds first.
  if (where == Where::Vehicle)
    for (int i = 0; i < 620; ++i) engine.frame(1.0 / 60);
  InputFeed feed;
  window.attach(engine, feed);
  for (int i = 0; i < 5; ++i) window.frame(1.0 / 60);
  if (where == Where::Mission) startMission();
  Quality::setLevel(quality);
  for (int i = 0; i < 10; ++i) {
    window.frame(1.0 / 60);
    window.present();
  }
  // MP_BENCH_SHOTS=DIR keeps the frame a row measures as DIR/<row>.png, to compare the looks of
  // two builds by eye.
  if (const char* dir = std::getenv("MP_BENCH_SHOTS")) {
    std::string name = row;
    for (char& c : name)
      if (c == '/') c = '_';
    window.frame(1.0 / 60);
    if (!window.screenshot(std::string(dir) + "/" + name + ".png", error)) state.SkipWithError(error.c_str());
    window.present();
  }
  double cpu0 = processCpuSeconds();
  for (auto _ : state) {
    window.pollEvents();
    window.frame(1.0 / 60);
    window.present();
  }
  double cpu = processCpuSeconds() - cpu0;
  auto n = static_cast<double>(state.iterations());
  state.counters["drawn"] = static_cast<double>(window.lastDrawn());
  state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
  state.counters["cpu_ms"] = n > 0 ? cpu * 1000 / n : 0;
  engine.setDrawHook({});
  Quality::reset();
  Log::setStderr(true);
}

/// Rows named Window/FrameTime/<scene>/q<level>, the names other tables read them by.
int registerWindowRows() {
  const std::pair<const char*, Where> scenes[] = {{"Menu", Where::Menu}, {"Mission", Where::Mission}, {"Vehicle", Where::Vehicle}};
  for (auto [name, where] : scenes)
    for (int q : {1, 3, 5}) {
      std::string row = std::string("Window/FrameTime/") + name + "/q" + std::to_string(q);
      benchmark::RegisterBenchmark(row.c_str(), [where, q, row](benchmark::State& s) { windowFrames(s, where, q, row); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(1);
    }
  return 0;
}
const int kWindowRows = registerWindowRows();

#endif

}  // namespace
