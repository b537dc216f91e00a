#include "platform/box_ray.h"

#include <cmath>
#include <utility>
#include <vector>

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
struct BoxFirstRay final : btBroadphaseRayCallback {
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

/// A ray as Bullet's slab test takes it (btRayAabb2, with no box of the ray's own), set up once:
/// for each axis, which corner of a node's box gives the near and which the far slab.
struct Slabs {
  explicit Slabs(const btVector3& f, const btBroadphaseRayCallback& ray) : lambdaMax(ray.m_lambda_max) {
    for (int a = 0; a < 3; ++a) {
      from[a] = f[a];
      inv[a] = ray.m_rayDirectionInverse[a];
      // A node's volume is its min corner then its max corner, four floats each.
      nearAt[a] = static_cast<int>(ray.m_signs[a]) * 4 + a;
      farAt[a] = (1 - static_cast<int>(ray.m_signs[a])) * 4 + a;
    }
  }
  /// btRayAabb2's answer for a node's box, its comparisons taken as selects: each answer, a NaN's
  /// included, is Bullet's.
  bool through(const btDbvtVolume& v) const {
    // Bullet's box is its two corners and nothing else, the min corner first (btDbvt.h).
    static_assert(sizeof(btVector3) == 4 * sizeof(btScalar) && sizeof(btDbvtAabbMm) == 2 * sizeof(btVector3));
    const btScalar* b = v.Mins().m_floats;
    btScalar tmin = (b[nearAt[0]] - from[0]) * inv[0];
    btScalar tmax = (b[farAt[0]] - from[0]) * inv[0];
    const btScalar tymin = (b[nearAt[1]] - from[1]) * inv[1];
    const btScalar tymax = (b[farAt[1]] - from[1]) * inv[1];
    const bool missXY = (tmin > tymax) | (tymin > tmax);
    tmin = tymin > tmin ? tymin : tmin;
    tmax = tymax < tmax ? tymax : tmax;
    const btScalar tzmin = (b[nearAt[2]] - from[2]) * inv[2];
    const btScalar tzmax = (b[farAt[2]] - from[2]) * inv[2];
    const bool missZ = (tmin > tzmax) | (tzmin > tmax);
    tmin = tzmin > tmin ? tzmin : tmin;
    tmax = tzmax < tmax ? tzmax : tmax;
    return !missXY & !missZ & (tmin < lambdaMax) & (tmax > btScalar(0));
  }
  btScalar from[3], inv[3];
  int nearAt[3], farAt[3];
  btScalar lambdaMax;
};

/// One tree, as btDbvt::rayTestInternal walks it: depth first, the second child first.
template <class Leaf>
void walkTree(const btDbvtNode* root, const Slabs& ray, std::vector<const btDbvtNode*>& deep, Leaf&& leaf) {
  if (!root) return;
  // Deeper than any tree of a level holds; a degenerate one goes on in `deep`.
  constexpr int kDepth = 64;
  const btDbvtNode* stack[kDepth];
  int depth = 0;
  stack[depth++] = root;
  while (depth > 0) {
    const btDbvtNode* node = stack[--depth];
    if (!ray.through(node->volume)) continue;
    if (node->isleaf()) {
      leaf(static_cast<const btBroadphaseProxy*>(node->data));
    } else if (depth + 2 <= kDepth) {
      stack[depth++] = node->childs[0];
      stack[depth++] = node->childs[1];
    } else {
      // Out of room: the rest of the walk in the vector, the same order on.
      deep.assign(stack, stack + depth);
      deep.push_back(node->childs[0]);
      deep.push_back(node->childs[1]);
      while (!deep.empty()) {
        const btDbvtNode* n = deep.back();
        deep.pop_back();
        if (!ray.through(n->volume)) continue;
        if (n->isleaf()) {
          leaf(static_cast<const btBroadphaseProxy*>(n->data));
        } else {
          deep.push_back(n->childs[0]);
          deep.push_back(n->childs[1]);
        }
      }
      return;
    }
  }
}

template <class Leaf>
void walkBoth(const btDbvtBroadphase& bp, const btVector3& from, const btBroadphaseRayCallback& cb, Leaf&& leaf) {
  Slabs ray(from, cb);
  std::vector<const btDbvtNode*> deep;
  walkTree(bp.m_sets[0].m_root, ray, deep, leaf);
  walkTree(bp.m_sets[1].m_root, ray, deep, leaf);
}

}  // namespace

void walkRay(const btDbvtBroadphase& broadphase, const btVector3& from, btBroadphaseRayCallback& cb) {
  walkBoth(broadphase, from, cb, [&](const btBroadphaseProxy* p) { cb.process(p); });
}

void rayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb, const RayShapeFilter* filter) {
  BoxFirstRay ray(from, to, cb, filter);
  if (auto* bp = dynamic_cast<const btDbvtBroadphase*>(world.getBroadphase()))
    walkBoth(*bp, from, ray, [&](const btBroadphaseProxy* p) { ray.process(p); });
  else
    world.getBroadphase()->rayTest(from, to, ray);
}

}  // namespace mp
