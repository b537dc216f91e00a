// The Bullet side of the physics world, shared by the physics components' sources only (game code
// never includes this: Bullet's headers are private to the platform library).
#pragma once

#include "platform/character_mover.h"
#include "platform/collider.h"
#include "platform/physics.h"
#include "platform/rigid_body.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <memory>
#include <vector>

namespace mp {

class CarController;

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 fromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat fromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }

/// Which kind of proxy a Bullet object's user pointer names (its user index).
enum ProxyKind : int { kStandaloneProxy = 1, kBodyProxy = 2 };

/// Collision groups for the simulation's pair filter (queries filter by layer themselves).
enum PhysicsGroup : int {
  kGroupStatic = 1,
  kGroupDynamic = 2,
  kGroupKinematic = 4,
  kGroupMover = 8,
  kGroupTrigger = 16,
};

struct BodyProxy;
struct VehicleProxy;

// Back-links. A component and its proxy point at each other with raw pointers: Collider::proxy_
// and ColliderProxy::collider, RigidBody::proxy_ and BodyProxy::rb, CarController::proxy_ and
// VehicleProxy::car (and, inside the world, ColliderProxy::body and BodyProxy::parts). The
// components' hooks alone keep them consistent: onEnable() adds the proxy (add()), onDisable()
// and onDestroy() remove it (remove()), and a removal clears both directions at once, before the
// component can be freed. So while a proxy sits in the lists below its component pointer is live,
// and a component whose proxy_ is set is in the world. At engine teardown components go without
// their hooks; the world goes right after them and follows none of its pointers on the way.
// Nothing leaves the world as a raw pointer that lasts: trigger entries are collected as handles
// and re-checked before each callback; a query's RaycastHit is valid for the frame of the query.
//
// Fixed colliders (static ones and triggers, each its own Bullet object) live in Bullet's
// broadphase only, not in its list of collision objects: Bullet walks that list several times a
// step (bounds, islands), and a level holds thousands of them. The simulation still pairs them with
// bodies, and every query finds them, through the broadphase. A static collider is read again only
// when it may have changed: its object (or one above it) moved, which its transform reports (the
// world watches each static's transform), or its fields were written (Collider::fieldsChanged()).
// Movers, triggers and the parts of bodies are few and are read every step.

/// One registered collider (or mover): its shape, and its own Bullet object when it is not part of
/// a rigid body.
struct ColliderProxy {
  Collider* collider = nullptr;  ///< null once removed (freed at the next flush)
  Handle handle;
  uint64_t serial = 0;  ///< registration order: colliders are read again in this order
  bool trigger = false;
  bool mover = false;
  bool watching = false;  ///< watches its collider's transform (a standalone static)
  bool queued = false;    ///< on the list of statics read again at the next step
  BodyProxy* body = nullptr;  ///< the body whose compound holds the shape
  int part = -1;              ///< child index in that compound
  ShapeDesc desc;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btRigidBody> object;  ///< standalone (static, trigger or mover)
  /// A standalone static: read again only when its transform or its fields changed.
  bool isStatic() const { return object && !trigger && !mover; }
  Vec3 syncedPos{0};
  Quat syncedRot{1, 0, 0, 0};
  /// Triggers: the bodies inside after the last step (their component handles).
  std::vector<Handle> inside;
};

struct BodyProxy {
  RigidBody* rb = nullptr;
  Handle handle;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderProxy*> parts;
  bool rebuild = true;
  bool inWorld = false;
  int group = 0;
  Vec3 writtenPos{0};
  Quat writtenRot{1, 0, 0, 0};
};

struct VehicleProxy {
  CarController* car = nullptr;
  Handle handle;
  btRigidBody* chassis = nullptr;
  BodyProxy* body = nullptr;
  std::unique_ptr<btVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
};

struct PhysicsWorld::Impl final : TransformWatcher {
  Impl();
  ~Impl();

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<std::unique_ptr<ColliderProxy>> colliders;  ///< registration order
  std::vector<std::unique_ptr<BodyProxy>> bodies;
  std::vector<std::unique_ptr<VehicleProxy>> vehicles;

  /// A collider, body or vehicle into the world (its proxy made) and out of it.
  void add(Collider& c);
  void add(RigidBody& rb);
  void add(CarController& car);
  void remove(Collider& c);
  void remove(RigidBody& rb);
  void remove(CarController& car);
  /// A collider's fields were written: a static reads them again at the next step.
  void colliderChanged(Collider& c);

  /// Brings body membership, compounds and vehicles up to date (before every step and query).
  void flush();
  /// Re-adds a body after its kind (dynamic or kinematic) changed.
  void applyBodyKind(BodyProxy& b);
  void attachVehicle(VehicleProxy& v);
  void detachVehicle(VehicleProxy& v);
  /// Puts a standalone object where its collider is; true when it moved.
  bool syncStandalone(ColliderProxy& cp);

  /// The collider of a hit: a standalone object's, or a compound's part by child index.
  static Collider* colliderOf(const btCollisionObject* obj, int childIndex);
  static ColliderProxy* proxyOf(const btCollisionObject* obj, int childIndex);
  /// Whether a world point lies inside a proxy's shape as Bullet holds it now, and its distance
  /// to the surface (negative inside).
  static float signedDistance(const ColliderProxy& cp, const btVector3& p);
  btTransform proxyTransform(const ColliderProxy& cp) const;

 private:
  friend class PhysicsWorld;  // its step runs the step's parts below

  // Membership: which colliders stand alone and which are parts of bodies.
  bool dirty = false;
  uint64_t serials = 0;
  std::vector<Handle> fresh;  ///< colliders added since the last flush: their fields are read again
  std::vector<std::unique_ptr<btCollisionShape>> retired;  ///< old shapes, until no compound holds them
  /// A proxy for a component that has none, linked both ways, at the end of its list (the world is
  /// flushed before its next use); null when it has one already.
  template <class P, class C>
  P* enlist(std::vector<std::unique_ptr<P>>& list, C& c, C* P::*back);
  /// A component's proxy, unlinked from it; null when it has none.
  template <class C>
  static auto* delist(C& c);
  template <class P>
  static void drop(std::vector<std::unique_ptr<P>>& list, const P* p);
  void rebuildBody(BodyProxy& b);
  void makeStandalone(ColliderProxy& cp);
  void dropStandalone(ColliderProxy& cp);
  /// Removed colliders wait in `colliders` (and `live`) until the next flush or step frees them.
  bool garbage = false;
  /// Frees the proxies of removed colliders and makes `live` again (only when no compound holds a
  /// removed one's shape: outside a flush, nothing dirty, or in one after the bodies are rebuilt).
  void compact();

  // What the step reads again: the statics it is told of, everything else always.
  /// Every collider but the standalone statics, in registration order. Made again by each flush
  /// that changes membership.
  std::vector<ColliderProxy*> live;
  /// Objects whose transforms reported a change since the last step (statics on them or below).
  std::vector<Handle> moved;
  /// Colliders whose fields were written since the last step.
  std::vector<Handle> written;
  std::vector<ColliderProxy*> scratch;
  void transformChanged(Transform& t) override;
  /// The statics on a moved object and below it, onto `out` (each once).
  void gatherMoved(Transform& t, std::vector<ColliderProxy*>& out);
  /// Reads a collider's trigger flag, shape and pose again.
  void refresh(ColliderProxy& cp);
  void syncIn();
  /// Debug builds: every static is where its object and its fields say (none was changed behind
  /// the world's back). Once every 50 steps, so that debug runs stay quick.
  void checkStatics();
  int64_t checks = 0;

  // Fixed objects in Bullet's broadphase alone, as Bullet's world would put them there.
  void addFixed(btRigidBody& o, int group, int mask);
  void removeFixed(btRigidBody& o);
  /// Leaves of the broadphase's tree of unmoving proxies when it was last built whole.
  int fixedBuilt = 0;
  /// Builds that tree again, balanced, after many came at once.
  void settleFixed();

  // After the simulation.
  void writeBack();
  void collectTriggers(std::vector<std::pair<Handle, Handle>>& entries);
  /// Whether a trigger's box may meet any of these broadphase leaves (false only when it surely
  /// meets none, so its overlap test would find nothing).
  static bool reachesAny(const btCollisionObject& trigger, const std::vector<btDbvtVolume>& leaves);
  std::vector<btDbvtVolume> reachScratch;
};

/// A component's hooks: into the current engine's physics world (made on first use) and out of it
/// (when there is one).
template <class C>
void joinPhysics(C& c) {
  Engine::current().service<PhysicsWorld>().impl().add(c);
}
template <class C>
void leavePhysics(C& c) {
  if (auto* w = Engine::current().findService<PhysicsWorld>()) w->impl().remove(c);
}

/// The broadphase filter of queries that stop at anything solid but one object (a mover's own
/// capsule, a vehicle's chassis): any body, and any standalone collider that is no trigger.
inline bool solidButSelf(const btBroadphaseProxy* p, const btCollisionObject* self) {
  auto* obj = static_cast<const btCollisionObject*>(p->m_clientObject);
  if (obj == self) return false;
  if (obj->getUserIndex() == kBodyProxy) return true;
  if (obj->getUserIndex() != kStandaloneProxy) return false;
  auto* cp = static_cast<const ColliderProxy*>(obj->getUserPointer());
  return cp->collider && !cp->trigger;
}

/// Distance from a world point to a shape placed at `t`; negative inside.
float shapeDistance(const ShapeDesc& d, const btTransform& t, const btVector3& p);
/// The Bullet shape for a shape description.
std::unique_ptr<btCollisionShape> makeShape(const ShapeDesc& d);

}  // namespace mp
