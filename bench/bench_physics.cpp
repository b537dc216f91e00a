// Physics and navigation costs: a ray cast through the engine beside Bullet's own rayTest on the
// same world, one physics step with 20 vehicles, and one frame of 50 navigation agents; and, each
// beside its floor in the same run, a physics step over a world of static colliders only (the
// floor: Bullet's own step over the same boxes) and rays cast from a physics step into a field of
// static boxes (the floor: the direct box test alone, no engine rules), at 200, 2,000 and 20,000
// colliders, and a ray at a rigid body's box or from inside a box beside a ray at a static box.
// The static field matches bench/peer/main.gd; change both together.
#include <benchmark/benchmark.h>

#include "bench/bench_util.h"
#include "bench/bullet_world.h"
#include "platform/box_ray.h"
#include "platform/car_controller.h"
#include "platform/collider.h"
#include "platform/input.h"
#include "platform/nav_agent.h"
#include "platform/navigation.h"
#include "platform/physics_internal.h"
#include "platform/random.h"
#include "platform/rigid_body.h"
#include "platform/vehicle_registry.h"
#include "tests/common/yard.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace mp::bench {
namespace {

/// A level-sized yard: a ground and 200 crates and walls, some of them triggers, on a few layers.
struct RayWorld : EngineRun {
  RayWorld() {
    test::addGround(engine, 400);
    uint32_t s = 12345;
    auto rnd = [&s](float lo, float hi) {
      s = s * 1664525u + 1013904223u;
      return lo + (hi - lo) * static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 200; ++i) {
      GameObject* o = engine.createObject("Box");
      o->transform().setPosition({rnd(-150, 150), rnd(0, 3), rnd(-150, 150)});
      o->transform().setEulerAngles({0, rnd(0, 360), 0});
      o->setLayer(i % 4 == 0 ? 8 : 0);
      auto* c = o->addComponent<BoxCollider>();
      c->size = {rnd(0.5f, 6), rnd(0.5f, 4), rnd(0.5f, 6)};
      c->trigger = i % 10 == 0;
    }
    for (int i = 0; i < 256; ++i) {
      Vec3 from(rnd(-150, 150), rnd(0.5f, 5), rnd(-150, 150));
      Vec3 dir = glm::normalize(Vec3(rnd(-1, 1), rnd(-0.3f, 0.05f), rnd(-1, 1)));
      rays.push_back({from, dir});
    }
    for (int i = 0; i < 3; ++i) engine.frame();  // a physics step puts everything into Bullet
  }
  std::vector<std::pair<Vec3, Vec3>> rays;
};

void BM_RaycastEngine(benchmark::State& state) {
  RayWorld w;
  PhysicsWorld& physics = w.engine.service<PhysicsWorld>();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    auto& r = w.rays[i++ & 255];
    RaycastHit hit;
    hits += physics.raycast(r.first, r.second, 60, hit);
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastEngine);

/// Bullet's closest-hit callback seeing every object, triggers included, as the engine's default query does.
struct AllObjects : btCollisionWorld::ClosestRayResultCallback {
  using ClosestRayResultCallback::ClosestRayResultCallback;
  // Accepting every proxy bypasses Bullet's group and mask filter.
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
};

void BM_RaycastRawBullet(benchmark::State& state) {
  RayWorld w;
  btDiscreteDynamicsWorld& world = w.engine.service<PhysicsWorld>().impl().world;
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    auto& r = w.rays[i++ & 255];
    btVector3 from = toBt(r.first), to = toBt(r.first + r.second * 60.0f);
    AllObjects cb(from, to);
    world.rayTest(from, to, cb);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
  }
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastRawBullet);

void BM_PhysicsStep20Vehicles(benchmark::State& state) {
  EngineRun run;
  Engine& engine = run.engine;
  test::addGround(engine, 1000);
  std::vector<CarController*> cars;
  for (int i = 0; i < 20; ++i) {
    Vec3 at(static_cast<float>(i % 5) * 6.0f, 0.6f, static_cast<float>(i / 5) * 10.0f);
    cars.push_back(test::addJeep(engine, "Jeep", at)->getComponent<CarController>());
  }
  VehicleRegistry::setActivePlayer(cars[0]);
  Input::setCarControls({0.5f, 0.2f, 0});
  for (int i = 0; i < 30; ++i) engine.frame();
  PhysicsWorld& physics = engine.service<PhysicsWorld>();
  for (auto _ : state) physics.physicsStep(Engine::kFixedStep);
}
BENCHMARK(BM_PhysicsStep20Vehicles);

void BM_Frame50NavAgents(benchmark::State& state) {
  EngineRun run;
  Engine& engine = run.engine;
  auto box = [&](Vec3 at, Vec3 size, NavRole role) {
    GameObject* o = engine.createObject("Block");
    o->transform().setPosition(at);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->navigation = role;
  };
  box({0, -0.5f, 0}, {120, 1, 120}, NavRole::Walkable);
  for (int i = 0; i < 12; ++i)
    box({-40.0f + 7.0f * static_cast<float>(i), 1, static_cast<float>((i % 3) - 1) * 15.0f}, {3, 2, 8}, NavRole::Obstacle);
  engine.service<Navigation>().bake();
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 50; ++i) {
    GameObject* o = engine.createObject("Soldier");
    o->transform().setPosition({-45.0f + 1.8f * static_cast<float>(i), 0, -40});
    agents.push_back(o->addComponent<NavAgent>());
  }
  int round = 0;
  auto send = [&] {
    float z = (round++ % 2) ? -40.0f : 40.0f;
    for (size_t i = 0; i < agents.size(); ++i)
      agents[i]->setDestination({45.0f - 1.8f * static_cast<float>(i), 0, z});
  };
  send();
  int frames = 0;
  for (auto _ : state) {
    engine.frame();
    if (++frames % 900 == 0) send();  // keep them walking
  }
}
BENCHMARK(BM_Frame50NavAgents);

// --- static worlds and rays at three sizes ----------------------------------------------------------

/// Boxes of 2 x 2 x 2 on a grid of 5 m, twice as long as wide, `n` of them over a ground slab;
/// what a yard of crates and walls is to physics.
struct StaticField {
  explicit StaticField(int count)
      : n(count), cols(std::max(1, static_cast<int>(std::lround(std::sqrt(2.0 * n))))),
        half(static_cast<float>(cols) * 2.5f, 0, static_cast<float>((n + cols - 1) / cols) * 2.5f) {}
  int n, cols;
  Vec3 half;  ///< the grid's half extents (x, z)
  Vec3 groundSize() const { return {2 * half.x + 20, 1, 2 * half.z + 20}; }
  Vec3 crate(int i) const {
    return {static_cast<float>(i % cols) * 5 - half.x + 2.5f, 1, static_cast<float>(i / cols) * 5 - half.z + 2.5f};
  }
};

/// The field in an engine; its grid's half extents.
Vec3 staticField(Engine& engine, int n) {
  StaticField f(n);
  GameObject* g = engine.createObject("Ground");
  g->transform().setPosition({0, -0.5f, 0});
  g->addComponent<BoxCollider>()->size = f.groundSize();
  for (int i = 0; i < n; ++i) {
    GameObject* o = engine.createObject("Crate");
    o->transform().setPosition(f.crate(i));
    o->addComponent<BoxCollider>()->size = {2, 2, 2};
  }
  return f.half;
}

void BM_StaticStep(benchmark::State& state) {
  EngineRun run;
  staticField(run.engine, static_cast<int>(state.range(0)));
  for (int i = 0; i < 10; ++i) run.engine.frame();
  PhysicsWorld& physics = run.engine.service<PhysicsWorld>();
  for (auto _ : state) physics.physicsStep(Engine::kFixedStep);
}
BENCHMARK(BM_StaticStep)->Name("Physics/StaticStep")->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

/// A step after one collider of the field was switched on or off: what membership costs when the
/// world changes (a level's objects switched on, a checkpoint switched off).
void BM_StaticStepAfterToggle(benchmark::State& state) {
  EngineRun run;
  staticField(run.engine, static_cast<int>(state.range(0)));
  GameObject* gate = run.engine.createObject("Gate");
  auto* c = gate->addComponent<BoxCollider>();
  for (int i = 0; i < 10; ++i) run.engine.frame();
  PhysicsWorld& physics = run.engine.service<PhysicsWorld>();
  for (auto _ : state) {
    c->setEnabled(!c->enabled());
    physics.physicsStep(Engine::kFixedStep);
  }
}
BENCHMARK(BM_StaticStepAfterToggle)->Name("Physics/StaticStepAfterToggle")->Arg(200)->Arg(2000)->Arg(20000)
    ->Unit(benchmark::kMicrosecond);

/// A level's worth of static colliders coming and going: the field's crates made and three frames
/// run (counter in_ms: into the world and settled in Bullet's trees), then all destroyed in one
/// frame (out_ms: out of the world, as a scene unload takes them).
void BM_FieldInAndOut(benchmark::State& state) {
  EngineRun run;
  const int n = static_cast<int>(state.range(0));
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  double in = 0, out = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    std::vector<GameObject*> crates;
    for (int i = 0; i < n; ++i) {
      GameObject* o = run.engine.createObject("Crate");
      o->transform().setPosition({static_cast<float>(i % 100) * 5, 1, static_cast<float>(i / 100) * 5});
      o->addComponent<BoxCollider>()->size = {2, 2, 2};
      crates.push_back(o);
    }
    for (int i = 0; i < 3; ++i) run.engine.frame();
    double a = since(t);
    t = Clock::now();
    for (GameObject* o : crates) run.engine.destroy(o);
    run.engine.frame();
    double b = since(t);
    in += a, out += b;
    state.SetIterationTime(a + b);
  }
  state.counters["in_ms"] = in * 1e3 / static_cast<double>(state.iterations());
  state.counters["out_ms"] = out * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FieldInAndOut)->Name("Physics/FieldInAndOut")->Arg(2000)->Arg(20000)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

/// The floor of a static world's step as it was first measured: the same field straight in a
/// Bullet world of its own, stepped by Bullet's default, which refreshes every bounding box every
/// step.
void BM_StaticStepBullet(benchmark::State& state) {
  BulletWorld bullet;
  StaticField f(static_cast<int>(state.range(0)));
  bullet.addBox(toBt(f.groundSize() * 0.5f), btVector3(0, -0.5f, 0));
  for (int i = 0; i < f.n; ++i) bullet.addBox(btVector3(1, 1, 1), toBt(f.crate(i)));
  for (int i = 0; i < 10; ++i) bullet.world.stepSimulation(0.02f, 0, 0.02f);
  for (auto _ : state) bullet.world.stepSimulation(0.02f, 0, 0.02f);
}
BENCHMARK(BM_StaticStepBullet)->Name("Physics/StaticStepBullet")->Arg(200)->Arg(2000)->Arg(20000)
    ->Unit(benchmark::kMicrosecond);

constexpr int kRaysPerStep = 1000;

/// The j-th of a 40 x 25 grid of rays over the whole field, cast straight down from 20 m.
Vec3 fieldRayOrigin(const Vec3& half, int j) {
  return Vec3((static_cast<float>(j % 40) + 0.5f) / 40 * 2 * half.x - half.x, 20,
              (static_cast<float>(j / 40) + 0.5f) / 25 * 2 * half.z - half.z);
}
constexpr float kFieldRayLength = 30;

/// Casts the thousand rays through the engine from each physics step, as game code does (the
/// step's own work runs just before), and times the rays only.
class FieldRayCaster : public Component {
 public:
  Vec3 half{1};
  double seconds = 0;
  int64_t steps = 0;
  int hits = 0;
  void fixedUpdate() override {
    PhysicsWorld& physics = Engine::current().service<PhysicsWorld>();
    auto t = std::chrono::steady_clock::now();
    int h = 0;
    RaycastHit hit;
    for (int j = 0; j < kRaysPerStep; ++j)
      h += physics.raycast(fieldRayOrigin(half, j), Vec3(0, -1, 0), kFieldRayLength, hit);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    ++steps;
    hits = h;
  }
};

void BM_FieldRays(benchmark::State& state) {
  EngineSettings settings;
  settings.frameTime = Engine::kFixedStep;  // one physics step per frame
  EngineRun run(settings);
  static const bool registered = (ClassBuilder<FieldRayCaster>("FieldRayCaster"), true);
  (void)registered;
  Engine& engine = run.engine;
  Vec3 half = staticField(engine, static_cast<int>(state.range(0)));
  auto* caster = engine.createObject("Caster")->addComponent<FieldRayCaster>();
  caster->half = half;
  for (int i = 0; i < 10; ++i) engine.frame();
  caster->seconds = 0;
  caster->steps = 0;
  for (auto _ : state) {
    double before = caster->seconds;
    engine.frame();
    state.SetIterationTime(caster->seconds - before);
  }
  if (caster->steps != state.iterations()) state.SkipWithError("not one physics step per frame");
  state.counters["ns/ray"] = caster->seconds * 1e9 / (static_cast<double>(caster->steps) * kRaysPerStep);
  state.counters["hit%"] = caster->hits * 100.0 / kRaysPerStep;
}
// Time per step's thousand rays; the counter ns/ray is the figure.
BENCHMARK(BM_FieldRays)->Name("Physics/Rays")->Arg(200)->Arg(2000)->Arg(20000)->UseManualTime()->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

/// The floor under those rays: the same thousand rays at the same world, through the direct box
/// test alone (Bullet's broadphase walk and the slab test, a closest-hit callback that takes
/// everything), one batch after another with no step between.
void BM_FieldRaysDirect(benchmark::State& state) {
  EngineRun run;
  Engine& engine = run.engine;
  Vec3 half = staticField(engine, static_cast<int>(state.range(0)));
  for (int i = 0; i < 10; ++i) engine.frame();
  btCollisionWorld& world = engine.service<PhysicsWorld>().impl().world;
  int hits = 0;
  double seconds = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    hits = 0;
    for (int j = 0; j < kRaysPerStep; ++j) {
      Vec3 o = fieldRayOrigin(half, j);
      btVector3 from = toBt(o), to = toBt(o - Vec3(0, kFieldRayLength, 0));
      AllObjects cb(from, to);
      rayTest(world, from, to, cb);
      hits += cb.hasHit();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  }
  state.counters["ns/ray"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * kRaysPerStep);
  state.counters["hit%"] = hits * 100.0 / kRaysPerStep;
}
BENCHMARK(BM_FieldRaysDirect)->Name("Physics/RaysDirectBoxTest")->Arg(200)->Arg(2000)->Arg(20000)
    ->Unit(benchmark::kMicrosecond);

/// One crate on the ground and a ray at it: the crate static (0), a kinematic rigid body (1), or
/// static with the ray starting inside it (2, nothing to hit but the ground far below).
void BM_RayAtOneCrate(benchmark::State& state) {
  EngineRun run;
  Engine& engine = run.engine;
  test::addGround(engine, 100);
  GameObject* crate = engine.createObject("Crate");
  crate->transform().setPosition({0, 2, 0});
  crate->addComponent<BoxCollider>()->size = {2, 2, 2};
  if (state.range(0) == 1) crate->addComponent<RigidBody>()->setKinematic(true);
  for (int i = 0; i < 3; ++i) engine.frame();
  PhysicsWorld& physics = engine.service<PhysicsWorld>();
  Vec3 from = state.range(0) == 2 ? Vec3(0.3f, 2.2f, -0.2f) : Vec3(0.3f, 10, -0.2f);
  for (auto _ : state) {
    RaycastHit hit;
    // From inside, the ray is cut short of the ground: nothing may be hit.
    benchmark::DoNotOptimize(physics.raycast(from, Vec3(0, -1, 0), state.range(0) == 2 ? 2.0f : 20.0f, hit));
  }
}
BENCHMARK(BM_RayAtOneCrate)->Name("Physics/RayAtOneCrate")->ArgName("static0_body1_inside2")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
}  // namespace mp::bench
