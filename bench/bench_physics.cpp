// Physics and navigation costs: a ray cast through the engine beside Bullet's own rayTest on the
// same world, one physics step with 20 vehicles, and one frame of 50 navigation agents.
#include <benchmark/benchmark.h>

#include "bench/bench_util.h"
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

}  // namespace
}  // namespace mp::bench
