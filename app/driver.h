// The built-in driver: an input source that plays as a player would. In mission mode, for the
// current objective it finds the target (the parking spot among the objective's objects, or the
// next checkpoint not yet crossed); in vehicle mode the spot tagged "ParkPoint" that the current
// vehicle's end position switched on, to be reached with the vehicle's parking target (the point
// its gauge looks down from). It plans a route round what blocks the way and drives the active
// player vehicle there with the on-screen car controls alone, then holds it still until the gauge
// is full; it can also press the start button of the mission statement. It writes no field and
// moves no object. What it looks for in a level (gates, spots, hazards, soldiers) it gathers once a
// scene load and holds by handle; it plans a route only when the one it drives has gone stale.
#pragma once

#include "app/route_planner.h"
#include "platform/handle.h"
#include "platform/non_copyable.h"

#include <string>
#include <vector>

namespace mp {

class BodyController;
class Component;
class CarController;
class Collider;
class Parker;

class Driver : NonCopyable {
 public:
  Driver();
  ~Driver();

  /// Takes the on-screen controls (input owner "driver") or hands them back to whoever had them.
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  /// Also press the statement panel's start button as soon as a player could.
  void setPressesStart(bool on) { pressStart_ = on; }

  /// Reads the scene and sets the controls for the coming frame; call before each engine frame.
  void frame();
  /// While a full-screen ad covers the game: lets go of the controls and skips or closes it when the
  /// overlay offers that, as a player would. True while one covers the game.
  bool waitOutAd();
  /// Where the driven vehicles went, every tenth of a second of game time.
  struct Sample {
    double time;
    Vec2d pos;
    double speedKmh;
    int vehicle;  ///< counts the vehicles driven since the trail was cleared
  };
  const std::vector<Sample>& trail() const { return trail_; }
  void clearTrail() { trail_.clear(), vehicleCount_ = 0; }
  /// What the driver is doing now, for a progress line ("park Tank at Spot_Depot").
  const std::string& activity() const { return activity_; }
  /// Routes planned since the driver was made (a measure of how often it had to think again).
  int routesPlanned() const { return plans_; }
  /// The route being driven now (empty between routes).
  const std::vector<RoutePoint>& route() const { return route_; }
  /// Vehicles it held on their spot until they were taken from it (vehicle mode's parkings).
  int parkings() const { return parkings_; }
  /// Routes it could not find.
  int routesFailed() const { return failedPlans_; }

 private:
  enum class Phase { Idle, Driving, Stopping, Holding };
  struct Target {
    bool valid = false;
    bool park = false;
    Box2 area;                 ///< the spot (long axis along its local z) or the checkpoint trigger
    std::string name;
    int checkpoint = -1;       ///< index in the objective's checkpoints
  };

  void release();
  bool findTarget(Target& t);
  /// The vehicle mode's frame: the spot and the parking target of the driven vehicle.
  void vehicleFrame();
  /// Takes a new vehicle (or objective): its shape for the planner and the points that must end
  /// on the spot.
  void adopt(CarController& car);
  /// Plans if needed and drives on towards target_, holding still once on it.
  void driveToTarget(const Target& t, double now);
  bool vehicleTarget(const Vec3& from, Target& t) const;
  /// A parking target on a spot's collider, its long axis the way in.
  static void parkTarget(const Collider& spot, Target& t);
  /// The rider and animal levels: the body on the joystick, along a path over the navigation mesh.
  void riderFrame(BodyController& body, Component& target);
  void updateCrossings();
  bool planRoute();
  void setRoute(std::vector<RoutePoint> route, bool passThrough);
  void follow(double dt);
  bool checkersInside() const;
  bool worldChanged();
  double gateSlowdown() const;

  bool enabled_ = false;
  bool pressStart_ = false;
  int previousOwner_ = 0;

  // The objective being worked on.
  Ref<CarController> car_;
  Ref<Parker> parker_;
  /// The points that must stand over the spot: the parking detector's checker points (mission
  /// mode) or the parking target's ray point (vehicle mode).
  std::vector<Ref<Transform>> checkers_;
  int mission_ = -1, objective_ = -1;
  std::vector<bool> crossed_;
  Target target_;
  VehicleShape shape_;
  double checkerAcross_ = 0, checkerAlong_ = 0;

  // The route and how far along it the vehicle is.
  std::vector<RoutePoint> route_;
  std::vector<double> along_;   ///< arc length at each point
  std::vector<double> vmax_;    ///< speed limit at each point, m/s
  std::vector<size_t> segEnd_;  ///< end (exclusive) of each run in one direction
  std::vector<Vec2d> rearAxle_; ///< where the rear axle is at each point
  size_t seg_ = 0, idx_ = 0;
  bool passThrough_ = false;
  Phase phase_ = Phase::Idle;
  double stuckFor_ = 0;
  double nextWorldCheck_ = 0;
  std::vector<Vec2d> plannedObstacles_;
  double nextPlanTime_ = 0;

  // The body on the joystick and the path it walks.
  Ref<BodyController> body_;
  std::vector<Vec3> path_;
  double nextPathTime_ = 0;
  /// Where it leads the soldiers before it makes for the spot, and whether that is done.
  Vec3 lure_{0};
  bool haveLure_ = false, lured_ = false;
  double nextLureTime_ = 0;
  /// Soldiers nearer the spot than this are led away first.
  static constexpr double kLureDistance = 24;

  std::vector<Sample> trail_;
  int vehicleCount_ = 0;
  double nextSample_ = 0;
  std::string activity_;
  int plans_ = 0, failedPlans_ = 0, parkings_ = 0;
  bool reportedOffMap_ = false;  ///< the off-map warning was given for the current plight
  bool wasDriven_ = false;
};

}  // namespace mp
