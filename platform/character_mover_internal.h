// The capsule mover's sweeps and what its queries may pass over before Bullet's narrow phase, shared
// by its source and its tests only. What is passed over is bounded from below by the gap between
// bounding boxes, so nothing that the narrow phase would have acted on is ever passed over.
#pragma once

#include "platform/physics_internal.h"

namespace mp::mover {

/// A gap that Bullet's narrow phase cannot see closed. A sweep's time of impact stops within a
/// millimetre of contact and a contact test acts only on a negative distance; GJK's error on the
/// shapes a level holds (up to about a thousand units across, in floats) stays far below a tenth of
/// a millimetre. So two shapes whose boxes are further apart than this on some axis are apart for
/// the narrow phase too.
inline constexpr double kClearGap = 0.005;

/// The earliest share (0..1) of a sweep moving box A by `d` at which it comes within kClearGap of
/// box B on every axis; 2 when it never does. Boxes or a sweep that are no numbers give 0 (near).
double firstNear(const btVector3& aMin, const btVector3& aMax, const btVector3& d, const btVector3& bMin,
                 const btVector3& bMax);

/// What a mover's sweeps stop at: anything solid but `self`, except a surface it moves away from.
/// Like Bullet's own closest-hit callback it keeps the closest hit, which only a strictly sooner
/// one replaces.
struct MoverSweep : btCollisionWorld::ClosestConvexResultCallback {
  MoverSweep(const btVector3& from, const btVector3& to, const btCollisionObject* s, const btVector3& d)
      : ClosestConvexResultCallback(from, to), self(s), dir(d) {
    m_hitNormalWorld.setZero();
    m_hitPointWorld.setZero();
  }
  const btCollisionObject* self;
  btVector3 dir;  ///< the sweep's direction, of length 1
  bool needsCollision(btBroadphaseProxy* p) const override { return solidButSelf(p, self); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Touching a surface while moving away from it is no hit.
    if (n.dot(dir) > -1e-6f) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

/// The same hit in a fresh `hit` as world.convexSweepTest(convex, from, to, hit), to the bit, with fewer
/// narrow phases: the broadphase only gathers the candidates, whose narrow phases then run soonest
/// first and stop where none left can come near before the hit in hand.
void sweepClosest(const btCollisionWorld& world, const btConvexShape* convex, const btTransform& from,
                  const btTransform& to, MoverSweep& hit);

}  // namespace mp::mover
