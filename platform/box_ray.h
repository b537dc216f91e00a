// Ray tests through a Bullet world with a closed-form path for boxes. Bullet casts a ray at any
// convex shape with its general iterative convex cast, several times the cost of a slab test, and
// boxes are most of a level's static geometry and what every wheel ray lands on. Private to the
// physics sources, like physics_internal.h.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace mp {

/// Where a segment enters a box: `fraction` of the way from `from` to `to`, through the face whose
/// outward world normal is `normal`. False when it misses, or when `from` lies inside the box (the
/// caller decides what a ray from inside means).
bool segmentEntersBox(const btVector3& halfExtents, const btTransform& box, const btVector3& from, const btVector3& to,
                      btScalar& fraction, btVector3& normal);

/// btCollisionWorld::rayTest with the box path: the same objects are offered to `cb`
/// (needsCollision first), in the same way, and a box's hit reaches addSingleResult as Bullet's
/// own would (no shape info, the normal in world space); other shapes, and rays that start inside
/// a box, go through Bullet's own test.
void rayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb);

}  // namespace mp
