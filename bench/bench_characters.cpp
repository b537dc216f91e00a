// Characters' costs: a frame of a squad of soldiers (from the shipped template) chasing a horse
// held at full gallop, and the navigation re-bake that a wall switched on after the load costs (new
// geometry, and geometry baked before).
#include "app/game_types.h"
#include "characters/enemy_follow.h"
#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/navigation.h"

#include <benchmark/benchmark.h>

namespace mp {
namespace {

// Builds a yard of ground, blocks, one horse and a squad of soldiers, then times either whole
// frames of the chase or a navigation refresh after a wall is switched. The constructor places all
// the scenery before its single bake, so soldiers start with a baked yard. Input and log settings
// are static and outlive the engine, so the destructor puts the axes back to zero and turns
// logging on again for the next benchmark.
struct Yard {
  explicit Yard(int soldiers) : engine({}, nullptr) {
    registerGameTypes();
    Log::setStderr(false);
    Input::setOwner(InputOwner::Scenario);
    wall("Ground", {0, -0.5f, 0}, {120, 1, 120}, NavRole::Walkable);
    // The x positions run from -35 to 35 in steps of 10 while z cycles through -12, 0 and 12, so
    // block 4 stands at x 5, z 0.
    for (int i = 0; i < 8; ++i)
      wall("Block", {-35.0f + 10.0f * static_cast<float>(i), 1, static_cast<float>(i % 3 - 1) * 12.0f}, {3, 2, 6},
           NavRole::Obstacle);
    horse = engine.instantiate(*engine.loadTemplate("HorseRider"), Vec3(0, 0, 30), math::identity());
    GameObject* soldier = engine.loadTemplate("Soldier");
    for (int i = 0; i < soldiers; ++i) {
      // Rows hold 20 soldiers, 3 units apart: soldier 25 starts at x -15, z -27.
      GameObject* s = engine.instantiate(*soldier, Vec3(-30.0f + 3.0f * static_cast<float>(i % 20), 0.2f,
                                                         -30.0f + 3.0f * static_cast<float>(i / 20)),
                                         math::identity());
      auto* e = s->getComponent<EnemyFollow>();
      e->LookRadius = 200;  // every soldier chases for the whole run
      e->target = &horse->transform();
    }
    engine.service<Navigation>().bake();
  }
  ~Yard() {
    Input::setAxis("Vertical", 0);
    Input::setAxis("Horizontal", 0);
    Log::setStderr(true);
  }
  GameObject* wall(const char* name, Vec3 at, Vec3 size, NavRole role) {
    GameObject* o = engine.createObject(name);
    o->transform().setPosition(at);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->navigation = role;
    return o;
  }
  Engine engine;
  GameObject* horse = nullptr;
};

void CharactersFrameSquadChasing(benchmark::State& state) {
  Yard yard(static_cast<int>(state.range(0)));
  Input::setAxis("Vertical", 1);
  Input::setAxis("Horizontal", 0.3f);  // the horse circles, the squad follows
  // These untimed frames get the chase going before measuring starts.
  for (int i = 0; i < 30; ++i) yard.engine.frame();
  for (auto _ : state) yard.engine.frame();
}
BENCHMARK(CharactersFrameSquadChasing)->Arg(8)->Arg(40)->Unit(benchmark::kMicrosecond);

// A wall that lands somewhere new each time: every bake is one the mesh cache has not seen.
void CharactersRebakeAfterAWallComesOn(benchmark::State& state) {
  Yard yard(8);
  GameObject* w = yard.wall("Late", {0, 1, 0}, {20, 2, 1}, NavRole::Obstacle);
  Navigation& nav = yard.engine.service<Navigation>();
  float x = 0;
  for (auto _ : state) {
    w->setActive(false);
    w->transform().setPosition({x += 0.01f, 1, 0});
    w->setActive(true);
    benchmark::DoNotOptimize(nav.refresh());
  }
}
BENCHMARK(CharactersRebakeAfterAWallComesOn)->Unit(benchmark::kMillisecond);

// The same wall switched on and off: after the first two, each bake reuses a mesh baked before
// (as every load of a level after the first does).
void CharactersRebakeOfAGeometryBakedBefore(benchmark::State& state) {
  Yard yard(8);
  GameObject* w = yard.wall("Late", {0, 1, 0}, {20, 2, 1}, NavRole::Obstacle);
  Navigation& nav = yard.engine.service<Navigation>();
  for (auto _ : state) {
    w->setActive(!w->activeSelf());
    benchmark::DoNotOptimize(nav.refresh());
  }
}
BENCHMARK(CharactersRebakeOfAGeometryBakedBefore)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mp
