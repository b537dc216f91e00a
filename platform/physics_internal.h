// The Bullet side of the physics world, shared by the physics components' sources only (game code
// never includes this: Bullet's headers are private to the platform library).
#pragma once

#include "platform/character_mover.h"
#include "platform/collider.h"
#include "platform/physics.h"
#include "platform/rigid_body.h"

#include <btBulletDynamicsCommon.h>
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
// components' hooks alone keep them consistent: onEnable() adds the proxy (add*()), onDisable()
// and onDestroy() remove it (remove*()), and a removal clears both directions at once, before the
// component can be freed. So while a proxy sits in the lists below its component pointer is live,
// and a component whose proxy_ is set is in the world. At engine teardown components go without
// their hooks; the world goes right after them and follows none of its pointers on the way.
// Nothing leaves the world as a raw pointer that lasts: trigger entries are collected as handles
// and re-checked before each callback; a query's RaycastHit is valid for the frame of the query.

/// One registered collider (or mover): its shape, and its own Bullet object when it is not part of
/// a rigid body.
struct ColliderProxy {
  Collider* collider = nullptr;  ///< null once removed while still part of a body's compound
  Handle handle;
  bool trigger = false;
  bool mover = false;
  BodyProxy* body = nullptr;  ///< the body whose compound holds the shape
  int part = -1;              ///< child index in that compound
  ShapeDesc desc;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btRigidBody> object;  ///< standalone (static, trigger or mover)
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

struct PhysicsWorld::Impl {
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
  bool dirty = false;
  std::vector<Handle> fresh;  ///< colliders added since the last flush: their fields are read again
  std::vector<std::unique_ptr<btCollisionShape>> retired;  ///< old shapes, until no compound holds them

  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void addBody(RigidBody& rb);
  void removeBody(RigidBody& rb);
  void addVehicle(CarController& car);
  void removeVehicle(CarController& car);

  /// Brings body membership, compounds and vehicles up to date (before every step and query).
  void flush();
  void rebuildBody(BodyProxy& b);
  void makeStandalone(ColliderProxy& cp);
  void dropStandalone(ColliderProxy& cp);
  void detachVehicle(VehicleProxy& v);
  void attachVehicle(VehicleProxy& v);
  /// Re-adds a body after its kind (dynamic or kinematic) changed.
  void applyBodyKind(BodyProxy& b);
  /// Reads a collider's trigger flag, shape and pose again.
  void refresh(ColliderProxy& cp);
  void syncIn();
  void writeBack();
  void collectTriggers(std::vector<std::pair<Handle, Handle>>& entries);
  /// Puts a standalone object where its collider is; true when it moved.
  bool syncStandalone(ColliderProxy& cp);

  /// The collider of a hit: a standalone object's, or a compound's part by child index.
  static Collider* colliderOf(const btCollisionObject* obj, int childIndex);
  static ColliderProxy* proxyOf(const btCollisionObject* obj, int childIndex);
  /// Whether a world point lies inside a proxy's shape as Bullet holds it now, and its distance
  /// to the surface (negative inside).
  static float signedDistance(const ColliderProxy& cp, const btVector3& p);
  btTransform proxyTransform(const ColliderProxy& cp) const;
};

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
