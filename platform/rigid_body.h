// A rigid body: the colliders on its object and below it move as one, under gravity and contacts,
// and the body writes its pose back to the object after each physics step. A kinematic body is
// moved by its object's transform instead, and pushes dynamic bodies out of its way.
#pragma once

#include "platform/component.h"
#include "platform/physics.h"

namespace mp {

struct BodyProxy;

class RigidBody : public Component {
 public:
  /// Mass in kilograms (at least 0.001).
  float mass() const { return mass_; }
  void setMass(float m);
  bool kinematic() const { return kinematic_; }
  /// Switching to kinematic freezes the body where it stands (velocities dropped); switching back
  /// lets it fall and collide again from rest.
  void setKinematic(bool on);
  /// Linear velocity in world units per second (a kinematic body: the one its moves give it).
  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;
  void setAngularVelocity(const Vec3& v);
  /// Whether the body is in the physics world now (enabled on an active object).
  bool simulated() const { return proxy_ != nullptr; }
  /// Puts the body at a pose at once and stops it.
  void teleport(const Vec3& position, const Quat& rotation);

  bool useGravity = true;
  /// Linear and angular damping, 0..1 per second.
  float drag = 0;
  float angularDrag = 0.05f;
  /// Centre of mass in the object's local space (unscaled); low for cars.
  Vec3 centerOfMass{0};
  float friction = 0.5f;
  float restitution = 0;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  static void registerType();

 private:
  friend struct PhysicsWorld::Impl;
  float mass_ = 1;
  bool kinematic_ = false;
  Vec3 pendingVelocity_{0};
  Vec3 pendingAngular_{0};
  BodyProxy* proxy_ = nullptr;
};

}  // namespace mp
