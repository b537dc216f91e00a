// Scenario runner costs: frames of an empty scene and of the fixture menu played through
// `motorpool run`'s own path (parse, fresh run, frames), and parsing a long file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/game_types.h"
#include "app/scenario_fixture_types.h"
#include "app/scenario_parser.h"
#include "app/scenario_runner.h"
#include "platform/log.h"

namespace {

std::string fixtureDir() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/fixtures/scenario").string();
}

/// A scenario file under /tmp, removed afterwards.
struct TempScenario {
  explicit TempScenario(const std::string& body) {
    path = (std::filesystem::temp_directory_path() / ("mp_bench_" + std::to_string(::getpid()) + ".scn")).string();
    std::ofstream(path) << "content " << fixtureDir() << "\n" << body;
  }
  ~TempScenario() { std::filesystem::remove(path); }
  std::string path;
};

void framesBench(benchmark::State& state, const char* scene) {
  mp::registerGameTypes();
  mp::registerScenarioFixtureTypes();
  mp::Log::setStderr(false);
  const int64_t frames = state.range(0);
  TempScenario file("load \"" + std::string(scene) + "\"\nframes " + std::to_string(frames) + "\n");
  mp::scenario::RunOptions options;
  options.contentDir = fixtureDir();
  int failures = 0;
  for (auto _ : state) {
    auto r = mp::scenario::runFile(file.path, options, [&](const std::string&) { ++failures; });
    benchmark::DoNotOptimize(r);
  }
  if (failures) state.SkipWithError("the scenario printed lines: it did not run cleanly");
  // Frames of the file per second of wall time, start-up of the run included.
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  mp::Log::setStderr(true);
}

void BM_ScenarioEmptySceneFrames(benchmark::State& state) { framesBench(state, "Empty"); }
BENCHMARK(BM_ScenarioEmptySceneFrames)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ScenarioMenuSceneFrames(benchmark::State& state) { framesBench(state, "Menu"); }
BENCHMARK(BM_ScenarioMenuSceneFrames)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ScenarioParse(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 1000; ++i)
    text += "expect @ScenarioProbe.items[0].where ~= 1 2 3 0.01\npress ScenarioProbe.Progressed 0.5\n# a comment\n";
  for (auto _ : state) {
    auto r = mp::scenario::parseScenario(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_ScenarioParse)->Unit(benchmark::kMicrosecond);

}  // namespace
