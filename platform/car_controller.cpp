/*
 * Runs each car as a Bullet raycast vehicle built on the rigid body of its object. The physics
 * world attaches the vehicle once there is a dynamic chassis, has applyControls set engine, brake
 * and steering before a step, and has afterStep read the speed back. The proxy links the two
 * sides: wheel queries read Bullet's wheel data through it and report nothing while no vehicle
 * exists. The vehicle registry decides which car listens to the player's input.
 */
#include "platform/car_controller.h"

#include "platform/box_ray.h"
#include "platform/input.h"
#include "platform/physics_internal.h"
#include "platform/vehicle_registry.h"

#include <algorithm>
#include <cmath>

namespace mp {

namespace {

/// Wheel rays: they stand on anything solid but their own chassis; triggers are driven through.
struct WheelRaycaster : btVehicleRaycaster {
  WheelRaycaster(btDynamicsWorld& w, const btCollisionObject* c) : world(w), chassis(c) {}
  btDynamicsWorld& world;
  const btCollisionObject* chassis;

  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    Callback(const btVector3& f, const btVector3& t, const btCollisionObject* c) : ClosestRayResultCallback(f, t), chassis(c) {}
    const btCollisionObject* chassis;
    bool needsCollision(btBroadphaseProxy* p) const override {
      return solidButSelf(p, chassis);
    }
  };

  // The vehicle takes a null return as a wheel in the air. Otherwise it works out the spring
  // length from the hit fraction and uses the normal for the contact.
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    Callback cb(from, to, chassis);
    rayTest(world, from, to, cb);
    if (!cb.hasHit()) return nullptr;
    const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
    // Only the closest hit is looked at: if that is not a rigid body with contact response, the
    // wheel finds no ground, even with some further down.
    if (!body || !body->hasContactResponse()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btRigidBody*>(body);
  }
};

}  // namespace

// Brings the vehicle in line with the body the car has now. It can be called repeatedly: it
// returns early when the vehicle already sits on this chassis, or when there is neither a chassis
// nor an old one to let go.
void PhysicsWorld::Impl::attachVehicle(VehicleProxy& v) {
  CarController& car = *v.car;
  RigidBody* rb = car.gameObject().getComponent<RigidBody>();
  BodyProxy* b = rb ? rb->proxy_ : nullptr;
  // A kinematic chassis has no mass for the wheels to push: the vehicle waits until it is dynamic.
  btRigidBody* chassis = b && b->body && !rb->kinematic_ ? b->body.get() : nullptr;
  if (chassis == v.chassis && (v.vehicle || !chassis)) return;
  detachVehicle(v);
  if (!chassis) return;
  // Bullet copies the tuning into each wheel as it is added, so changes to these car fields reach
  // the wheels when the vehicle is built again.
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = car.suspensionStiffness;
  tuning.m_suspensionDamping = car.suspensionDampingRelaxation;
  tuning.m_suspensionCompression = car.suspensionDampingCompression;
  tuning.m_frictionSlip = car.wheelFriction;
  // Bullet wants centimetres: 0.35 m becomes 35. Travel equal to the rest length lets the spring
  // compress right up to its attachment point.
  tuning.m_maxSuspensionTravelCm = car.suspensionRestLength * 100;
  // Bullet caps each wheel's spring force at this value; a low cap would let a heavy car sink onto
  // its wheels.
  tuning.m_maxSuspensionForce = 1e7f;
  v.raycaster = std::make_unique<WheelRaycaster>(world, chassis);
  // The vehicle keeps a plain pointer to the raycaster, so the proxy must hold the raycaster for
  // as long as the vehicle lives.
  v.vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, v.raycaster.get());
  // Right is x, up is y and forward is z, which is why the speed is read along basis column 2
  // elsewhere.
  v.vehicle->setCoordinateSystem(0, 1, 2);
  Vec3 scale = car.transform().lossyScale();
  for (size_t i = 0; i < car.wheelPositions.size(); ++i) {
    // Bullet measures wheel positions from the centre of mass, not the object's origin: a point at
    // y 0.3 with the centre at -0.2 becomes 0.5.
    Vec3 at = car.wheelPositions[i] * scale - rb->centerOfMass;
    btWheelInfo& w = v.vehicle->addWheel(toBt(at), btVector3(0, -1, 0), btVector3(-1, 0, 0), car.suspensionRestLength,
                                         car.wheelRadius, tuning, static_cast<int>(i) < car.steeredWheels);
    // The tuning has no roll influence, so it is set wheel by wheel.
    w.m_rollInfluence = car.rollInfluence;
  }
  // From here the world updates the vehicle in its steps through a plain pointer, so the action
  // must be removed before the vehicle is destroyed.
  world.addAction(v.vehicle.get());
  // Puts the springs at rest length and places the wheels, so that wheelStates has usable values
  // before the first step.
  v.vehicle->resetSuspension();
  for (int i = 0; i < v.vehicle->getNumWheels(); ++i) v.vehicle->updateWheelTransform(i, false);
  v.chassis = chassis;
  v.body = b;
}

bool CarController::driven() const {
  // The registry holds a single active player, so at most one car is driven at a time.
  return isActiveAndEnabled() && control && VehicleRegistry::activePlayer.get() == this;
}

int CarController::wheelsOnGround() const {
  if (!proxy_ || !proxy_->vehicle) return 0;
  int n = 0;
  for (int i = 0; i < proxy_->vehicle->getNumWheels(); ++i)
    if (proxy_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) ++n;
  return n;
}

std::vector<CarController::WheelState> CarController::wheelStates() const {
  std::vector<WheelState> out;
  if (!proxy_ || !proxy_->vehicle) return out;
  const btRaycastVehicle& veh = *proxy_->vehicle;
  // Bounded by both counts, because wheelPositions is a public field that can change length after
  // the vehicle was built.
  for (int i = 0; i < veh.getNumWheels() && static_cast<size_t>(i) < wheelPositions.size(); ++i) {
    const btWheelInfo& w = veh.getWheelInfo(i);
    // An attachment at y 0.3 with the spring at 0.35 puts the hub at -0.05.
    Vec3 hub = wheelPositions[static_cast<size_t>(i)] - Vec3(0, static_cast<float>(w.m_raycastInfo.m_suspensionLength), 0);
    out.push_back({hub, static_cast<float>(w.m_rotation), static_cast<float>(w.m_steering) * math::kRad2Deg});
  }
  return out;
}

void CarController::applyControls(float dt) {
  if (!proxy_ || !proxy_->vehicle) return;
  btRaycastVehicle& veh = *proxy_->vehicle;
  const btRigidBody& chassis = *proxy_->chassis;
  // Velocity along the chassis's own z axis in metres per second, negative when rolling backwards;
  // sideways sliding does not count.
  float fwd = static_cast<float>(chassis.getLinearVelocity().dot(chassis.getWorldTransform().getBasis().getColumn(2)));
  bool active = driven();
  CarControls in = active ? Input::carControls() : CarControls{};
  float throttle = std::clamp(in.throttle, -1.0f, 1.0f);
  float steerIn = std::clamp(in.steer, -1.0f, 1.0f);
  float brakeIn = std::clamp(in.brake, 0.0f, 1.0f);
  float engine = 0, brake = 0;
  if (!active) {
    brake = idleBrakeForce;  // nobody drives: it rolls out and stops
  } else {
    float kmh = fwd * 3.6f;
    // Within 0.5 m/s of standstill the engine pushes at once. Rolling back at 2 m/s, full throttle
    // brakes with 3500 instead. At or above the top speed the throttle gives neither force and the
    // car coasts.
    if (throttle > 0) {
      // Throttle against the motion brakes first, then drives the other way.
      if (fwd < -0.5f) brake = brakeForce * throttle;
      else if (kmh < maxSpeed) engine = motorForce * throttle;
    } else if (throttle < 0) {
      // The throttle is negative here, so it is negated for the brake but kept for the engine:
      // -0.5 at 5 m/s forward brakes with 1750.
      if (fwd > 0.5f) brake = brakeForce * -throttle;
      else if (-kmh < maxReverseSpeed) engine = motorForce * throttle;
    } else {
      brake = idleBrakeForce * 0.3f;  // engine drag
    }
    // The stronger of the two wins rather than their sum: half pedal gives 1750, not 1750 plus the
    // drag of 270. The engine force is left as it is.
    brake = std::max(brake, brakeForce * brakeIn);
  }
  // Less lock at speed keeps a careful driver on four wheels.
  float lock = maxSteerAngle / (1.0f + std::fabs(fwd) / 10.0f);
  // At 10 m/s the lock is halved, from 32 to 16 degrees. The wheels turn at most 2.4 degrees in a
  // step of 0.02 s, so reaching it takes seven steps.
  steer_ = math::moveTowards(steer_, steerIn * lock, steerSpeed * dt);
  int n = veh.getNumWheels();
  int steered = std::clamp(steeredWheels, 0, n);
  // Zero when every wheel steers and allWheelDrive is off; the check in the loop then avoids a
  // division by zero.
  int drivenCount = allWheelDrive ? n : n - steered;
  for (int i = 0; i < n; ++i) {
    veh.setSteeringValue(i < steered ? steer_ * math::kDeg2Rad : 0, i);
    bool drives = allWheelDrive || i >= steered;
    // The total is shared out: 7000 gives 1750 on each of four wheels, or 3500 on each of two rear
    // ones.
    veh.applyEngineForce(drives && drivenCount > 0 ? engine / static_cast<float>(drivenCount) : 0, i);
    // Bullet takes the brake as the largest impulse per step.
    veh.setBrake(brake * dt, i);
  }
}

void CarController::afterStep() {
  // Without a chassis the speed drops to 0, so that no old reading lingers.
  if (!proxy_ || !proxy_->chassis) {
    speed_ = 0;
    return;
  }
  const btRigidBody& chassis = *proxy_->chassis;
  speed_ = static_cast<float>(chassis.getLinearVelocity().dot(chassis.getWorldTransform().getBasis().getColumn(2))) * 3.6f;
}

void CarController::awake() { joinPhysics(*this); }

void CarController::onDestroy() {
  // Cleared only if it is this car, so destroying another one leaves the player's vehicle in
  // place.
  if (VehicleRegistry::activePlayer.get() == this) VehicleRegistry::activePlayer.reset();
  leavePhysics(*this);
}

void CarController::registerType() {
  // Speed, steering angle and driven are results of the simulation and the registry, so they are
  // exposed for reading only.
  ClassBuilder<CarController>("CarController")
      .single()
      .field("control", &CarController::control)
      .readOnly("speed", &CarController::speed)
      .readOnly("steerAngle", &CarController::steerAngle)
      .readOnly("driven", &CarController::driven)
      .field("motorForce", &CarController::motorForce)
      .field("brakeForce", &CarController::brakeForce)
      .field("idleBrakeForce", &CarController::idleBrakeForce)
      .field("maxSteerAngle", &CarController::maxSteerAngle)
      .field("steerSpeed", &CarController::steerSpeed)
      .field("maxSpeed", &CarController::maxSpeed)
      .field("maxReverseSpeed", &CarController::maxReverseSpeed)
      .field("wheelPositions", &CarController::wheelPositions)
      .field("steeredWheels", &CarController::steeredWheels)
      .field("allWheelDrive", &CarController::allWheelDrive)
      .field("wheelRadius", &CarController::wheelRadius).positive()
      .field("suspensionRestLength", &CarController::suspensionRestLength)
      .field("suspensionStiffness", &CarController::suspensionStiffness)
      .field("suspensionDampingRelaxation", &CarController::suspensionDampingRelaxation)
      .field("suspensionDampingCompression", &CarController::suspensionDampingCompression)
      .field("wheelFriction", &CarController::wheelFriction)
      .field("rollInfluence", &CarController::rollInfluence);
}

}  // namespace mp
