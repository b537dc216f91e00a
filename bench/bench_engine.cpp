// The engine's own costs: frame dispatch, routine resumes, loading a large scene.
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/log.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace mp {
namespace {

// Times three things: stepping components each frame, resuming waiting routines, and loading a
// generated scene. The frame benchmarks fill an engine with objects, run one untimed frame and
// then time the rest, dividing by the number of steps or resumes. The loading benchmarks write a
// scene to the temporary folder and load it by name. Type registration has to come first, because
// the scene text and the routine start refer to types and methods by their registered names.
class Counter : public Component {
 public:
  int32_t n = 0;
  void update() override { ++n; }
};

class Mover : public Component {
 public:
  void update() override { transform().setLocalPosition(transform().localPosition() + Vec3(0.001f, 0, 0)); }
};

class Sleeper : public Component {
 public:
  // The loop never ends, so a resume does nothing but run to the next wait.
  Routine Loop() {
    for (;;) co_await NextFrame{};
  }
};

void registerBenchTypes() {
  // Every benchmark calls this function, and the flag lets the bench types be registered only once
  // per process. The platform registration stands before the check and so runs on each call.
  static bool done = false;
  registerPlatformTypes();
  if (done) return;
  done = true;
  ClassBuilder<Counter>("BenchCounter").field("n", &Counter::n);
  ClassBuilder<Mover>("BenchMover");
  ClassBuilder<Sleeper>("BenchSleeper").op("Loop", &Sleeper::Loop);
}

template <class C>
void frameDispatch(benchmark::State& state) {
  registerBenchTypes();
  Log::setStderr(false);
  Engine engine({}, nullptr);
  const int objects = static_cast<int>(state.range(0));
  for (int i = 0; i < objects; ++i) {
    GameObject* g = engine.createObject("o");
    // Three components of one type per object, so 1000 objects make 3000 steps a frame; the factor
    // 3 in the counter below must match.
    for (int k = 0; k < 3; ++k) g->addComponent<C>();
  }
  engine.frame();
  for (auto _ : state) engine.frame();
  // The rate is inverted into seconds per step: 3000 steps in 30 microseconds give 1e-8, shown as
  // 10n. The qualified name is needed because plain Counter is the component above.
  state.counters["ns_per_component_step"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * objects * 3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(frameDispatch, Counter)->Name("Engine/FrameCounting")->Arg(1000)->Arg(10000);
BENCHMARK_TEMPLATE(frameDispatch, Mover)->Name("Engine/FrameMoving")->Arg(1000)->Arg(10000);

void routineResume(benchmark::State& state) {
  registerBenchTypes();
  Log::setStderr(false);
  Engine engine({}, nullptr);
  const int n = 1000;
  for (int i = 0; i < n; ++i) engine.createObject("r")->addComponent<Sleeper>()->startRoutine("Loop");
  engine.frame();
  for (auto _ : state) engine.frame();
  state.counters["ns_per_resume"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(routineResume)->Name("Engine/RoutineResume");

/// A content folder with one scene of `n` objects, each with a transform and a counter.
std::string writeBigScene(int n) {
  // The count is part of the folder name, so scenes of 2000 and 20000 objects don't overwrite each
  // other.
  std::string dir = std::filesystem::temp_directory_path().string() + "/mp_bench_scene_" + std::to_string(n);
  std::filesystem::create_directories(dir + "/scenes");
  // The temporary stream closes at the end of this statement, and the scene's stream closes on
  // return, so both files are complete before an engine reads them.
  std::ofstream(dir + "/build.json") << R"({"scenes": [{"name": "Big", "file": "scenes/big.json"}]})";
  std::ofstream s(dir + "/scenes/big.json");
  s << "{\"objects\": [";
  for (int i = 0; i < n; ++i) {
    // The comma goes before every object but the first, since JSON allows none after the last.
    // Rows hold 50: object 123 gets x 23, z 2, a turn of 123 degrees and n 123.
    s << (i ? "," : "") << "{\"name\": \"o" << i << "\", \"position\": [" << i % 50 << ", 0, " << i / 50
      << "], \"rotation\": [0, " << i % 360 << ", 0], \"components\": [{\"type\": \"BenchCounter\", \"fields\": {\"n\": "
      << i << "}}]}";
  }
  s << "]}";
  return dir;
}

void loadScene(benchmark::State& state) {
  registerBenchTypes();
  Log::setStderr(false);
  EngineSettings settings;
  settings.contentDir = writeBigScene(static_cast<int>(state.range(0)));
  Engine engine(settings, nullptr);
  for (auto _ : state) {
    auto errors = engine.loadNow("Big");
    if (!errors.empty()) state.SkipWithError(errors.front().c_str());
  }
  state.SetLabel("objects placed from content per load");
}
BENCHMARK(loadScene)->Name("Engine/LoadScene")->Arg(2000)->Unit(benchmark::kMillisecond);

/// The same scene loaded again and again: each load first unloads the copy before it, so this is a
/// whole reload (parse, build, wake, then the old scene's destruction).
void reloadScene(benchmark::State& state) {
  registerBenchTypes();
  Log::setStderr(false);
  EngineSettings settings;
  settings.contentDir = writeBigScene(static_cast<int>(state.range(0)));
  Engine engine(settings, nullptr);
  // Loaded once outside the timing, so even the first timed pass has a copy to replace.
  if (!engine.loadNow("Big").empty()) {
    state.SkipWithError("scene does not load");
    return;
  }
  for (auto _ : state) {
    auto errors = engine.loadNow("Big");
    if (!errors.empty()) state.SkipWithError(errors.front().c_str());
  }
  state.SetLabel("unload the loaded copy, load it again");
}
BENCHMARK(reloadScene)->Name("Engine/ReloadScene")->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);



}  // namespace
}  // namespace mp
