#include "platform/physics.h"

#include "platform/box_ray.h"
#include "platform/car_controller.h"
#include "platform/log.h"
#include "platform/physics_internal.h"
#include "platform/vehicle_registry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mp {

namespace {

// Caps the length of a query, so that an infinite maxDistance still gives a finite end point and a
// usable hit distance.
constexpr float kMaxQueryDistance = 1e5f;

// A layer outside 0 to 31 matches no mask. The range is tested before the shift because shifting a
// 32-bit value by a negative count or by 32 and more is undefined. Layer 5 passes when bit 5
// (0x20) is set.
bool inMask(const Collider& c, uint32_t mask) {
  int layer = c.gameObject().layer();
  return layer >= 0 && layer < 32 && ((mask >> layer) & 1u) != 0;
}

/// Layer, trigger and "not inside at the start" rules shared by every query.
struct QueryRules {
  uint32_t mask = kDefaultRaycastLayers;
  bool ignoreTriggers = false;
  // A null collider marks a part that was removed but still sits in a compound. The trigger flag
  // is read from the component, not from the proxy's copy, so a change counts before the next
  // refresh.
  bool accepts(const ColliderProxy& cp) const {
    if (!cp.collider) return false;
    if (ignoreTriggers && !cp.mover && cp.collider->trigger) return false;
    return inMask(*cp.collider, mask);
  }
};

// Broadphase filter, where only the whole object is known. A body must pass because its parts can
// lie on different layers. The index is checked before the user pointer is cast, as it tells which
// proxy type the pointer holds.
bool standaloneAccepted(const btCollisionObject* obj, const QueryRules& rules) {
  if (obj->getUserIndex() == kBodyProxy) return true;  // its parts are checked one by one
  if (obj->getUserIndex() != kStandaloneProxy) return false;
  return rules.accepts(*static_cast<const ColliderProxy*>(obj->getUserPointer()));
}

/// The closest accepted hit; the rules are asked of each shape before it is tested, so a shape
/// of another layer, or one that holds the ray's start, costs no test at all.
struct RayCallback final : btCollisionWorld::ClosestRayResultCallback, RayShapeFilter {
  RayCallback(const btVector3& from, const btVector3& to, QueryRules r) : ClosestRayResultCallback(from, to), rules(r) {}
  QueryRules rules;
  ColliderProxy* hitProxy = nullptr;

  bool needsCollision(btBroadphaseProxy* p) const override {
    return standaloneAccepted(static_cast<const btCollisionObject*>(p->m_clientObject), rules);
  }
  bool accepts(const btCollisionObject& obj, int child) const override {
    if (child < 0) return true;  // a standalone object: needsCollision() took it
    const ColliderProxy* cp = PhysicsWorld::Impl::proxyOf(&obj, child);
    return cp && rules.accepts(*cp);
  }
  bool holdsStart(const btCollisionObject& obj, int child) const override {
    // A ray that starts inside a collider does not hit that collider.
    const ColliderProxy* cp = PhysicsWorld::Impl::proxyOf(&obj, child);
    return !cp || PhysicsWorld::Impl::signedDistance(*cp, m_rayFromWorld) <= 0;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderProxy* cp = PhysicsWorld::Impl::proxyOf(r.m_collisionObject, child);
    if (!cp) return m_closestHitFraction;
    hitProxy = cp;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

// The same scheme as the ray, for a moving sphere. The start test compares with the radius: at
// radius 0.5, a collider 0.4 from the starting centre is ignored, while one at exactly 0.5 can
// still be hit.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& from, const btVector3& to, QueryRules r, float rad)
      : ClosestConvexResultCallback(from, to), rules(r), radius(rad) {}
  QueryRules rules;
  float radius;
  ColliderProxy* hitProxy = nullptr;

  bool needsCollision(btBroadphaseProxy* p) const override {
    return standaloneAccepted(static_cast<const btCollisionObject*>(p->m_clientObject), rules);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderProxy* cp = PhysicsWorld::Impl::proxyOf(r.m_hitCollisionObject, child);
    if (!cp || !rules.accepts(*cp)) return m_closestHitFraction;
    // Colliders the sphere overlaps where it starts are not hit.
    if (PhysicsWorld::Impl::signedDistance(*cp, m_convexFromWorld) < radius) return m_closestHitFraction;
    hitProxy = cp;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

/// Finds the bodies (rigid bodies and movers) overlapping one trigger.
struct TriggerCallback : btCollisionWorld::ContactResultCallback {
  explicit TriggerCallback(const btCollisionObject* s) : self(s) {}
  const btCollisionObject* self;
  struct Found {
    Handle body;
    Handle collider;
    // Index of the collider within its body, used to pick the one to report when several touch the
    // trigger.
    int part;
  };
  std::vector<Found> found;

  // Replaces Bullet's group and mask test. Only rigid bodies and live movers are candidates, so
  // plain static colliders and other triggers are not reported.
  bool needsCollision(btBroadphaseProxy* p) const override {
    auto* obj = static_cast<const btCollisionObject*>(p->m_clientObject);
    if (obj == self) return false;
    if (obj->getUserIndex() == kBodyProxy) return true;
    if (obj->getUserIndex() != kStandaloneProxy) return false;
    auto* cp = static_cast<const ColliderProxy*>(obj->getUserPointer());
    return cp->mover && cp->collider;
  }
  btScalar addSingleResult(btManifoldPoint& pt, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // Bullet can report points that are close but still apart; only a negative distance is an
    // overlap.
    if (pt.getDistance() >= 0) return 0;
    // The pair can arrive in either order, so the side that is not the trigger is picked by
    // comparison.
    const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
    const btCollisionObject* obj = other->getCollisionObject();
    ColliderProxy* cp = PhysicsWorld::Impl::proxyOf(obj, other->m_index);
    if (!cp || !cp->collider || cp->trigger) return 0;
    // A mover has no rigid body here and counts as its own body, so its collider handle serves as
    // the key for duplicates.
    Handle body = cp->mover ? cp->handle : static_cast<const BodyProxy*>(obj->getUserPointer())->handle;
    for (auto& f : found) {
      if (f.body == body) {
        // One entry per body; report its first collider in its own order.
        if (cp->part < f.part) f.collider = cp->handle, f.part = cp->part;
        return 0;
      }
    }
    found.push_back({body, cp->handle, cp->part});
    return 0;
  }
};

}  // namespace

// Sizes are raised to at least 1e-4, so a zero or negative extent still gives a valid shape.
// Bullet's capsule height leaves out the caps while the description includes them: radius 0.5 and
// height 2 give a middle part of 1, and height 0.8 gives 0, which is a sphere.
std::unique_ptr<btCollisionShape> makeShape(const ShapeDesc& d) {
  switch (d.kind) {
    case ShapeDesc::Sphere: return std::make_unique<btSphereShape>(std::max(d.radius, 1e-4f));
    case ShapeDesc::Capsule: {
      float r = std::max(d.radius, 1e-4f);
      return std::make_unique<btCapsuleShape>(r, std::max(0.0f, d.height - 2 * r));
    }
    case ShapeDesc::Box:
    default: {
      btVector3 h = toBt(glm::max(d.halfExtents, Vec3(1e-4f)));
      return std::make_unique<btBoxShape>(h);
    }
  }
}

GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

// --- Impl ----------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() {
  world.setGravity(btVector3(0, -9.81f, 0));
  // Determinism: no randomised solver order, no interpolated poses.
  world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
}

PhysicsWorld::Impl::~Impl() {
  // Components may already be gone (engine teardown runs no callbacks): touch only Bullet objects.
  for (auto& v : vehicles)
    if (v->vehicle) world.removeAction(v->vehicle.get());
  for (auto& b : bodies)
    if (b->body && b->inWorld) world.removeRigidBody(b->body.get());
  for (auto& c : colliders) {
    if (!c->object) continue;
    if (c->mover) world.removeRigidBody(c->object.get());
    else removeFixed(*c->object);
  }
  vehicles.clear();
  bodies.clear();
  colliders.clear();
}

// Maps a Bullet hit back to its proxy. The child index matters only for bodies, where it equals
// the position in `parts`; a negative one means the first part, and one past the end gives null,
// as for a body without parts.
ColliderProxy* PhysicsWorld::Impl::proxyOf(const btCollisionObject* obj, int childIndex) {
  if (!obj) return nullptr;
  if (obj->getUserIndex() == kStandaloneProxy) return static_cast<ColliderProxy*>(obj->getUserPointer());
  if (obj->getUserIndex() == kBodyProxy) {
    auto* b = static_cast<BodyProxy*>(obj->getUserPointer());
    if (childIndex < 0) childIndex = 0;
    if (static_cast<size_t>(childIndex) >= b->parts.size()) return nullptr;
    return b->parts[static_cast<size_t>(childIndex)];
  }
  return nullptr;
}

Collider* PhysicsWorld::Impl::colliderOf(const btCollisionObject* obj, int childIndex) {
  ColliderProxy* cp = proxyOf(obj, childIndex);
  return cp ? cp->collider : nullptr;
}

// A part's pose is the body's pose times its place in the compound. A proxy with neither object
// nor built body yields the identity.
btTransform PhysicsWorld::Impl::proxyTransform(const ColliderProxy& cp) const {
  if (cp.object) return cp.object->getWorldTransform();
  if (cp.body && cp.body->body && cp.part >= 0)
    return cp.body->body->getWorldTransform() * cp.body->compound->getChildTransform(cp.part);
  return btTransform::getIdentity();
}

// Distance from a point to the surface, negative inside. The point is first taken into the shape's
// local space, so the formulas can assume a centred, unrotated shape.
float shapeDistance(const ShapeDesc& d, const btTransform& t, const btVector3& p) {
  btVector3 l = t.invXform(p);
  switch (d.kind) {
    case ShapeDesc::Sphere: return static_cast<float>(l.length()) - d.radius;
    case ShapeDesc::Capsule: {
      // Half the length of the capsule's core segment along y. Height 2 and radius 0.5 give 0.5;
      // the point's distance to the nearest spot on that segment, less the radius, is the result.
      float hh = std::max(0.0f, d.height * 0.5f - d.radius);
      float y = std::clamp(static_cast<float>(l.y()), -hh, hh);
      return static_cast<float>((l - btVector3(0, y, 0)).length()) - d.radius;
    }
    case ShapeDesc::Box:
    default: {
      // Per axis, how far the point lies beyond the face. For half extents of 1, the point (3,0,0)
      // gives (2,-1,-1): outside is 2 and inside 0. The centre gives -1 on each axis, so outside
      // is 0 and inside -1.
      Vec3 q = glm::abs(fromBt(l)) - d.halfExtents;
      float outside = glm::length(glm::max(q, Vec3(0)));
      float inside = std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
      return outside + inside;
    }
  }
}

// A proxy that has not been built returns a huge distance, so it never counts as containing the
// start of a query.
float PhysicsWorld::Impl::signedDistance(const ColliderProxy& cp, const btVector3& p) {
  if (cp.object) return shapeDistance(cp.desc, cp.object->getWorldTransform(), p);
  if (cp.body && cp.body->body && cp.part >= 0)
    return shapeDistance(cp.desc, cp.body->body->getWorldTransform() * cp.body->compound->getChildTransform(cp.part), p);
  return 1e30f;
}

template <class P, class C>
P* PhysicsWorld::Impl::enlist(std::vector<std::unique_ptr<P>>& list, C& c, C* P::*back) {
  if (c.proxy_) return nullptr;
  auto p = std::make_unique<P>();
  p.get()->*back = &c;
  p->handle = c.handle();
  c.proxy_ = p.get();
  list.push_back(std::move(p));
  dirty = true;
  return c.proxy_;
}

template <class C>
auto* PhysicsWorld::Impl::delist(C& c) {
  auto* p = c.proxy_;
  c.proxy_ = nullptr;
  return p;
}

template <class P>
void PhysicsWorld::Impl::drop(std::vector<std::unique_ptr<P>>& list, const P* p) {
  std::erase_if(list, [p](const std::unique_ptr<P>& q) { return q.get() == p; });
}

void PhysicsWorld::Impl::addFixed(btRigidBody& o, int group, int mask) {
  // What btDiscreteDynamicsWorld::addRigidBody and the world's first refresh of its bounds do with
  // a body of no mass, but for the list: its bounds widened by the contact margin, and its leaf in
  // the broadphase's tree widened again by the tree's own margin, in one insertion (a refresh
  // after the insertion would take it out of the tree and put it in again).
  o.setActivationState(ISLAND_SLEEPING);
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  const btVector3 contact(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  const btVector3 tree(gDbvtMargin, gDbvtMargin, gDbvtMargin);
  lo -= contact;
  hi += contact;
  btBroadphaseProxy* p =
      broadphase.createProxy(lo - tree, hi + tree, o.getCollisionShape()->getShapeType(), &o, group, mask, &dispatcher);
  p->m_aabbMin = lo;
  p->m_aabbMax = hi;
  o.setBroadphaseHandle(p);
}

void PhysicsWorld::Impl::removeFixed(btRigidBody& o) {
  btBroadphaseProxy* bp = o.getBroadphaseHandle();
  if (!bp) return;
  broadphase.getOverlappingPairCache()->cleanProxyFromPairs(bp, &dispatcher);
  broadphase.destroyProxy(bp, &dispatcher);
  o.setBroadphaseHandle(nullptr);
}

void PhysicsWorld::Impl::add(Collider& c) {
  ColliderProxy* cp = enlist(colliders, c, &ColliderProxy::collider);
  if (!cp) return;
  cp->serial = ++serials;
  cp->mover = dynamic_cast<CharacterMover*>(&c) != nullptr;
  cp->trigger = !cp->mover && c.trigger;
  cp->desc = c.shape();
  cp->shape = makeShape(cp->desc);
  fresh.push_back(c.handle());
}

void PhysicsWorld::Impl::remove(Collider& c) {
  if (c.proxy_ && c.proxy_->object) dropStandalone(*c.proxy_);  // it unwatches through the collider
  ColliderProxy* cp = delist(c);
  if (!cp) return;
  cp->collider = nullptr;
  // The proxy goes at the next flush or step, so a whole scene's colliders go in one pass.
  garbage = true;
  if (cp->body) {
    // The compound still holds the shape: it goes at the next flush, which any query runs first.
    cp->body->rebuild = true;
    dirty = true;
  }
}

void PhysicsWorld::Impl::colliderChanged(Collider& c) {
  if (ColliderProxy* cp = c.proxy_; cp && !cp->queued) {
    cp->queued = true;
    written.push_back(c.handle());
  }
}

void PhysicsWorld::Impl::transformChanged(Transform& t) { moved.push_back(t.gameObject().handle()); }

void PhysicsWorld::Impl::add(RigidBody& rb) { enlist(bodies, rb, &BodyProxy::rb); }

void PhysicsWorld::Impl::remove(RigidBody& rb) {
  BodyProxy* b = delist(rb);
  if (!b) return;
  if (b->body) {
    btVector3 lv = b->body->getLinearVelocity(), av = b->body->getAngularVelocity();
    rb.pendingVelocity_ = fromBt(lv);
    rb.pendingAngular_ = fromBt(av);
  }
  for (auto& v : vehicles)
    if (v->body == b) detachVehicle(*v);
  if (b->body && b->inWorld) world.removeRigidBody(b->body.get());
  for (auto& cp : colliders)
    if (cp->body == b) cp->body = nullptr, cp->part = -1;
  drop(bodies, b);
  dirty = true;  // its colliders stand alone now, or go (removed ones)
}

void PhysicsWorld::Impl::add(CarController& car) { enlist(vehicles, car, &VehicleProxy::car); }

void PhysicsWorld::Impl::remove(CarController& car) {
  if (VehicleProxy* v = delist(car)) {
    detachVehicle(*v);
    drop(vehicles, v);
  }
}

void PhysicsWorld::Impl::makeStandalone(ColliderProxy& cp) {
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, cp.shape.get());
  cp.syncedPos = cp.collider->worldCenter();
  cp.syncedRot = cp.collider->worldRotation();
  info.m_startWorldTransform = toBt(cp.syncedPos, cp.syncedRot);
  info.m_friction = 0.8f;
  cp.object = std::make_unique<btRigidBody>(info);
  cp.object->setUserPointer(&cp);
  cp.object->setUserIndex(kStandaloneProxy);
  if (cp.trigger) {
    cp.object->setCollisionFlags(cp.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Found by their own overlap test after each step, never paired in the simulation.
    addFixed(*cp.object, kGroupTrigger, 0);
  } else if (cp.mover) {
    cp.object->setCollisionFlags(cp.object->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    cp.object->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(cp.object.get(), kGroupMover, kGroupDynamic);
  } else {
    addFixed(*cp.object, kGroupStatic, kGroupDynamic);
    cp.collider->transform().watch(*this);
    cp.watching = true;
  }
  cp.inside.clear();
}

void PhysicsWorld::Impl::dropStandalone(ColliderProxy& cp) {
  if (!cp.object) return;
  if (cp.watching) cp.collider->transform().unwatch();
  cp.watching = false;
  if (cp.mover) world.removeRigidBody(cp.object.get());
  else removeFixed(*cp.object);
  cp.object.reset();
  cp.inside.clear();
}

// Bullet takes the collision groups when a body is added, so changing between kinematic and
// dynamic means removing it and adding it again. Needs a built body; `rebuildBody` also calls it
// for the first insertion.
void PhysicsWorld::Impl::applyBodyKind(BodyProxy& b) {
  btRigidBody& body = *b.body;
  if (b.inWorld) world.removeRigidBody(&body);
  RigidBody& rb = *b.rb;
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  int group, mask;
  if (rb.kinematic_) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    group = kGroupKinematic;
    mask = kGroupDynamic;
  } else {
    body.setCollisionFlags(flags);
    btVector3 inertia(1, 1, 1);
    // An empty compound has no extent to derive inertia from, so a body without colliders gets its
    // mass on each axis: mass 2 gives (2,2,2).
    if (!b.parts.empty()) b.compound->calculateLocalInertia(rb.mass_, inertia);
    else inertia *= rb.mass_;
    body.setMassProps(rb.mass_, inertia);
    group = kGroupDynamic;
    mask = kGroupStatic | kGroupDynamic | kGroupKinematic | kGroupMover;
  }
  body.updateInertiaTensor();
  body.setActivationState(DISABLE_DEACTIVATION);
  body.setDamping(rb.drag, rb.angularDrag);
  // Must be set before the body is added, because adding a dynamic body gives it the world's
  // gravity unless this flag is present.
  body.setFlags(rb.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
  world.addRigidBody(&body, group, mask);
  // Clears gravity the body may still carry from a time when it used it.
  if (!rb.useGravity) body.setGravity(btVector3(0, 0, 0));
  b.group = group;
  b.inWorld = true;
}

// Builds the body and its compound anew from the colliders now assigned to it, keeping the motion:
// velocities come from the old body if there is one, otherwise from the pending values on the
// component.
void PhysicsWorld::Impl::rebuildBody(BodyProxy& b) {
  b.rebuild = false;
  RigidBody& rb = *b.rb;
  btVector3 lv = toBt(rb.pendingVelocity_), av = toBt(rb.pendingAngular_);
  std::unique_ptr<btRigidBody> old = std::move(b.body);
  std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
  if (old) {
    lv = old->getLinearVelocity();
    av = old->getAngularVelocity();
    // Cars hold the old body, so they are detached here and attached to the new one at the end of
    // flush.
    for (auto& v : vehicles)
      if (v->body == &b) detachVehicle(*v);
    if (b.inWorld) world.removeRigidBody(old.get());
    b.inWorld = false;
  }
  b.parts.clear();
  for (auto& cp : colliders)
    if (cp->body == &b && cp->collider) b.parts.push_back(cp.get());

  Transform& t = rb.transform();
  Vec3 pos = t.position();
  Quat rot = t.rotation();
  // Bullet puts a body's origin at its centre of mass, so the frame is shifted from the object's
  // pose. An unrotated object at (0,1,0) with centre of mass (0,-0.5,0) gives an origin of
  // (0,0.5,0), and a collider centred on the object sits at (0,0.5,0) in the compound.
  btTransform frame = toBt(pos + rot * rb.centerOfMass, rot);
  btTransform inv = frame.inverse();
  b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
  for (size_t i = 0; i < b.parts.size(); ++i) {
    ColliderProxy& cp = *b.parts[i];
    // The part number must equal the child index in the compound, as `proxyOf` and
    // `proxyTransform` use one for the other.
    cp.part = static_cast<int>(i);
    btTransform child = inv * toBt(cp.collider->worldCenter(), cp.collider->worldRotation());
    b.compound->addChildShape(child, cp.shape.get());
  }
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, nullptr, b.compound.get());
  info.m_startWorldTransform = frame;
  info.m_friction = rb.friction;
  info.m_restitution = rb.restitution;
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserPointer(&b);
  b.body->setUserIndex(kBodyProxy);
  applyBodyKind(b);
  // A kinematic body keeps the zero velocities set by `applyBodyKind`.
  if (!rb.kinematic_) {
    b.body->setLinearVelocity(lv);
    b.body->setAngularVelocity(av);
  }
  // Recorded so that the next `syncIn` does not take the pose just used for a move by game code.
  b.writtenPos = pos;
  b.writtenRot = rot;
  // Shapes of parts that left (removed colliders) may go now that no compound holds them.
  (void)oldCompound;
}

// The action leaves the world before it is freed, and the vehicle goes before the raycaster it
// uses. Until it is attached again, `physicsStep` applies no controls to this car.
void PhysicsWorld::Impl::detachVehicle(VehicleProxy& v) {
  if (v.vehicle) world.removeAction(v.vehicle.get());
  v.vehicle.reset();
  v.raycaster.reset();
  v.chassis = nullptr;
  v.body = nullptr;
}

void PhysicsWorld::Impl::flush() {
  if (!dirty) return;
  dirty = false;
  if (!fresh.empty()) {
    // Fields set right after adding a collider (before any step) count for the first query too.
    for (Handle h : fresh)
      if (auto* c = static_cast<Collider*>(HandleTable::lookup(h)); c && c->proxy_) refresh(*c->proxy_);
    fresh.clear();
  }
  for (auto& cp : colliders)
    if (!cp->collider && cp->body) cp->body->rebuild = true;
  for (auto& cpp : colliders) {
    ColliderProxy& cp = *cpp;
    if (!cp.collider) continue;
    BodyProxy* want = nullptr;
    if (!cp.trigger && !cp.mover) {
      for (Transform* t = &cp.collider->transform(); t; t = t->parent()) {
        if (auto* rb = t->gameObject().getComponent<RigidBody>(); rb && rb->proxy_) {
          want = rb->proxy_;
          break;
        }
      }
    }
    if (want != cp.body) {
      if (cp.body) cp.body->rebuild = true;
      if (want) want->rebuild = true;
      cp.body = want;
      cp.part = -1;
    }
    if (want && cp.object) dropStandalone(cp);
    if (!want && !cp.object) makeStandalone(cp);
  }
  for (auto& b : bodies)
    if (b->rebuild || !b->body) rebuildBody(*b);
  compact();
  retired.clear();
  for (auto& v : vehicles) attachVehicle(*v);
}

void PhysicsWorld::Impl::compact() {
  // Outside a flush (nothing dirty) no compound holds a removed collider's shape any more.
  garbage = false;
  std::erase_if(colliders, [](const std::unique_ptr<ColliderProxy>& p) { return !p->collider; });
  live.clear();
  for (auto& cp : colliders)
    if (cp->collider && !cp->isStatic()) live.push_back(cp.get());
}

// Moves a standalone object to its collider's pose and returns whether it moved. Needs both to
// exist. The bounding box is updated at once, so that the broadphase finds the object at its new
// place before the next step.
bool PhysicsWorld::Impl::syncStandalone(ColliderProxy& cp) {
  Vec3 p = cp.collider->worldCenter();
  Quat q = cp.collider->worldRotation();
  if (p == cp.syncedPos && q == cp.syncedRot) return false;
  cp.syncedPos = p;
  cp.syncedRot = q;
  cp.object->setWorldTransform(toBt(p, q));
  world.updateSingleAabb(cp.object.get());
  return true;
}

// Reads again the fields that game code can change without notice. A flipped trigger flag takes
// the collider out of its present role and leaves the new one to flush: a solid part turned
// trigger leaves its body and becomes standalone.
void PhysicsWorld::Impl::refresh(ColliderProxy& cp) {
  bool trig = !cp.mover && cp.collider->trigger;
  if (trig != cp.trigger) {
    cp.trigger = trig;
    if (cp.object) dropStandalone(cp);
    if (cp.body) cp.body->rebuild = true;
    cp.body = nullptr;
    dirty = true;
  }
  ShapeDesc d = cp.collider->shape();
  if (!(d == cp.desc)) {
    cp.desc = d;
    // A compound may still hold the old shape until its body is rebuilt.
    retired.push_back(std::move(cp.shape));
    cp.shape = makeShape(d);
    if (cp.object) {
      // A standalone object can switch to the new shape in place; a part needs its whole body
      // rebuilt.
      cp.object->setCollisionShape(cp.shape.get());
      world.updateSingleAabb(cp.object.get());
    }
    if (cp.body) {
      cp.body->rebuild = true;
      dirty = true;
    }
  }
  if (cp.object) syncStandalone(cp);
}

void PhysicsWorld::Impl::gatherMoved(Transform& t, std::vector<ColliderProxy*>& out) {
  t.takeReport();
  static const TypeInfo* colliderType = Types::of<Collider>();
  for (auto& c : t.gameObject().components()) {
    if (!c->type().isA(colliderType)) continue;
    ColliderProxy* cp = static_cast<Collider&>(*c).proxy_;
    if (cp && cp->isStatic() && !cp->queued) {
      cp->queued = true;
      out.push_back(cp);
    }
  }
  // Only the branches that hold statics.
  for (Transform* child : t.children())
    if (child->watched()) gatherMoved(*child, out);
}

void PhysicsWorld::Impl::syncIn() {
  // What may have changed: the statics whose objects moved or whose fields were written, and every
  // other collider; each read again in registration order, as if all were.
  std::vector<ColliderProxy*>& due = scratch;
  due.clear();
  for (Handle h : moved)
    if (auto* o = static_cast<GameObject*>(HandleTable::lookup(h))) gatherMoved(o->transform(), due);
  moved.clear();
  for (Handle h : written)
    if (auto* c = static_cast<Collider*>(HandleTable::lookup(h)); c && c->proxy_) {
      if (c->proxy_->isStatic()) due.push_back(c->proxy_);  // already marked queued
      else c->proxy_->queued = false;  // read every step anyway
    }
  written.clear();
  auto byOrder = [](const ColliderProxy* a, const ColliderProxy* b) { return a->serial < b->serial; };
  std::sort(due.begin(), due.end(), byOrder);
  size_t i = 0, j = 0;
  while (i < due.size() || j < live.size()) {
    bool fromDue = j == live.size() || (i < due.size() && byOrder(due[i], live[j]));
    ColliderProxy& cp = fromDue ? *due[i++] : *live[j++];
    cp.queued = false;
    if (cp.collider) refresh(cp);
  }
  if (garbage && !dirty) compact();
  flush();
  if constexpr (kContractsChecked) checkStatics();
  for (auto& bp : bodies) {
    BodyProxy& b = *bp;
    if (!b.body) continue;
    Transform& t = b.rb->transform();
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    btTransform frame = toBt(pos + rot * b.rb->centerOfMass, rot);
    if (b.rb->kinematic_) {
      // Bullet derives the kinematic velocity from the last pose and this one.
      b.body->setWorldTransform(frame);
    } else if (pos != b.writtenPos || rot != b.writtenRot) {
      // Game code moved the object: the body follows (keeping its velocity).
      b.body->setWorldTransform(frame);
      b.body->setInterpolationWorldTransform(frame);
      b.body->activate(true);
      world.updateSingleAabb(b.body.get());
      b.writtenPos = pos;
      b.writtenRot = rot;
    }
  }
}

void PhysicsWorld::Impl::checkStatics() {
  if (++checks % 50 != 0) return;
  for (auto& cp : colliders) {
    if (!cp->collider || !cp->isStatic()) continue;
    const Collider& c = *cp->collider;
    const ShapeDesc d = c.shape();
    // Bit for bit: a NaN that game code put there is no change.
    [[maybe_unused]] bool same =
        math::sameBits(c.worldCenter(), cp->syncedPos) && math::sameBits(c.worldRotation(), cp->syncedRot) &&
        d.kind == cp->desc.kind && math::sameBits(d.halfExtents, cp->desc.halfExtents) &&
        math::sameBits(d.radius, cp->desc.radius) && math::sameBits(d.height, cp->desc.height) && !c.trigger;
    MP_EXPECTS(same, "a static collider changed behind the physics world's back: move it through its transform, "
                     "and call fieldsChanged() after writing its fields");
  }
}

void PhysicsWorld::Impl::settleFixed() {
  // A proxy that stops moving goes from Bullet's tree of moving proxies to its tree of unmoving
  // ones a step or two later, inserted one by one; a level's worth of them inserted so makes a
  // tree that every ray walks far deeper than it needs to, which Bullet would mend only a little
  // each step for a hundred steps. Built again whole instead, and left alone until many more come.
  btDbvt& fixed = broadphase.m_sets[1];
  if (fixed.m_leaves < fixedBuilt) fixedBuilt = fixed.m_leaves;
  if (fixed.m_leaves - fixedBuilt <= std::max(64, fixedBuilt / 8)) return;
  // Bullet finishes each branch of up to `threshold` leaves bottom up, at a cost cubic in them: the
  // best tree for a small world, tens of milliseconds for a large one, which is split further.
  fixed.optimizeTopDown(fixed.m_leaves <= 256 ? 128 : 32);
  broadphase.m_fixedleft = 0;
  fixedBuilt = fixed.m_leaves;
}

// Copies simulated poses to the objects, undoing the centre-of-mass shift: an unrotated body at
// (0,0.5,0) with centre of mass (0,-0.5,0) puts the object at (0,1,0). Kinematic bodies are
// skipped, as their objects lead.
void PhysicsWorld::Impl::writeBack() {
  for (auto& bp : bodies) {
    BodyProxy& b = *bp;
    if (!b.body || b.rb->kinematic_) continue;
    const btTransform& w = b.body->getWorldTransform();
    Quat rot = glm::normalize(fromBt(w.getRotation()));
    Vec3 pos = fromBt(w.getOrigin()) - rot * b.rb->centerOfMass;
    Transform& t = b.rb->transform();
    t.setPosition(pos);
    t.setRotation(rot);
    // Read back from the transform instead of using `pos`, because passing through the parent's
    // local space can round the value, and `syncIn` would then see a move that nobody made.
    b.writtenPos = t.position();
    b.writtenRot = t.rotation();
  }
}

void PhysicsWorld::Impl::collectTriggers(std::vector<std::pair<Handle, Handle>>& entries) {
  // What a trigger's overlap test can find: bodies and movers, a handful. Their leaves in the
  // broadphase, as its walk will meet them, tell which triggers need no walk at all.
  std::vector<btDbvtVolume>& reach = reachScratch;
  reach.clear();
  auto leafOf = [&](const btCollisionObject& o) {
    if (auto* p = static_cast<const btDbvtProxy*>(o.getBroadphaseHandle()); p && p->leaf) reach.push_back(p->leaf->volume);
  };
  for (auto& b : bodies)
    if (b->body && b->inWorld) leafOf(*b->body);
  for (ColliderProxy* cp : live)
    if (cp->mover && cp->collider && cp->object) leafOf(*cp->object);
  for (ColliderProxy* cpp : live) {
    ColliderProxy& cp = *cpp;
    if (!cp.collider || !cp.trigger || !cp.object) continue;
    syncStandalone(cp);  // it may sit on an object that a body just moved
    TriggerCallback cb(cp.object.get());
    if (reachesAny(*cp.object, reach)) world.contactTest(cp.object.get(), cb);
    std::vector<Handle> now;
    now.reserve(cb.found.size());
    for (auto& f : cb.found) {
      now.push_back(f.body);
      if (std::find(cp.inside.begin(), cp.inside.end(), f.body) == cp.inside.end())
        entries.emplace_back(cp.handle, f.collider);
    }
    cp.inside = std::move(now);
  }
}

bool PhysicsWorld::Impl::reachesAny(const btCollisionObject& trigger, const std::vector<btDbvtVolume>& leaves) {
  // The overlap test visits only leaves whose box meets the trigger's (as contactTest takes it).
  // Passed over only when they lie apart on some axis by plain comparisons, which no NaN passes:
  // a trigger or leaf that is no number is still tested as before.
  btVector3 lo, hi;
  trigger.getCollisionShape()->getAabb(trigger.getWorldTransform(), lo, hi);
  for (const btDbvtVolume& v : leaves) {
    const btVector3 &vlo = v.Mins(), &vhi = v.Maxs();
    bool apart = false;
    for (int i = 0; i < 3 && !apart; ++i) apart = hi[i] < vlo[i] || vhi[i] < lo[i];
    if (!apart) return true;
  }
  return false;
}

// --- PhysicsWorld --------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(const Vec3& g) {
  gravity_ = g;
  impl_->world.setGravity(toBt(g));
  // Bullet stores gravity per body, so built ones are updated too. Those with gravity off are left
  // alone.
  for (auto& b : impl_->bodies)
    if (b->body && b->rb && b->rb->useGravity) b->body->setGravity(toBt(g));
}

void PhysicsWorld::physicsStep(double dt) {
  Impl& m = *impl_;
  m.flush();
  m.syncIn();
  m.flush();
  if (!VehicleRegistry::holdsLiveVehicle())
    for (auto& v : m.vehicles)
      if (v->car->isActiveAndEnabled() && v->car->control) {
        VehicleRegistry::setActivePlayer(v->car);
        break;
      }
  for (auto& v : m.vehicles) {
    m.attachVehicle(*v);  // a chassis switched between kinematic and dynamic
    if (v->vehicle) v->car->applyControls(static_cast<float>(dt));
  }
  m.world.stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
  m.settleFixed();
  m.writeBack();
  for (auto& v : m.vehicles) v->car->afterStep();
  ++steps_;

  std::vector<std::pair<Handle, Handle>> entries;
  m.collectTriggers(entries);
  for (auto& [trigHandle, otherHandle] : entries) {
    auto* trig = static_cast<Collider*>(HandleTable::lookup(trigHandle));
    auto* other = static_cast<Collider*>(HandleTable::lookup(otherHandle));
    if (!trig || !other || !trig->inWorld() || !other->inWorld()) continue;
    std::vector<Handle> listeners;
    for (auto& c : trig->gameObject().components()) listeners.push_back(c->handle());
    for (Handle h : listeners) {
      // An earlier callback may have disabled or destroyed either side, or the listener.
      if (!HandleTable::lookup(trigHandle) || !trig->inWorld()) break;
      if (!HandleTable::lookup(otherHandle) || !other->inWorld()) break;
      if (auto* c = static_cast<Component*>(HandleTable::lookup(h))) c->onTriggerEnter(*other);
    }
  }
}

namespace {

/// Where a query runs, from `from` to `to` (`dist` long); false when its direction or distance
/// leaves nothing to test.
bool querySegment(const Vec3& origin, const Vec3& direction, float maxDistance, float& dist, btVector3& from,
                  btVector3& to) {
  float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0)) return false;
  dist = std::min(maxDistance, kMaxQueryDistance);
  from = toBt(origin);
  to = toBt(origin + direction / len * dist);
  return true;
}

/// A query's closest hit into `hit`; false when there is none.
template <class Callback>
bool takeHit(const Callback& cb, float dist, RaycastHit& hit) {
  if (!cb.hasHit() || !cb.hitProxy) return false;
  hit.collider = cb.hitProxy->collider;
  hit.point = fromBt(cb.m_hitPointWorld);
  hit.normal = glm::normalize(fromBt(cb.m_hitNormalWorld));
  hit.distance = cb.m_closestHitFraction * dist;
  return true;
}

}  // namespace

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                           uint32_t layerMask, QueryTriggers triggers) {
  hit = RaycastHit{};
  float dist;
  btVector3 from, to;
  if (!querySegment(origin, direction, maxDistance, dist, from, to)) return false;
  Impl& m = *impl_;
  m.flush();
  RayCallback cb(from, to, {layerMask, triggers == QueryTriggers::Ignore});
  rayTest(m.world, from, to, cb, &cb);
  return takeHit(cb, dist, hit);
}

bool PhysicsWorld::sphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                              RaycastHit& hit, uint32_t layerMask, QueryTriggers triggers) {
  hit = RaycastHit{};
  float dist;
  btVector3 from, to;
  if (!(radius > 0) || !querySegment(origin, direction, maxDistance, dist, from, to)) return false;
  Impl& m = *impl_;
  m.flush();
  btSphereShape sphere(radius);
  SweepCallback cb(from, to, {layerMask, triggers == QueryTriggers::Ignore}, radius);
  m.world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                          btTransform(btQuaternion::getIdentity(), to), cb);
  return takeHit(cb, dist, hit);
}

}  // namespace mp
