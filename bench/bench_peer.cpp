// Motor Pool's side of the side-by-side bench with a peer engine (bench/peer/ holds the other
// side, bench/peer/run puts both in one table). Each case runs a fixed number of frames after a
// warm-up, as the peer's script does, and reports its figure in the counter "value":
//   Peer/Counting/N, Peer/Moving/N   ns per object-step (one component per object)
//   Peer/RaysEngine, Peer/RaysBullet ns per ray (Physics::raycast from a physics step; raw rayTest)
//   Peer/Vehicles                    microseconds per frame of one physics step
//   Peer/Load/N                      milliseconds per scene load (over the loaded copy: a reload)
//   Peer/LoadParse/N                 milliseconds to read and parse that scene's file, then free it
// The geometry matches bench/peer/main.gd; change both together.
#include "bench/bench_util.h"
#include "bench/bullet_world.h"
#include "platform/car_controller.h"
#include "platform/collider.h"
#include "platform/content_json.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/rigid_body.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

namespace mp::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmupFrames = 60;
constexpr int kFrames = 300;
constexpr int kRaysPerStep = 1000;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

/// Runs `body` once per iteration, times each run by itself for the manual time, and returns the
/// seconds of all of them.
template <class F>
double timeEach(benchmark::State& state, F&& body) {
  double total = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    body();
    double s = secondsSince(t);
    total += s;
    state.SetIterationTime(s);
  }
  return total;
}

Vec3 rayOrigin(int j) { return Vec3(static_cast<float>(j % 40) * 2.5f - 48.75f, 20, static_cast<float>(j / 40) * 2.0f - 24.5f); }
constexpr float kRayLength = 30;

/// Casts the frame's rays from its physics step, as game code would, and keeps its own clock so
/// that only the rays are timed.
class PeerRayCaster : public Component {
 public:
  double seconds = 0;
  int64_t steps = 0;
  int hits = 0;
  bool timing = false;
  void fixedUpdate() override {
    auto t = Clock::now();
    int h = 0;
    RaycastHit hit;
    for (int j = 0; j < kRaysPerStep; ++j) h += Physics::raycast(rayOrigin(j), Vec3(0, -1, 0), kRayLength, hit);
    if (timing) seconds += secondsSince(t), ++steps;
    hits = h;
  }
};

/// An engine run with the ray caster registered too, one physics step a frame when `stepEachFrame`.
struct PeerRun : EngineRun {
  explicit PeerRun(EngineSettings settings = {}, bool stepEachFrame = false)
      : EngineRun(withStep(settings, stepEachFrame)) {
    static const bool registered = (ClassBuilder<PeerRayCaster>("PeerRayCaster"), true);
    (void)registered;
  }
  static EngineSettings withStep(EngineSettings s, bool stepEachFrame) {
    if (stepEachFrame) s.frameTime = Engine::kFixedStep;  // one physics step per frame, as the peer runs
    return s;
  }
  void warmUp() {
    for (int i = 0; i < kWarmupFrames; ++i) engine.frame();
  }
};

template <class C>
void objectSteps(benchmark::State& state) {
  PeerRun run;
  const int objects = static_cast<int>(state.range(0));
  for (int i = 0; i < objects; ++i) run.engine.createObject("o")->addComponent<C>();
  run.warmUp();
  double total = timeEach(state, [&] { run.engine.frame(); });
  state.counters["value"] = total * 1e9 / (static_cast<double>(state.iterations()) * objects);
}
BENCHMARK_TEMPLATE(objectSteps, StepCounter)->Name("Peer/Counting")->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(kFrames);
BENCHMARK_TEMPLATE(objectSteps, StepMover)->Name("Peer/Moving")->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(kFrames);

/// A static box collider of `size` (the object's scale) at `at`.
void staticBox(Engine& engine, const Vec3& size, const Vec3& at) {
  GameObject* g = engine.createObject("box");
  g->transform().setPosition(at);
  g->transform().setLocalScale(size);
  g->addComponent<BoxCollider>();
}

/// 200 static boxes on a 20 x 10 grid and a ground slab under them.
void buildRayField(Engine& engine) {
  staticBox(engine, Vec3(1000, 1, 1000), Vec3(0, -0.5f, 0));
  for (int i = 0; i < 200; ++i)
    staticBox(engine, Vec3(2), Vec3(static_cast<float>(i % 20) * 5 - 47.5f, 1, static_cast<float>(i / 20) * 5 - 22.5f));
}

void raysEngine(benchmark::State& state) {
  PeerRun run({}, true);
  buildRayField(run.engine);
  auto* caster = run.engine.createObject("caster")->addComponent<PeerRayCaster>();
  run.warmUp();
  caster->timing = true;
  for (auto _ : state) {
    double before = caster->seconds;
    run.engine.frame();
    state.SetIterationTime(caster->seconds - before);
  }
  if (caster->steps != state.iterations()) state.SkipWithError("not one physics step per frame");
  state.counters["value"] = caster->seconds * 1e9 / (static_cast<double>(caster->steps) * kRaysPerStep);
  state.counters["hits"] = caster->hits;
}
BENCHMARK(raysEngine)->Name("Peer/RaysEngine")->UseManualTime()->Iterations(kFrames);

/// The floor under the engine's rays: the same field straight in a Bullet world, plain rayTest.
void raysBullet(benchmark::State& state) {
  BulletWorld bullet;
  btDiscreteDynamicsWorld& world = bullet.world;
  bullet.addBox(btVector3(500, 0.5f, 500), btVector3(0, -0.5f, 0));
  for (int i = 0; i < 200; ++i)
    bullet.addBox(btVector3(1, 1, 1),
                  btVector3(static_cast<float>(i % 20) * 5 - 47.5f, 1, static_cast<float>(i / 20) * 5 - 22.5f));
  world.stepSimulation(0.02f, 0, 0.02f);
  int hits = 0;
  auto cast = [&] {
    hits = 0;
    for (int j = 0; j < kRaysPerStep; ++j) {
      Vec3 o = rayOrigin(j);
      btVector3 from(o.x, o.y, o.z), to(o.x, o.y - kRayLength, o.z);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      world.rayTest(from, to, cb);
      hits += cb.hasHit();
    }
  };
  for (int i = 0; i < kWarmupFrames; ++i) cast();
  double total = timeEach(state, cast);
  state.counters["value"] = total * 1e9 / (static_cast<double>(state.iterations()) * kRaysPerStep);
  state.counters["hits"] = hits;
}
BENCHMARK(raysBullet)->Name("Peer/RaysBullet")->UseManualTime()->Iterations(kFrames);

/// 100 four-wheeled cars on a 10 x 10 grid, started forward at 8 m/s. Nobody is at the wheel (the
/// controls go to one player car only), so each rolls on with its idle brake off.
void vehicles(benchmark::State& state) {
  PeerRun run({}, true);
  Engine& engine = run.engine;
  staticBox(engine, Vec3(2000, 1, 2000), Vec3(0, -0.5f, 0));
  std::vector<CarController*> cars;
  for (int k = 0; k < 100; ++k) {
    GameObject* g = engine.createObject("car");
    g->setActive(false);  // fields first, so the body is built once with its final shape
    g->transform().setPosition(Vec3(static_cast<float>(k % 10) * 6 - 27, 1, static_cast<float>(k / 10) * 10 - 45));
    auto* rb = g->addComponent<RigidBody>();
    rb->setMass(1200);
    rb->setVelocity(Vec3(0, 0, 8));
    g->addComponent<BoxCollider>()->size = Vec3(2, 0.8f, 4);
    auto* car = g->addComponent<CarController>();
    car->wheelPositions = {{-0.8f, -0.2f, 1.3f}, {0.8f, -0.2f, 1.3f}, {-0.8f, -0.2f, -1.3f}, {0.8f, -0.2f, -1.3f}};
    car->idleBrakeForce = 0;
    cars.push_back(car);
    g->setActive(true);
  }
  run.warmUp();
  auto& physics = engine.service<PhysicsWorld>();
  int64_t steps0 = physics.stepCount();
  double total = timeEach(state, [&] { engine.frame(); });
  int64_t steps = physics.stepCount() - steps0;
  if (steps != state.iterations()) state.SkipWithError("not one physics step per frame");
  state.counters["value"] = total * 1e6 / static_cast<double>(steps);
  double speed = 0;
  int wheels = 0;
  for (auto* c : cars) speed += c->speed() / 3.6 / 100, wheels += c->wheelsOnGround();
  state.counters["speed"] = speed;
  state.counters["wheels"] = wheels;
}
BENCHMARK(vehicles)->Name("Peer/Vehicles")->UseManualTime()->Iterations(kFrames);

/// The scene the peer writes as a text scene of its own: objects placed and turned, each with one
/// component holding one field and no frame step.
void load(benchmark::State& state) {
  PeerRun run(bigSceneSettings(static_cast<int>(state.range(0)), "BenchPlaced"));
  for (int i = 0; i < 2; ++i) run.engine.loadNow("Big");
  double total = timeEach(state, [&] {
    auto errors = run.engine.loadNow("Big");
    if (!errors.empty()) state.SkipWithError(errors.front().c_str());
  });
  state.counters["value"] = total * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(load)->Name("Peer/Load")->Arg(2000)->Arg(20000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

/// The floor under a load: the scene's file read and parsed, then freed, with no object made.
void loadParse(benchmark::State& state) {
  const std::string file = writeBigScene(static_cast<int>(state.range(0)), "BenchPlaced") + "/scenes/big.json";
  auto once = [&] {
    std::string text, error;
    content_json::Document doc;
    if (Files::read(file, text, error) != Files::Status::Ok || !doc.parse(std::move(text), error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(doc.root().size());
  };
  for (int i = 0; i < 2; ++i) once();
  state.counters["value"] = timeEach(state, once) * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(loadParse)->Name("Peer/LoadParse")->Arg(2000)->Arg(20000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mp::bench
