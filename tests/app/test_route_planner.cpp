// The driver's route search on hand-made maps: where it ends, what it keeps clear of, when it
// must back up, and when it must give up.
#include "app/route_planner.h"
#include "tests/common/planner_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace mp::test {
namespace {

RouteGoal parkAt(Vec2d c, double yaw) { return parkGoal(c, yaw, {2.75, 5}, 0.5, 1.0); }

double wrap(double a) { return std::remainder(a, 360.0); }

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/// A built map between `lo` and `hi` with these obstacles.
RoutePlanner yard(Vec2d lo, Vec2d hi, std::initializer_list<Box2> boxes = {}) {
  RoutePlanner p;
  p.setBounds(lo, hi);
  for (const Box2& b : boxes) p.addBox(b);
  p.build();
  return p;
}

TEST(RoutePlanner, ReachedTakesEitherEndOfTheSpotWithinItsTolerances) {
  RouteGoal g = parkAt({10, 20}, 90);  // long axis along world x
  struct Case {
    const char* what;
    Pose2 pose;
    bool expect;
  };
  const Case cases[] = {
      {"centred, facing +x", {{10, 20}, 90}, true},
      {"centred, facing -x (came in from the other end)", {{10, 20}, 270}, true},
      {"across the spot", {{10, 20}, 0}, false},
      {"heading off by 3 degrees", {{10, 20}, 93}, true},
      {"heading off by 6 degrees", {{10, 20}, 96}, false},
      {"0.4 m to the side of the axis", {{10, 20.4}, 90}, true},
      {"0.7 m to the side of the axis", {{10, 20.7}, 90}, false},
      {"0.9 m along the axis", {{10.9, 20}, 90}, true},
      {"1.2 m along the axis", {{11.2, 20}, 90}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(RoutePlanner::reached(c.pose, g), c.expect) << c.what;

  RouteGoal pass;
  pass.kind = RouteGoal::Kind::Pass;
  pass.area = {{0, 10}, {5, 1}, 0};
  EXPECT_TRUE(RoutePlanner::reached({{4, 10.5}, 123}, pass)) << "any heading inside the checkpoint";
  EXPECT_FALSE(RoutePlanner::reached({{6, 10}, 0}, pass)) << "beside it";
}

TEST(RoutePlanner, FitsMeasuresTheWholeBodyAgainstObstacles) {
  RoutePlanner p = yard({-30, -30}, {30, 30}, {{{0, 5}, {10, 0.5}, 0}});  // a wall across z = 5
  VehicleShape v = plannerJeep();
  EXPECT_TRUE(p.fits({{0, 0}, 0}, v, 0.3)) << "nose 2.1 m short of a wall 4.5 m away";
  EXPECT_FALSE(p.fits({{0, 2.5}, 0}, v, 0.3)) << "nose in the wall";
  EXPECT_TRUE(p.fits({{0, 2.5}, 90}, v, 0.3)) << "turned along the wall, 1 m from it";
  EXPECT_FALSE(p.fits({{0, 0}, 0}, v, 3.0)) << "a margin that the gap does not leave";
  EXPECT_FALSE(p.fits({{29.5, 0}, 0}, v, 0)) << "half outside the map";
}

// A fit is settled by one look where the vehicle's middle has room for every circle: it must say
// what a look at each circle says, on every side of an obstacle and right at the edge of that room,
// for a cell that is a power of two and one that is not.
TEST(RoutePlanner, FitsSaysWhatEachCircleSays) {
  const VehicleShape v = plannerJeep();
  const RoutePlanner::Footprint fp = RoutePlanner::footprint(v);
  for (double cell : {0.5, 0.6}) {
    RoutePlanner p;
    p.setBounds({-20, -20}, {20, 20});
    p.addBox({{0, 0}, {3, 1}, 30});
    p.addCircle({9, -7}, 1.2);
    p.build(cell);
    int differ = 0, clear = 0, blocked = 0;
    for (double z = -19.5; z <= 19.5; z += 0.53)
      for (double x = -19.5; x <= 19.5; x += 0.59)
        for (double heading : {0.0, 33.0, 90.0, 241.5})
          for (double margin : {-0.2, 0.15, 0.4}) {
            Vec2d along = headingDir(heading);
            bool each = true;
            for (double c : fp.centres) each = each && p.clearance(Vec2d(x, z) + along * c) >= fp.radius + margin;
            differ += p.fits({{x, z}, heading}, v, margin) != each;
            (each ? clear : blocked)++;
          }
    EXPECT_EQ(differ, 0) << "cell " << cell;
    EXPECT_GT(clear, blocked) << "most poses clear, so the one look is taken";
    EXPECT_GT(blocked, 1000) << "and many are not";
  }
}

// The search works each arc's directions out once for a heading and shares them: every point of a
// route must still be one step of the bicycle model from the point before, to the bit, whatever the
// start heading (a turn round, a negative zero, far round the clock).
TEST(RoutePlanner, EachRoutePointIsOneBicycleStepOnToTheBit) {
  const VehicleShape v = plannerJeep();
  struct Case {
    double heading;
    bool tight;  ///< the walled yard where turning round takes a reverse leg
  };
  const Case cases[] = {{0.0, false}, {-0.0, false}, {360.0, false}, {-360.0, false}, {359.999, false},
                        {1e5, false}, {-0.0, true},  {720.25, true},  {-179.5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    RoutePlanner p = c.tight ? yard({-8, -12}, {8, 12}) : yard({-40, -20}, {40, 70}, {{{3, 16}, {9, 0.5}, 10}});
    RouteGoal g = c.tight ? parkAt({0, 0}, 90) : parkAt({-2, 40}, 20);
    std::vector<RoutePoint> r;
    ASSERT_TRUE(p.plan({{0, 0}, c.heading}, g, v, r));
    ASSERT_GE(r.size(), 2u);
    EXPECT_TRUE(sameBits(r[0].heading, c.heading));
    const double ds = 1.5 / 5;  // a substep: a fifth of an arc
    bool reversed = false;
    for (size_t i = 1; i < r.size(); ++i) {
      int dir = r[i].reverse ? -1 : 1;
      reversed = reversed || r[i].reverse;
      double h = r[i - 1].heading, dh = dir * ds * r[i].curvature / kDeg;
      Vec2d rear = r[i - 1].pos + headingDir(h) * v.rearAxleZ;
      rear += headingDir(h + dh / 2) * (dir * ds);
      double heading = h + dh;
      Vec2d pos = rear - headingDir(heading) * v.rearAxleZ;
      ASSERT_TRUE(sameBits(r[i].pos.x, pos.x) && sameBits(r[i].pos.y, pos.y) && sameBits(r[i].heading, heading))
          << "point " << i;
    }
    EXPECT_EQ(reversed, c.tight);
  }
}

/// Every point of a route fits, runs on from the one before, and the last one is at the goal.
void expectSound(const RoutePlanner& p, const std::vector<RoutePoint>& r, const RouteGoal& g, const VehicleShape& v) {
  ASSERT_GE(r.size(), 2u);
  for (size_t i = 1; i < r.size(); ++i) {
    EXPECT_LT(glm::length(r[i].pos - r[i - 1].pos), 0.5) << "point " << i;
    EXPECT_TRUE(p.fits({r[i].pos, r[i].heading}, v, 0.1)) << "point " << i << " at " << r[i].pos.x << "," << r[i].pos.y;
  }
  EXPECT_TRUE(RoutePlanner::reached({r.back().pos, r.back().heading}, g));
}

/// The jeep's route from the origin, facing +z, to `g`: found, and sound.
void planSound(const RoutePlanner& p, const RouteGoal& g, std::vector<RoutePoint>& r) {
  ASSERT_TRUE(p.plan({{0, 0}, 0}, g, plannerJeep(), r));
  expectSound(p, r, g, plannerJeep());
}

TEST(RoutePlanner, DrivesStraightInWhenTheSpotIsAhead) {
  RoutePlanner p = yard({-40, -20}, {40, 60});
  std::vector<RoutePoint> r;
  ASSERT_NO_FATAL_FAILURE(planSound(p, parkAt({0, 30}, 0), r));
  for (const RoutePoint& pt : r) {
    EXPECT_FALSE(pt.reverse);
    EXPECT_NEAR(pt.pos.x, 0, 0.3);
  }
}

TEST(RoutePlanner, GoesRoundAWallAndLinesUpWithTheSpot) {
  RoutePlanner p = yard({-40, -20}, {40, 70}, {{{0, 16}, {9, 0.5}, 0}});  // a wall straight across the way
  std::vector<RoutePoint> r;
  ASSERT_NO_FATAL_FAILURE(planSound(p, parkAt({0, 35}, 0), r));
  double widest = 0;
  for (const RoutePoint& pt : r) widest = std::max(widest, std::fabs(pt.pos.x));
  EXPECT_GT(widest, 9.0 + plannerJeep().halfWidth) << "it went round the end of the wall";
}

TEST(RoutePlanner, BacksIntoABayThatOnlyOpensAwayFromTheVehicle) {
  // A bay walled on three sides, its mouth facing north, with the vehicle south of it facing
  // north: the way in is round the bay and in from the north (forwards or backwards).
  RoutePlanner p =
      yard({-40, -20}, {40, 80}, {{{-4.2, 30}, {0.3, 6}, 0}, {{4.2, 30}, {0.3, 6}, 0}, {{0, 23.7}, {4.5, 0.3}, 0}});
  std::vector<RoutePoint> r;
  ASSERT_NO_FATAL_FAILURE(planSound(p, parkAt({0, 30}, 0), r));
  double north = -1e9;
  for (const RoutePoint& pt : r) north = std::max(north, pt.pos.y);
  EXPECT_GT(north, 36.0) << "it came in from the open end";
}

TEST(RoutePlanner, TurnsInATightYardOnlyByBackingUp) {
  // Walls close round the vehicle: turning to face the other way needs a reverse leg.
  RoutePlanner p = yard({-8, -12}, {8, 12});
  RouteGoal g = parkAt({0, 0}, 0);
  g.area.yaw = 90;  // the same place, turned a quarter
  std::vector<RoutePoint> r;
  ASSERT_NO_FATAL_FAILURE(planSound(p, g, r));
  bool reversed = false;
  for (const RoutePoint& pt : r) reversed = reversed || pt.reverse;
  EXPECT_TRUE(reversed);
  double off = std::fabs(wrap(r.back().heading - 90));
  EXPECT_LE(std::min(off, 180 - off), 4.01) << "ends across the way it started";
}

TEST(RoutePlanner, PassesThroughACheckpointAndGivesUpOnAWalledInGoal) {
  // A closed box round (30, 30).
  RoutePlanner p = yard({-60, -20}, {60, 60},
                        {{{30, 24}, {6, 0.3}, 0}, {{30, 36}, {6, 0.3}, 0}, {{24, 30}, {0.3, 6}, 0}, {{36, 30}, {0.3, 6}, 0}});
  RouteGoal pass;
  pass.kind = RouteGoal::Kind::Pass;
  pass.area = {{-20, 20}, {4, 1}, 90};
  std::vector<RoutePoint> r;
  ASSERT_NO_FATAL_FAILURE(planSound(p, pass, r));

  RouteGoal shut = parkAt({30, 30}, 0);
  RoutePlanner::Stats stats;
  EXPECT_FALSE(p.plan({{0, 0}, 0}, shut, plannerJeep(), r, 0.35, &stats));
  EXPECT_FALSE(stats.found);
  EXPECT_TRUE(r.empty());
}

// A vehicle moved far off its level, or to no number at all, is unplannable: no search, no cell
// index made of a number past the map (which would overflow or read outside it).
TEST(RoutePlanner, APoseOrAMapOffAnySensibleRangeIsUnplannable) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Vec2d lo, hi;
    Pose2 start;
    Vec2d goal;
  };
  const std::vector<Case> cases = {
      {"a start far off the map", {-40, -20}, {40, 60}, {{1e30, 0}, 0}, {0, 30}},
      {"a start at infinity", {-40, -20}, {40, 60}, {{inf, -inf}, 0}, {0, 30}},
      {"a start that is no number", {-40, -20}, {40, 60}, {{nan, 0}, 0}, {0, 30}},
      {"a heading that is no number", {-40, -20}, {40, 60}, {{0, 0}, nan}, {0, 30}},
      {"a goal far off the map", {-40, -20}, {40, 60}, {{0, 0}, 0}, {-1e30, 30}},
      {"a map far wider than any level", {-1e30, -20}, {1e30, 60}, {{0, 0}, 0}, {0, 30}},
      {"a map with bounds that are no numbers", {nan, -20}, {40, nan}, {{0, 0}, 0}, {0, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoutePlanner p = yard(c.lo, c.hi);
    std::vector<RoutePoint> r;
    RoutePlanner::Stats stats;
    EXPECT_FALSE(p.plan(c.start, parkAt(c.goal, 0), plannerJeep(), r, 0.35, &stats));
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(stats.expanded, 0) << "an unplannable pose is no search";
    for (Vec2d far : {Vec2d(1e30, 0), Vec2d(nan, 0), Vec2d(0, -inf)}) EXPECT_EQ(p.clearance(far), 0) << "off the map counts as blocked";
  }
  // An obstacle far off a sensible map is left out of it, and the route is still found.
  RoutePlanner p = yard({-40, -20}, {40, 60}, {{{1e30, 1e30}, {1, 1}, 0}, {{nan, 0}, {1, 1}, 0}});
  std::vector<RoutePoint> r;
  EXPECT_TRUE(p.plan({{0, 0}, 0}, parkAt({0, 30}, 0), plannerJeep(), r));
}

TEST(RoutePlanner, TheSameMapGivesTheSameRoute) {
  auto once = [] {
    RoutePlanner p;
    p.setBounds({-40, -20}, {40, 70});
    p.addBox({{3, 16}, {9, 0.5}, 10});
    p.addCircle({-6, 25}, 1.5);
    p.build();
    std::vector<RoutePoint> r;
    p.plan({{0, 0}, 0}, parkAt({-2, 40}, 20), plannerJeep(), r);
    return r;
  };
  auto a = once(), b = once();
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].pos, b[i].pos);
    EXPECT_EQ(a[i].heading, b[i].heading);
  }
}

}  // namespace
}  // namespace mp::test
