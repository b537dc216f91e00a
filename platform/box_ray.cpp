#include "platform/box_ray.h"

#include <cmath>
#include <utility>

namespace mp {

bool segmentEntersBox(const btVector3& halfExtents, const btTransform& box, const btVector3& from, const btVector3& to,
                      btScalar& fraction, btVector3& normal) {
  btVector3 a = box.invXform(from), d = box.invXform(to) - a;
  if (std::fabs(a.x()) <= halfExtents.x() && std::fabs(a.y()) <= halfExtents.y() && std::fabs(a.z()) <= halfExtents.z())
    return false;
  btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
  int axis = -1;
  btScalar side = 0;
  for (int i = 0; i < 3; ++i) {
    const btScalar h = halfExtents[i];
    if (d[i] == 0) {
      if (std::fabs(a[i]) > h) return false;
      continue;
    }
    btScalar t0 = (-h - a[i]) / d[i], t1 = (h - a[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      axis = i;
      // Moving up the axis, the segment comes in through the lower face.
      side = d[i] > 0 ? -1 : 1;
    }
    if (t1 < leave) leave = t1;
  }
  // From outside, the last slab entered is the face crossed; entering behind the start or past
  // the end is a miss.
  if (axis < 0 || enter > leave || enter < 0 || enter > 1) return false;
  btVector3 n(0, 0, 0);
  n[axis] = side;
  fraction = enter;
  normal = box.getBasis() * n;
  return true;
}

namespace {

/// Hands a compound child's hits on with the child's index, as Bullet's own compound test does.
struct ChildHits : btCollisionWorld::RayResultCallback {
  ChildHits(int c, btCollisionWorld::RayResultCallback& u) : child(c), user(u) {
    m_closestHitFraction = u.m_closestHitFraction;
    m_flags = u.m_flags;
  }
  bool needsCollision(btBroadphaseProxy* p) const override { return user.needsCollision(p); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
    btScalar f = user.addSingleResult(r, normalInWorldSpace);
    m_closestHitFraction = user.m_closestHitFraction;
    return f;
  }
  int child;
  btCollisionWorld::RayResultCallback& user;
};

/// Bullet's own single-ray broadphase callback, with boxes tested in closed form.
struct BoxFirstRay : btBroadphaseRayCallback {
  BoxFirstRay(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& r, const RayShapeFilter* fl)
      : from(f), to(t), result(r), filter(fl) {
    fromT.setIdentity();
    fromT.setOrigin(from);
    toT.setIdentity();
    toT.setOrigin(to);
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    // Nothing can come closer than a hit at the origin.
    if (result.m_closestHitFraction == 0) return false;
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!result.needsCollision(obj->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = obj->getCollisionShape();
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      for (int i = 0; i < compound->getNumChildShapes() && result.m_closestHitFraction > 0; ++i)
        test(obj, compound->getChildShape(i), obj->getWorldTransform() * compound->getChildTransform(i), i);
    } else {
      test(obj, shape, obj->getWorldTransform(), -1);
    }
    return true;
  }

  /// One shape: a standalone object's (`child` -1) or a compound's child, placed at `at`.
  void test(btCollisionObject* obj, const btCollisionShape* shape, const btTransform& at, int child) {
    if (filter && !filter->accepts(*obj, child)) return;
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      // The support shape Bullet casts against is the box with its margin: the full half extents.
      const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      btScalar fraction;
      btVector3 normal;
      if (segmentEntersBox(half, at, from, to, fraction, normal)) {
        if (fraction < result.m_closestHitFraction) {
          btCollisionWorld::LocalShapeInfo info;
          info.m_shapePart = -1;
          info.m_triangleIndex = child;
          btCollisionWorld::LocalRayResult hit(obj, child >= 0 ? &info : nullptr, normal, fraction);
          result.addSingleResult(hit, true);
        }
        return;
      }
      const btVector3 local = at.invXform(from);
      const bool inside = std::fabs(local.x()) <= half.x() && std::fabs(local.y()) <= half.y() &&
                          std::fabs(local.z()) <= half.z();
      if (!inside || filter) return;
    } else if (filter && filter->holdsStart(*obj, child)) {
      return;
    }
    if (child < 0) {
      btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, at, result);
    } else {
      ChildHits hits(child, result);
      btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, at, hits);
    }
  }

  btVector3 from, to;
  btTransform fromT, toT;
  btCollisionWorld::RayResultCallback& result;
  const RayShapeFilter* filter;
};

}  // namespace

void rayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb, const RayShapeFilter* filter) {
  BoxFirstRay ray(from, to, cb, filter);
  world.getBroadphase()->rayTest(from, to, ray);
}

}  // namespace mp
