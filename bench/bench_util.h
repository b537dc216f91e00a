// What the benchmarks share: runs of the engine alone or of the whole game with the log kept
// quiet, components with the cheapest frame steps, and a generated scene of many objects.
#pragma once

#include "platform/engine.h"
#include "platform/progress_store.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace mp::bench {

/// Keeps the log off stderr while it lives: the benchmarks print a table of their own.
struct QuietLog {
  QuietLog();
  ~QuietLog();
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;
};

/// Counts its frame steps: the cheapest component that has one.
class StepCounter : public Component {
 public:
  int32_t n = 0;
  void update() override { ++n; }
};

/// Nudges its object along x every frame: a frame step that writes the transform.
class StepMover : public Component {
 public:
  void update() override { transform().setLocalPosition(transform().localPosition() + Vec3(0.001f, 0, 0)); }
};

/// One stored field and no per-frame step: what each object of a generated scene carries.
class Placed : public Component {
 public:
  int32_t n = 0;
};

/// A routine that waits for the next frame, for ever.
class Sleeper : public Component {
 public:
  Routine Loop() {
    for (;;) co_await NextFrame{};
  }
};

/// The platform's types and the ones above ("BenchCounter", "BenchMover", "BenchPlaced",
/// "BenchSleeper"), once.
void registerBenchTypes();

struct BenchTypes {
  BenchTypes() { registerBenchTypes(); }
};
struct GameTypes {
  GameTypes();
};

/// The engine alone, without a store, for the engine's own costs.
struct EngineRun : private BenchTypes {
  explicit EngineRun(const EngineSettings& settings = {}) : engine(settings, nullptr) {}
  QuietLog quiet;  // before the engine: stderr speaks again only once the engine is gone
  Engine engine;
};

/// The whole game with a store in memory.
struct GameRun : private GameTypes {
  QuietLog quiet;
  std::unique_ptr<ProgressStore> store = ProgressStore::inMemory();
  Engine engine{EngineSettings{}, store.get()};
};

/// A content folder holding one scene, "Big", of n objects, each placed and turned, with one
/// component of the registered type `type` whose field "n" is the object's index.
std::string writeBigScene(int n, const std::string& type);

/// The settings of an engine whose content is that folder.
EngineSettings bigSceneSettings(int n, const std::string& type);

/// Loads the scene once per iteration (a load that fails ends the benchmark with its first error);
/// the counter "objects" is how many stand after the last load.
void loadEachIteration(benchmark::State& state, Engine& engine, const std::string& scene);

}  // namespace mp::bench
