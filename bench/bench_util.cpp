/*
 * Registers the benchmark components, writes generated scenes to disk and times their loading. An
 * engine built from bigSceneSettings finds the written folder through contentDir, and
 * loadEachIteration can then load "Big" from it.
 */
#include "bench/bench_util.h"

#include "app/game_types.h"
#include "platform/log.h"

#include <filesystem>
#include <fstream>

namespace mp::bench {

QuietLog::QuietLog() { Log::setStderr(false); }
QuietLog::~QuietLog() { Log::setStderr(true); }

void registerBenchTypes() {
  // Guards only the builders below; the platform's registration runs on every call, ahead of this
  // check.
  static bool done = false;
  registerPlatformTypes();
  if (done) return;
  done = true;
  ClassBuilder<StepCounter>("BenchCounter").field("n", &StepCounter::n);
  ClassBuilder<StepMover>("BenchMover");
  ClassBuilder<Placed>("BenchPlaced").field("n", &Placed::n);
  ClassBuilder<Sleeper>("BenchSleeper").op("Loop", &Sleeper::Loop);
}

GameTypes::GameTypes() { registerGameTypes(); }

std::string writeBigScene(int n, const std::string& type) {
  // Type and count name the folder, so a repeated call with the same pair overwrites its files.
  std::string dir = std::filesystem::temp_directory_path().string() + "/mp_bench_" + type + "_" + std::to_string(n);
  std::filesystem::create_directories(dir + "/scenes");
  std::ofstream(dir + "/build.json") << R"({"scenes": [{"name": "Big", "file": "scenes/big.json"}]})";
  std::ofstream s(dir + "/scenes/big.json");
  s << "{\"objects\": [\n";
  for (int i = 0; i < n; ++i) {
    // The comma goes before every object but the first, keeping the list valid JSON. Rows hold 50
    // objects: number 123 stands at x 23, z 2, turned 123 degrees.
    s << (i ? ",\n" : "") << "{\"name\": \"o" << i << "\", \"position\": [" << i % 50 << ", 0, " << i / 50
      << "], \"rotation\": [0, " << i % 360 << ", 0], \"components\": [{\"type\": \"" << type
      << "\", \"fields\": {\"n\": " << i << "}}]}";
  }
  s << "]}\n";
  return dir;
}

EngineSettings bigSceneSettings(int n, const std::string& type) {
  EngineSettings settings;
  settings.contentDir = writeBigScene(n, type);
  return settings;
}

void loadEachIteration(benchmark::State& state, Engine& engine, const std::string& scene) {
  for (auto _ : state) {
    auto errors = engine.loadNow(scene);
    if (!errors.empty()) state.SkipWithError(errors.front().c_str());
  }
  state.counters["objects"] = static_cast<double>(engine.liveObjectCount());
}

}  // namespace mp::bench
