// Ray tests through a Bullet world with a closed-form path for boxes. Bullet casts a ray at any
// convex shape with its general iterative convex cast, several times the cost of a slab test, and
// boxes are most of a level's static geometry, of its vehicles' bodies and what every wheel ray
// lands on. Private to the physics sources, like physics_internal.h.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

namespace mp {

/// Where a segment enters a box: `fraction` of the way from `from` to `to`, through the face whose
/// outward world normal is `normal`. False when it misses, or when `from` lies inside the box (the
/// caller decides what a ray from inside means).
bool segmentEntersBox(const btVector3& halfExtents, const btTransform& box, const btVector3& from, const btVector3& to,
                      btScalar& fraction, btVector3& normal);

/// What a query asks of each shape on a ray's way before any test of it.
class RayShapeFilter {
 public:
  /// Whether the ray is tested against this shape at all: a standalone object's (`child` -1) or one
  /// child of a compound's. Asked once the callback's needsCollision() took the object.
  virtual bool accepts(const btCollisionObject& obj, int child) const = 0;
  /// Whether the ray's start lies inside this shape; asked of the shapes other than boxes (a box's
  /// own test knows).
  virtual bool holdsStart(const btCollisionObject& obj, int child) const = 0;

 protected:
  ~RayShapeFilter() = default;
};

/// btDbvtBroadphase::rayTest with `cb`'s own direction, signs and length: the leaves of its two trees
/// that the ray's slab test lets through, offered to cb.process() one by one in the very order
/// Bullet's walk offers them (the moving tree first, each depth first, second child first), by a
/// walk whose node test gives Bullet's answer without its branches.
void walkRay(const btDbvtBroadphase& broadphase, const btVector3& from, btBroadphaseRayCallback& cb);

/// btCollisionWorld::rayTest with the box path: the same objects are offered to `cb`
/// (needsCollision first), in the same way, and a box's hit reaches addSingleResult as Bullet's
/// own would (the normal in world space; a compound's child by its index in the shape info, no
/// shape info otherwise). The children of a compound are tested one by one, in their order. Other
/// shapes, and rays that start inside a box, go through Bullet's own test; with a `filter`, shapes
/// it turns down and shapes that hold the ray's start are passed over instead.
void rayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb, const RayShapeFilter* filter = nullptr);

}  // namespace mp
