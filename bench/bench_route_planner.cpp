// The driver's route planner on fixed maps: building its map, and searching a route into a
// parking spot between parked vehicles (forward, and one that must back in) and across open ground.
#include "app/route_planner.h"
#include "tests/common/planner_shapes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace mp::bench {
namespace {

/// A walled yard 120 by 100 metres: two rows of parked trucks with a gap, sheds, a few barrels,
/// and an empty spot at (30, 12) in the upper row, facing +z.
void fillYard(RoutePlanner& p) {
  p.setBounds({-60, -50}, {60, 50});
  p.clearObstacles();
  p.addBox({{0, 50}, {60, 0.5}, 0});
  p.addBox({{0, -50}, {60, 0.5}, 0});
  p.addBox({{60, 0}, {0.5, 50}, 0});
  p.addBox({{-60, 0}, {0.5, 50}, 0});
  for (int i = -8; i <= 8; ++i) {
    double x = i * 4.5;
    if (x != 31.5) p.addBox({{x - 1.5, 12}, {1.2, 3}, 0});
    if (i != 0) p.addBox({{x, -12}, {1.2, 3}, 180});
  }
  p.addBox({{-35, 32}, {8, 5}, 15});
  p.addBox({{20, 35}, {10, 4}, 0});
  p.addBox({{-30, -35}, {6, 6}, 45});
  for (int i = 0; i < 6; ++i) p.addCircle({-10.0 + 5 * i, 28.0 - 2 * i}, 0.6);
}

RouteGoal spot(Vec2d c, double yaw) { return test::parkGoal(c, yaw, {1.6, 3.2}, 0.3, 0.6); }

void RoutePlannerBuildMap(benchmark::State& state) {
  RoutePlanner p;
  fillYard(p);
  for (auto _ : state) {
    p.build(0.5);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(RoutePlannerBuildMap)->Unit(benchmark::kMicrosecond);

/// A route from `start` to `goal` on the map `fill` lays out.
void plan(benchmark::State& state, void (*fill)(RoutePlanner&), Pose2 start, RouteGoal goal) {
  RoutePlanner p;
  fill(p);
  p.build(0.5);
  std::vector<RoutePoint> route;
  RoutePlanner::Stats stats;
  for (auto _ : state) {
    if (!p.plan(start, goal, test::plannerJeep(), route, 0.4, &stats)) state.SkipWithError("no route");
    benchmark::DoNotOptimize(route.data());
  }
  state.counters["expanded"] = stats.expanded;
}

/// Open ground as most levels have it: 200 metres square with a few sheds and posts.
void fillOpenGround(RoutePlanner& p) {
  p.setBounds({-100, -100}, {100, 100});
  p.clearObstacles();
  p.addBox({{0, 0}, {20, 3}, 0});
  p.addBox({{-40, 45}, {6, 10}, 30});
  p.addBox({{45, -40}, {12, 5}, -20});
  for (int i = 0; i < 8; ++i) p.addCircle({-60.0 + 15 * i, -60.0 + 3 * i}, 0.8);
}

// From across the yard into the empty spot, nose first; and backing into it (parked facing out).
void RoutePlannerPlanPark(benchmark::State& state) { plan(state, fillYard, {{-40, -30}, 90}, spot({30, 12}, 0)); }
BENCHMARK(RoutePlannerPlanPark)->Unit(benchmark::kMicrosecond);

void RoutePlannerPlanBackIn(benchmark::State& state) { plan(state, fillYard, {{-20, 0}, 90}, spot({30, 12}, 180)); }
BENCHMARK(RoutePlannerPlanBackIn)->Unit(benchmark::kMicrosecond);

// A long way round the sheds to a spot facing back.
void RoutePlannerPlanOpenGround(benchmark::State& state) {
  plan(state, fillOpenGround, {{-10, -70}, 0}, spot({10, 60}, 180));
}
BENCHMARK(RoutePlannerPlanOpenGround)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mp::bench
