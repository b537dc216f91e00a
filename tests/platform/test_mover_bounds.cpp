// The capsule mover passes over the narrow phase of whatever its box cannot bring within the clear
// gap. Here the bound itself on a table of boxes, then against Bullet's own time of impact and
// contact test on shapes as large and as far from the origin as a level's, to show that nothing
// passed over would have been acted on.
#include "platform/character_mover_internal.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace mp::test {
namespace {

using mover::firstNear;
using mover::kClearGap;

TEST(MoverBounds, TheFirstShareOfASweepThatComesNearABox) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const btVector3 aMin(0, 1, 0), aMax(1, 2, 1);
  struct Case {
    const char* what;
    btVector3 d, bMin, bMax;
    double expect;
  };
  const double g = kClearGap;
  const Case cases[] = {
      {"overlapping, standing", {0, 0, 0}, {0, 0, 0}, {1, 1.5f, 1}, 0},
      {"just within the gap, standing", {0, 0, 0}, {0, 0, 0}, {1, float(1 - g / 2), 1}, 0},
      {"just past the gap, standing", {0, 0, 0}, {0, 0, 0}, {1, float(1 - 2 * g), 1}, 2},
      {"apart sideways, standing", {0, 0, 0}, {1.5f, 1, 0}, {2, 2, 1}, 2},
      {"falling onto it", {0, -1, 0}, {0, -1, 0}, {1, 0.5f, 1}, 0.5 - g},
      {"falling short of it", {0, -0.25f, 0}, {0, -1, 0}, {1, 0.5f, 1}, 2},
      {"rising away from it", {0, 1, 0}, {0, -1, 0}, {1, 0.5f, 1}, 2},
      {"falling beside it", {0, -2, 0}, {2, -1, 0}, {3, 0.5f, 1}, 2},
      {"sliding in sideways", {2, 0, 0}, {2, 1, 0}, {3, 2, 1}, 0.5 - g / 2},
      {"sliding past it", {0, 0, 2}, {2, 1, 0}, {3, 2, 1}, 2},
      {"diagonally: near in height first, then across", {2, -2, 0}, {2, -1, 0}, {3, 0.5f, 1}, (1 - g) / 2},
      {"a box that is no number", {0, -1, 0}, {0, -1, 0}, {1, nan, 1}, 0},
      {"a box without end", {0, -1, 0}, {0, -inf, 0}, {1, 0.5f, 1}, 0},
      {"a sweep that is no number", {0, nan, 0}, {5, 5, 5}, {6, 6, 6}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(firstNear(aMin, aMax, c.d, c.bMin, c.bMax), c.expect, 1e-6);
  }
}

/// A level's kind of ground: a slab 1200 by 500, far from the origin, and the shapes that stand on
/// or beside it. Each is placed with the capsule at a gap below, around and above the clear gap.
struct Placement {
  const char* what;
  std::shared_ptr<btConvexShape> shape;
  btTransform at;
  btVector3 towards;  // from the capsule to the shape's nearest face
  bool faceOn;        // that face is the side of its box (a sweep far enough along reaches it)
};

std::vector<Placement> placements() {
  btTransform slab(btQuaternion::getIdentity(), btVector3(450, -0.5f, 150));
  btTransform turned(btQuaternion(btVector3(0, 1, 0), 0.5f), btVector3(215, 0.5f, 330));
  btTransform tipped(btQuaternion(btVector3(1, 0, 0), 0.3f), btVector3(215, -1, 330));
  return {
      {"a level's ground", std::make_shared<btBoxShape>(btVector3(600, 0.5f, 250)), slab, {0, -1, 0}, true},
      {"a field on it", std::make_shared<btBoxShape>(btVector3(65, 0.5f, 65)),
       btTransform(btQuaternion::getIdentity(), btVector3(250, -0.49f, 330)), {0, -1, 0}, true},
      {"a turned crate", std::make_shared<btBoxShape>(btVector3(1, 0.5f, 1)), turned, {0, -1, 0}, true},
      {"a tipped ramp", std::make_shared<btBoxShape>(btVector3(4, 1, 4)), tipped, {0, -1, 0}, false},
      {"a wall", std::make_shared<btBoxShape>(btVector3(0.2f, 2, 10)),
       btTransform(btQuaternion::getIdentity(), btVector3(220, 2, 330)), {1, 0, 0}, true},
      {"a ball", std::make_shared<btSphereShape>(0.5f),
       btTransform(btQuaternion::getIdentity(), btVector3(215, 0.5f, 333)), {0, 0, 1}, false},
      {"another body", std::make_shared<btCapsuleShape>(0.4f, 1.0f),
       btTransform(btQuaternion::getIdentity(), btVector3(213, 1, 330)), {-1, 0, 0}, false},
  };
}

/// Where the capsule (radius 0.75, 2.4 tall, the horse's) stands so that its box is `gap` from the
/// shape's box along `towards`, its middle over the shape's.
btTransform capsuleAt(const btCapsuleShape& capsule, const Placement& p, double gap) {
  btVector3 bMin, bMax, aMin, aMax;
  p.shape->getAabb(p.at, bMin, bMax);
  btTransform t(btQuaternion::getIdentity(), btVector3(215, 1.2f, 330));
  capsule.getAabb(t, aMin, aMax);
  btVector3 o = t.getOrigin();
  for (int k = 0; k < 3; ++k) {
    if (p.towards[k] < 0) o[k] += btScalar(bMax[k] + gap - aMin[k]);
    if (p.towards[k] > 0) o[k] -= btScalar(aMax[k] + gap - bMin[k]);
  }
  t.setOrigin(o);
  return t;
}

const double kGaps[] = {0, 0.0005, 0.001, 0.002, 0.004, 0.0049, 0.0051, 0.006, 0.01, 0.02, 0.03, 0.3};

TEST(MoverBounds, NoSweepReachesWhatTheBoundSaysItCannotNearYet) {
  btCapsuleShape capsule(0.75f, 0.9f);
  for (const Placement& p : placements()) {
    for (double gap : kGaps) {
      for (double length : {0.01, 0.05, 0.35, 3.0}) {
        SCOPED_TRACE(testing::Message() << p.what << ", gap " << gap << ", sweep " << length);
        btTransform from = capsuleAt(capsule, p, gap), to = from;
        to.setOrigin(from.getOrigin() + p.towards * btScalar(length));
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver depth;
        btContinuousConvexCollision cast(&capsule, p.shape.get(), &simplex, &depth);
        btConvexCast::CastResult r;
        r.m_allowedPenetration = 0;
        bool hit = cast.calcTimeOfImpact(from, to, p.at, p.at, r);
        btVector3 aMin, aMax, bMin, bMax;
        capsule.getAabb(from, aMin, aMax);
        p.shape->getAabb(p.at, bMin, bMax);
        double bound = firstNear(aMin, aMax, to.getOrigin() - from.getOrigin(), bMin, bMax);
        if (hit) {
          EXPECT_GE(r.m_fraction, bound);
        }
        if (p.faceOn && length > gap + 0.05) {
          EXPECT_TRUE(hit) << "a long enough sweep hits";
        }
      }
    }
  }
}

TEST(MoverBounds, NoContactPushesOutOfWhatTheBoundSaysIsClear) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  btCapsuleShape capsule(0.75f, 0.9f);
  struct Deepest : btCollisionWorld::ContactResultCallback {
    double deepest = 1e9;
    btScalar addSingleResult(btManifoldPoint& pt, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      deepest = std::min(deepest, double(pt.getDistance()));
      return 0;
    }
  };
  for (const Placement& p : placements()) {
    btCollisionObject other;
    other.setCollisionShape(p.shape.get());
    other.setWorldTransform(p.at);
    world.addCollisionObject(&other);
    for (double gap : kGaps) {
      SCOPED_TRACE(testing::Message() << p.what << ", gap " << gap);
      btCollisionObject me;
      me.setCollisionShape(&capsule);
      me.setWorldTransform(capsuleAt(capsule, p, gap));
      btVector3 aMin, aMax, bMin, bMax;
      capsule.getAabb(me.getWorldTransform(), aMin, aMax);
      p.shape->getAabb(p.at, bMin, bMax);
      Deepest found;
      world.contactTest(&me, found);
      double near = firstNear(aMin, aMax, btVector3(0, 0, 0), bMin, bMax);
      if (near == 2) {
        EXPECT_GE(found.deepest, 0);
      }
      EXPECT_EQ(near, gap <= kClearGap ? 0 : 2);
    }
    world.removeCollisionObject(&other);
  }
}

}  // namespace
}  // namespace mp::test
