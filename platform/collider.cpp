/*
 * Works out a collider's shape and pose in world units, and tells the physics world and the
 * navigation service when the collider comes, goes or changes. The subclasses' shape() methods
 * apply the object's scale on each call, and signedDistance() and worldBounds() combine that
 * result with the transform as it is now, so no copy has to be kept in step here. Enabling joins
 * the physics world, disabling and destroying leave it, and each of the three also reports to
 * navigation.
 */
#include "platform/collider.h"

#include "platform/navigation.h"
#include "platform/physics_internal.h"

#include <algorithm>
#include <cmath>

namespace mp {

namespace {
float maxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }
}  // namespace

Vec3 Collider::worldCenter() const { return transform().transformPoint(center); }
Quat Collider::worldRotation() const { return transform().rotation(); }

float Collider::signedDistance(const Vec3& p) const {
  // Same arithmetic as the world's own inside test, on the pose the object has now.
  return shapeDistance(shape(), toBt(worldCenter(), worldRotation()), toBt(p));
}

void Collider::worldBounds(Vec3& lo, Vec3& hi) const {
  ShapeDesc d = shape();
  Vec3 c = worldCenter();
  glm::mat3 r = glm::mat3_cast(worldRotation());
  Vec3 h;
  if (d.kind == ShapeDesc::Box) {
    h = d.halfExtents;
  } else if (d.kind == ShapeDesc::Sphere) {
    h = Vec3(d.radius);
  } else {
    h = Vec3(d.radius, std::max(d.height * 0.5f, d.radius), d.radius);
  }
  Vec3 e(0);
  // Column i of the rotation is local axis i seen in the world, so the absolute columns times the
  // half extents add up to a box's reach. Half extents (1, 2, 3) turned 90 degrees about z give
  // (2, 1, 3).
  for (int i = 0; i < 3; ++i) e += glm::abs(r[i]) * h[i];
  lo = c - e;
  hi = c + e;
}

RigidBody* Collider::attachedRigidBody() const {
  // The walk starts at the collider's own object, so the nearest body wins; one that is not
  // simulated is passed over.
  for (Transform* t = &transform(); t; t = t->parent())
    if (auto* rb = t->gameObject().getComponent<RigidBody>(); rb && rb->simulated()) return rb;
  return nullptr;
}

void Collider::awake() {}

void Collider::navigationChanged() const {
  // Only what the bake reads; a navigation service that does not exist yet bakes on first use.
  if (navigation == NavRole::None || trigger) return;
  if (auto* n = Engine::current().findService<Navigation>()) n->markChanged();
}

void Collider::onEnable() {
  joinPhysics(*this);
  navigationChanged();
}

void Collider::onDisable() {
  leavePhysics(*this);
  navigationChanged();
}

void Collider::fieldsChanged() {
  // A null proxy_ means that the physics world does not hold this collider, so there is nothing to
  // refresh.
  if (proxy_) Engine::current().service<PhysicsWorld>().impl().colliderChanged(*this);
}

void Collider::onDestroy() {
  leavePhysics(*this);
  navigationChanged();
}

ShapeDesc BoxCollider::shape() const {
  ShapeDesc d;
  d.kind = ShapeDesc::Box;
  d.halfExtents = glm::abs(size * transform().lossyScale()) * 0.5f;
  return d;
}

ShapeDesc SphereCollider::shape() const {
  Vec3 s = transform().lossyScale();
  ShapeDesc d;
  d.kind = ShapeDesc::Sphere;
  // The largest absolute scale counts: radius 0.5 at scale (1, -3, 2) gives 1.5.
  d.radius = std::fabs(radius) * std::max(maxAbs(s.x, s.y), std::fabs(s.z));
  return d;
}

ShapeDesc CapsuleCollider::shape() const {
  Vec3 s = transform().lossyScale();
  ShapeDesc d;
  d.kind = ShapeDesc::Capsule;
  d.radius = std::fabs(radius) * maxAbs(s.x, s.z);
  // The height is at least the two caps: radius 0.5 and height 2 at scale (3, 1, 1) give radius
  // 1.5 and height 3.
  d.height = std::max(std::fabs(height * s.y), 2 * d.radius);
  return d;
}

void Collider::registerType() {
  Types::enumeration<NavRole>("NavRole", {{"None", 0}, {"Walkable", 1}, {"Obstacle", 2}});
  ClassBuilder<Collider>("Collider")
      .field("trigger", &Collider::trigger)
      .field("center", &Collider::center)
      .field("navigation", &Collider::navigation);
  const TypeInfo* base = Types::of<Collider>();
  ClassBuilder<BoxCollider>("BoxCollider", base).field("size", &BoxCollider::size).notNegative();
  ClassBuilder<SphereCollider>("SphereCollider", base).field("radius", &SphereCollider::radius).positive();
  ClassBuilder<CapsuleCollider>("CapsuleCollider", base)
      .field("radius", &CapsuleCollider::radius).positive()
      .field("height", &CapsuleCollider::height).notNegative();
  Types::record<KeptRaycastHit>("RaycastHit")
      .field("collider", &KeptRaycastHit::collider)
      .field("point", &KeptRaycastHit::point)
      .field("normal", &KeptRaycastHit::normal)
      .field("distance", &KeptRaycastHit::distance);
}

}  // namespace mp
