// The vehicle and the parking goals the route planner's tests plan for and its benchmarks time
// (bench/ includes this too, so both see one shape).
#pragma once

#include "app/route_planner.h"

namespace mp::test {

/// A jeep-sized vehicle: 2 by 4.2 metres, wheelbase 2.8, turning circle about 8 metres.
inline VehicleShape plannerJeep() {
  VehicleShape v;
  v.halfWidth = 1.0;
  v.halfLength = 2.1;
  v.boxCenterZ = 0;
  v.rearAxleZ = -1.4;
  v.wheelbase = 2.8;
  v.maxCurvature = 1.0 / 8.0;
  return v;
}

/// Parking in a spot of half-size `half` at `c`, lined up with `yaw`, within these tolerances
/// (metres across and along, and 4 degrees).
inline RouteGoal parkGoal(Vec2d c, double yaw, Vec2d half, double tolAcross, double tolAlong) {
  RouteGoal g;
  g.kind = RouteGoal::Kind::Park;
  g.area = {c, half, yaw};
  g.tolAcross = tolAcross;
  g.tolAlong = tolAlong;
  g.tolHeading = 4;
  return g;
}

}  // namespace mp::test
