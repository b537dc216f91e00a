// A top-down snapshot of the loaded level as a driver sees it: the ground, what blocks a vehicle,
// the parking spots and the checkpoints. The driver plans on it; the SVG maps draw it.
#pragma once

#include "app/route_planner.h"
#include "platform/math.h"

#include <string>
#include <vector>

namespace mp {

class Collider;
class GameObject;

/// A collider's outline seen from above (a box, or a circle for spheres and upright capsules).
struct MapShape {
  std::string name;
  Box2 box;
  bool round = false;
  double radius = 0;
  bool active = true;
};

class SceneMap {
 public:
  /// What a capture takes: everything, or only what a route is planned on (the area and the
  /// obstacles; the spots, checkpoints, hazards and painted ground are for the picture).
  enum class Parts { All, Planning };
  /// What blocks a vehicle whose ground is at `groundY`: solid colliders it would hit, leaving out
  /// `self` (the vehicle driven, and everything below it) and gates that open as a vehicle drives up.
  static SceneMap capture(const GameObject* self, double groundY, Parts parts = Parts::All);
  /// The outline of one collider.
  static MapShape outline(const Collider& c);
  /// The ground height under a point (the top of the first solid collider below it), or 0.
  static double groundBelow(const Vec3& p);

  Vec2d lo{-100}, hi{100};
  std::vector<MapShape> obstacles;
  std::vector<MapShape> spots;        ///< parking spots, active or not
  std::vector<MapShape> checkpoints;  ///< checkpoint triggers, active or not
  std::vector<MapShape> hazards;      ///< volumes that fail the level when a soldier enters them
  /// Paths walked by others (the soldiers), each a list of points, for the picture.
  std::vector<std::vector<Vec2d>> walkers;
  /// Painted ground (roads, aprons) for the picture, with its colour.
  struct Surface {
    Box2 box;
    Color color;
  };
  std::vector<Surface> surfaces;

  /// Puts the obstacles into a planner limited to `lo`..`hi` (within the ground).
  void fill(RoutePlanner& planner, Vec2d lo, Vec2d hi) const;
};

/// Whether two boxes seen from above overlap.
bool boxesOverlap(const Box2& a, const Box2& b);

}  // namespace mp
