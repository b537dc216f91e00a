// The driver's route planner: a top-down map of what a vehicle cannot drive through, and a search
// for a drivable path (forward and reverse arcs a real car can follow) from the vehicle's pose to
// a parking pose or through a checkpoint. Plain geometry: it knows nothing of scenes or physics,
// so fixtures can test it on hand-made maps.
#pragma once

#include "platform/math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace mp {

/// A top-down point or direction: world x and world z.
using Vec2d = glm::dvec2;

/// One degree in radians, in the double precision the planner and the driver work in.
inline constexpr double kDeg = 3.14159265358979323846 / 180.0;

/// Heading in degrees to a top-down forward direction: 0 is +z, 90 is +x (a positive yaw turns
/// clockwise seen from above).
Vec2d headingDir(double headingDeg);
/// Heading in degrees of a top-down direction.
double dirHeading(Vec2d dir);

/// A rectangle seen from above, turned by `yaw` degrees: `half.x` along its local x, `half.y`
/// along its local z.
struct Box2 {
  Vec2d center{0};
  Vec2d half{0.5};
  double yaw = 0;
  /// The box's local x and z axes seen from above: worked out once for a box tested many times.
  struct Axes {
    Vec2d across, along;
  };
  Axes axes() const;
  /// A world point in the box's own frame (x across, y along its local z).
  Vec2d toLocal(Vec2d p) const { return toLocal(p, axes()); }
  Vec2d toLocal(Vec2d p, const Axes& a) const { return {glm::dot(p - center, a.across), glm::dot(p - center, a.along)}; }
  Vec2d toWorld(Vec2d local) const;
  bool contains(Vec2d p, double grow = 0) const { return contains(p, axes(), grow); }
  bool contains(Vec2d p, const Axes& a, double grow = 0) const {
    Vec2d l = toLocal(p, a);
    return std::fabs(l.x) <= half.x + grow && std::fabs(l.y) <= half.y + grow;
  }
  /// The four corners, in order round the box.
  void corners(Vec2d out[4]) const;
};

/// What the planner needs to know of a vehicle (all in its local frame, metres and degrees).
struct VehicleShape {
  double halfWidth = 1;
  double halfLength = 2;
  double boxCenterZ = 0;  ///< local z of the body's centre
  double rearAxleZ = -1.4;
  double wheelbase = 2.8;
  /// Tightest curvature (1 / turning radius) the search plans with.
  double maxCurvature = 0.12;
};

/// A vehicle pose seen from above: the position of the vehicle's origin and its heading.
struct Pose2 {
  Vec2d pos{0};
  double heading = 0;
};

/// Where a route must end.
struct RouteGoal {
  enum class Kind {
    Park,  ///< stop with the origin near `area`'s centre, lined up with its local z axis
    Pass,  ///< drive the origin through `area` (a checkpoint), any heading
  } kind = Kind::Park;
  Box2 area;
  /// Park: how far off the centre (across, along) and off the axis (degrees) the end may be.
  double tolAcross = 0.5, tolAlong = 1.0, tolHeading = 5;
};

/// One point of a planned route, every few tens of centimetres.
struct RoutePoint {
  Vec2d pos{0};        ///< the vehicle's origin
  double heading = 0;  ///< degrees
  bool reverse = false;
  double curvature = 0;  ///< signed, positive turning right (1 / metres)
};

class RoutePlanner {
 public:
  /// The area the search may use; outside it counts as blocked.
  void setBounds(Vec2d lo, Vec2d hi);
  void clearObstacles();
  void addBox(const Box2& b);
  void addCircle(Vec2d c, double radius);
  /// Rasterises the obstacles and measures every cell's distance to the nearest one. A map that is
  /// not usable (see mapUsable) is built as blocked everywhere.
  void build(double cell = 0.5);
  /// Whether the bounds make a map: finite, not empty, and no wider than kMaxMapExtent.
  bool mapUsable() const;
  /// Whether the point lies on the map (false for a point that is not finite).
  bool inMap(Vec2d p) const { return p.x >= lo_.x && p.x <= hi_.x && p.y >= lo_.y && p.y <= hi_.y; }
  /// Far beyond any level; a wider map would take more cells than memory holds.
  static constexpr double kMaxMapExtent = 4000;

  /// Distance from a point to the nearest obstacle (0 inside one or outside the bounds). Inline:
  /// the search asks it of every point it tries.
  double clearance(Vec2d p) const {
    if (blocked_) return 0;
    if (dist_.empty()) return 1e9;
    if (!inMap(p)) return 0;
    double edge = std::min({p.x - lo_.x, hi_.x - p.x, p.y - lo_.y, hi_.y - p.y});
    if (edge <= 0) return 0;
    // Dividing by a power of two is multiplying by its inverse, to the bit.
    double cx = invCell_ > 0 ? (p.x - lo_.x) * invCell_ : (p.x - lo_.x) / cell_;
    double cz = invCell_ > 0 ? (p.y - lo_.y) * invCell_ : (p.y - lo_.y) / cell_;
    int x = std::min(w_ - 1, static_cast<int>(cx));
    int z = std::min(h_ - 1, static_cast<int>(cz));
    return std::min<double>(edge, dist_[static_cast<size_t>(z) * w_ + x]);
  }
  /// The circles that stand for the vehicle, on its centre line: it fits where each has its
  /// radius and the margin clear.
  struct Footprint {
    std::vector<double> centres;  ///< local z of each centre
    double radius = 0;
    double middle = 0, reach = 0;  ///< the line's middle, and how far from it the centres go
  };
  static Footprint footprint(const VehicleShape& v);
  /// Whether the vehicle fits at that pose with `margin` to spare.
  bool fits(const Pose2& pose, const VehicleShape& v, double margin) const;
  /// Whether the vehicle's origin at `p` meets the goal (`axes`: those of the goal's area).
  static bool reached(const Pose2& p, const RouteGoal& g) { return reached(p, g, g.area.axes()); }
  static bool reached(const Pose2& p, const RouteGoal& g, const Box2::Axes& axes);

  struct Stats {
    int expanded = 0;
    bool found = false;
  };
  /// Searches a route; false when none was found within the search budget, or when the start or
  /// the goal lies off the map (unplannable). `margin` is the room kept between the vehicle and
  /// obstacles.
  bool plan(const Pose2& start, const RouteGoal& goal, const VehicleShape& v, std::vector<RoutePoint>& out,
            double margin = 0.35, Stats* stats = nullptr) const;

  const std::vector<Box2>& boxes() const { return boxes_; }
  struct Circle {
    Vec2d c;
    double r;
  };
  const std::vector<Circle>& circles() const { return circles_; }
  Vec2d boundsLo() const { return lo_; }
  Vec2d boundsHi() const { return hi_; }

 private:
  /// How much less than a point's clearance another point's may be, beyond the distance between
  /// them: the cells the two fall in (up to a cell's diagonal apart) and the rounding of the
  /// stored distances (well under a centimetre). So a point with room to spare shows that its
  /// neighbours within that room have enough too, without looking.
  double clearanceSlack() const;
  /// What rounding may add to a distance measured on the map: a little, growing with how far
  /// from the origin it lies.
  double roundoff() const;
  /// Whether each circle of `fp`, laid along `along` from `pos`, has `need` clearance.
  bool fitsAlong(Vec2d pos, Vec2d along, const Footprint& fp, double need, double slack) const;
  /// Grid distances (metres of free driving) from every coarse cell (a metre square) to the goal,
  /// round obstacles.
  void goalDistances(const RouteGoal& goal, const VehicleShape& v, double margin, std::vector<float>& out, int& w,
                     int& h) const;

  Vec2d lo_{-100}, hi_{100};
  std::vector<Box2> boxes_;
  std::vector<Circle> circles_;
  double cell_ = 0.5;
  double invCell_ = 2;  ///< 1 / cell_ where that is exact (a power of two), else 0
  int w_ = 0, h_ = 0;
  bool blocked_ = false;  ///< built from bounds that make no map
  std::vector<float> dist_;  ///< metres to the nearest obstacle cell, per cell
};

}  // namespace mp
