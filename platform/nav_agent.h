// A navigation agent: walks its object over the navigation mesh to a destination, steering round
// obstacles and other agents, and stops within its stopping distance.
#pragma once

#include "platform/component.h"
#include "platform/navigation.h"

namespace mp {

class NavAgent : public Component {
 public:
  /// Top speed, units per second.
  float speed = 3.5f;
  /// Largest change of velocity, units per second squared.
  float acceleration = 8;
  /// Degrees per second it turns to face where it walks.
  float angularSpeed = 120;
  float radius = 0.5f;
  float height = 2;
  /// It stops once the path left to its destination is this short.
  float stoppingDistance = 0;

  /// Sends it to a world point (the nearest point of the mesh); false when no mesh point is near.
  bool setDestination(const Vec3& target);
  /// The point last asked for.
  Vec3 destination() const { return destination_; }
  /// Length of the path left to the destination (straight-line while a path is being planned);
  /// 0 with no destination.
  float remainingDistance() const;
  /// Whether it is walking towards a destination now.
  bool hasPath() const { return moving_; }
  /// Stops where it stands, forgetting the destination's path (not the destination itself).
  void stop();
  Vec3 velocity() const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  static void registerType();

 private:
  friend struct Navigation::Impl;
  friend class Navigation;
  bool setDestinationOp(Vec3 v) { return setDestination(v); }
  Vec3 destination_{0};
  bool hasDestination_ = false;
  bool moving_ = false;
  int slot_ = -1;      ///< index in the crowd, -1 when not placed
  Vec3 written_{0};    ///< position it last gave its object
};

}  // namespace mp
