// The engine's own costs: frame dispatch, routine resumes, destroying objects with routines, loading
// a large scene.
#include "bench/bench_util.h"

#include <benchmark/benchmark.h>

namespace mp::bench {
namespace {

template <class C>
void frameDispatch(benchmark::State& state) {
  EngineRun run;
  const int objects = static_cast<int>(state.range(0));
  for (int i = 0; i < objects; ++i) {
    GameObject* g = run.engine.createObject("o");
    for (int k = 0; k < 3; ++k) g->addComponent<C>();
  }
  run.engine.frame();
  for (auto _ : state) run.engine.frame();
  state.counters["ns_per_component_step"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * objects * 3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(frameDispatch, StepCounter)->Name("Engine/FrameCounting")->Arg(1000)->Arg(10000);
BENCHMARK_TEMPLATE(frameDispatch, StepMover)->Name("Engine/FrameMoving")->Arg(1000)->Arg(10000);

void routineResume(benchmark::State& state) {
  EngineRun run;
  const int n = 1000;
  for (int i = 0; i < n; ++i) run.engine.createObject("r")->addComponent<Sleeper>()->startRoutine("Loop");
  run.engine.frame();
  for (auto _ : state) run.engine.frame();
  state.counters["ns_per_resume"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(routineResume)->Name("Engine/RoutineResume");

/// Destroying a level whose objects each have a routine running and a delayed call waiting: each
/// object switched off stops its own routines, so the whole costs what the objects own, once.
void destroyWithRoutines(benchmark::State& state) {
  EngineRun run;
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* level = run.engine.createObject("level");
    for (int i = 0; i < n; ++i) {
      GameObject* g = run.engine.createObject("r");
      g->transform().setParent(&level->transform(), false);
      auto* s = g->addComponent<Sleeper>();
      s->startRoutine("Loop");
      s->invoke("Loop", 1000);
    }
    run.engine.frame();
    state.ResumeTiming();
    run.engine.destroy(level);
    run.engine.frame();  // the destruction happens at its end
  }
  state.SetLabel("objects of one level destroyed, each with a routine and a delayed call");
}
BENCHMARK(destroyWithRoutines)->Name("Engine/DestroyWithRoutines")->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

/// Loads the generated scene of `state.range(0)` counting objects, after `before` loads that are
/// not timed.
void loadBigScene(benchmark::State& state, int before) {
  EngineRun run(bigSceneSettings(static_cast<int>(state.range(0)), "BenchCounter"));
  for (int i = 0; i < before; ++i) {
    if (!run.engine.loadNow("Big").empty()) {
      state.SkipWithError("scene does not load");
      return;
    }
  }
  for (auto _ : state) {
    auto errors = run.engine.loadNow("Big");
    if (!errors.empty()) state.SkipWithError(errors.front().c_str());
  }
}

void loadScene(benchmark::State& state) {
  loadBigScene(state, 0);
  state.SetLabel("objects placed from content per load");
}
BENCHMARK(loadScene)->Name("Engine/LoadScene")->Arg(2000)->Unit(benchmark::kMillisecond);

/// The same scene loaded again and again: each load first unloads the copy before it, so this is a
/// whole reload (parse, build, wake, then the old scene's destruction).
void reloadScene(benchmark::State& state) {
  loadBigScene(state, 1);
  state.SetLabel("unload the loaded copy, load it again");
}
BENCHMARK(reloadScene)->Name("Engine/ReloadScene")->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mp::bench
