/*
 * Passes changes of mass, kind, velocity and pose on to the Bullet body when there is one. Without
 * a body, velocities wait in the pending fields, while mass and kind stay in their own members.
 * onEnable and onDisable take the component into and out of physics, so code that touches Bullet
 * checks proxy_ and its body first.
 */
#include "platform/rigid_body.h"

#include "platform/physics_internal.h"

#include <algorithm>

namespace mp {

void RigidBody::setMass(float m) {
  mass_ = std::max(m, 0.001f);
  // A kinematic body only stores the mass here; setKinematic(false) calls applyBodyKind later,
  // when mass_ already holds the new value.
  if (proxy_ && proxy_->body && !kinematic_) Engine::current().service<PhysicsWorld>().impl().applyBodyKind(*proxy_);
}

void RigidBody::setKinematic(bool on) {
  if (on == kinematic_) return;
  kinematic_ = on;
  if (!proxy_ || !proxy_->body) return;
  auto& impl = Engine::current().service<PhysicsWorld>().impl();
  if (on) {
    // Frozen where it stands: the pose Bullet has now, and the object there too.
    btTransform w = proxy_->body->getWorldTransform();
    proxy_->body->setInterpolationWorldTransform(w);
  }
  impl.applyBodyKind(*proxy_);
  // Zeroed after the change of kind, so the body starts from rest whatever its kinematic moves
  // gave it.
  if (!on) {
    proxy_->body->setLinearVelocity(btVector3(0, 0, 0));
    proxy_->body->setAngularVelocity(btVector3(0, 0, 0));
  }
}

Vec3 RigidBody::velocity() const {
  if (proxy_ && proxy_->body) return fromBt(proxy_->body->getLinearVelocity());
  return pendingVelocity_;
}

void RigidBody::setVelocity(const Vec3& v) {
  pendingVelocity_ = v;
  if (proxy_ && proxy_->body && !kinematic_) {
    proxy_->body->setLinearVelocity(toBt(v));
    // Bullet does not move a sleeping body, so without this a resting one would ignore its new
    // velocity.
    proxy_->body->activate(true);
  }
}

Vec3 RigidBody::angularVelocity() const {
  if (proxy_ && proxy_->body) return fromBt(proxy_->body->getAngularVelocity());
  return pendingAngular_;
}

void RigidBody::setAngularVelocity(const Vec3& v) {
  pendingAngular_ = v;
  if (proxy_ && proxy_->body && !kinematic_) proxy_->body->setAngularVelocity(toBt(v));
}

void RigidBody::teleport(const Vec3& position, const Quat& rotation) {
  transform().setPosition(position);
  transform().setRotation(rotation);
  pendingVelocity_ = pendingAngular_ = Vec3(0);
  if (!proxy_ || !proxy_->body) return;
  Vec3 pos = transform().position();
  Quat rot = transform().rotation();
  // Bullet places a body by its centre of mass: with pos (0, 2, 0), no rotation and centerOfMass
  // (0, -0.5, 0), the frame sits at (0, 1.5, 0).
  btTransform frame = toBt(pos + rot * centerOfMass, rot);
  btRigidBody& b = *proxy_->body;
  b.setWorldTransform(frame);
  b.setInterpolationWorldTransform(frame);
  b.setLinearVelocity(btVector3(0, 0, 0));
  b.setAngularVelocity(btVector3(0, 0, 0));
  b.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  b.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  b.clearForces();
  // Refreshes the broadphase box now, so ray tests before the next step look for the body at its
  // new place.
  Engine::current().service<PhysicsWorld>().impl().world.updateSingleAabb(&b);
  proxy_->writtenPos = pos;
  proxy_->writtenRot = rot;
}

void RigidBody::onEnable() { joinPhysics(*this); }
void RigidBody::onDisable() { leavePhysics(*this); }
void RigidBody::onDestroy() { leavePhysics(*this); }

void RigidBody::registerType() {
  ClassBuilder<RigidBody>("RigidBody")
      .single()
      .property("mass", &RigidBody::mass, &RigidBody::setMass).positive()
      .property("kinematic", &RigidBody::kinematic, &RigidBody::setKinematic)
      .property("velocity", &RigidBody::velocity, &RigidBody::setVelocity)
      .property("angularVelocity", &RigidBody::angularVelocity, &RigidBody::setAngularVelocity)
      .field("useGravity", &RigidBody::useGravity)
      .field("drag", &RigidBody::drag)
      .field("angularDrag", &RigidBody::angularDrag)
      .field("centerOfMass", &RigidBody::centerOfMass)
      .field("friction", &RigidBody::friction)
      .field("restitution", &RigidBody::restitution);
}

}  // namespace mp
