// The car controller of the vehicle package: drives the rigid body on its object as a raycast
// vehicle (engine force, brakes, steering, four or more wheels). It takes the on-screen car
// controls only while it is enabled, its control switch is on and it is the registry's active
// player vehicle; otherwise it coasts and brakes to a stop. With no live active player vehicle,
// the registry adopts a car that is switched on (see vehicle_registry.h).
#pragma once

#include "platform/component.h"
#include "platform/physics.h"

#include <vector>

namespace mp {

struct VehicleProxy;

class CarController : public Component {
 public:
  /// The control switch.
  bool control = true;
  /// Engine force in newtons, shared by the driven wheels.
  float motorForce = 7000;
  /// Brake force in newtons per wheel at full brake.
  float brakeForce = 3500;
  /// Brake per wheel while nobody drives, and the engine drag while the throttle is released.
  float idleBrakeForce = 900;
  /// Largest steering angle in degrees (at standstill; it narrows with speed).
  float maxSteerAngle = 32;
  /// Degrees per second the wheels turn towards the steering input.
  float steerSpeed = 120;
  /// Top speed forward and in reverse, km/h.
  float maxSpeed = 80;
  float maxReverseSpeed = 20;
  /// Wheel attachment points in the object's local space (front pair first); the suspension hangs
  /// down from them.
  std::vector<Vec3> wheelPositions{{-0.8f, 0.3f, 1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}};
  /// How many wheels, from the front, steer; drive on all wheels when `allWheelDrive`, else the rear.
  int32_t steeredWheels = 2;
  bool allWheelDrive = true;
  float wheelRadius = 0.4f;
  float suspensionRestLength = 0.35f;
  /// Spring stiffness per kilogram of the car; damping of the spring going out and in.
  float suspensionStiffness = 30;
  float suspensionDampingRelaxation = 4.5f;
  float suspensionDampingCompression = 3.5f;
  float wheelFriction = 2.2f;
  /// How much the tyres' side force rolls the body (0: none, 1: fully).
  float rollInfluence = 0.1f;

  /// Signed forward speed in km/h (negative in reverse), after the last physics step.
  float speed() const { return speed_; }
  /// Whether it takes the on-screen car controls now: enabled, switched on, and the active player vehicle.
  bool driven() const;
  /// Applied steering angle in degrees, positive to the right.
  float steerAngle() const { return steer_; }
  /// Whether its wheels touch the ground (how many).
  int wheelsOnGround() const;
  /// A wheel as the physics placed it after the last step, for drawing.
  struct WheelState {
    Vec3 position;  ///< the hub, in the object's local space: hung below its attachment point
    float spin;     ///< how far it has rolled, radians (grows going forward)
    float steer;    ///< steering angle, degrees, positive to the right
  };
  /// One per wheel, front pair first; empty while the car is not in the physics world.
  std::vector<WheelState> wheelStates() const;

  void awake() override;
  void onDestroy() override;

  /// Sets engine, brakes and steering for the coming physics step (the physics world calls it).
  void applyControls(float dt);
  /// Reads the speed after the step (the physics world calls it).
  void afterStep();

  static void registerType();

 private:
  friend struct PhysicsWorld::Impl;
  float speed_ = 0;
  float steer_ = 0;
  VehicleProxy* proxy_ = nullptr;
};

}  // namespace mp
