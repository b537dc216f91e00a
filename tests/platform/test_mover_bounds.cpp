// The capsule mover passes over the narrow phase of whatever its box cannot bring within the clear
// gap, and runs its sweeps' narrow phases soonest first. Here the bound itself on a table of boxes;
// then against Bullet's own time of impact and contact test on shapes as large and as far from the
// origin as a level's, to show that nothing passed over would have been acted on and that a time
// of impact does not hang on the order; last, the mover's sweep beside Bullet's own, to the bit.
#include "common/quiet_engine.h"
#include "platform/character_mover_internal.h"
#include "platform/collider.h"
#include "platform/rigid_body.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace mp::test {
namespace {

using mover::firstNear;
using mover::kClearGap;

// Pins down what firstNear returns: the share of the sweep d at which box a first comes within
// kClearGap of box b, 0 when they are that near from the start, and 2 when the sweep does not
// bring them there. 2 lies beyond the end of a sweep, so it cannot be mistaken for a real share.
TEST(MoverBounds, TheFirstShareOfASweepThatComesNearABox) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // A unit cube with its underside at y = 1, so most rows place the other box by its top: a top at
  // 0.5 leaves half a unit to fall.
  const btVector3 aMin(0, 1, 0), aMax(1, 2, 1);
  struct Case {
    const char* what;
    btVector3 d, bMin, bMax;
    double expect;
  };
  const double g = kClearGap;
  // A row's answer is the moment the last separated axis comes within the gap. In the diagonal row
  // height needs (0.5 - g) / 2 of the sweep but x needs (1 - g) / 2, and the later one counts. An
  // axis that is apart and has no motion gives 2, as in sliding past. The rows with NaN or
  // infinity expect 0, the answer that leaves the narrow phase to run, even where finite corners
  // lie far apart.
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
    // The slack covers float rounding in the corners and is meant to stay well below the gap, so a
    // bound that left the gap out would still fail.
    EXPECT_NEAR(firstNear(aMin, aMax, c.d, c.bMin, c.bMax), c.expect, 1e-6);
  }
}

/// A level's kind of ground: a slab 1200 by 500, far from the origin, and the shapes that stand on
/// or beside it. Each is placed with the capsule at a gap below, around and above the clear gap.
struct Placement {
  const char* what;
  // Shared ownership keeps the shape alive while the placement is copied out of the initializer
  // list. Casts and collision objects get only the raw pointer, so the placement must outlive
  // them.
  std::shared_ptr<btConvexShape> shape;
  btTransform at;
  btVector3 towards;  // from the capsule to the shape's nearest face
  // False where the shape fills its box only in part, as the tipped ramp and the ball do: the
  // capsule can enter such a box and still miss the shape.
  bool faceOn;        // that face is the side of its box (a sweep far enough along reaches it)
};

std::vector<Placement> placements() {
  btTransform slab(btQuaternion::getIdentity(), btVector3(450, -0.5f, 150));
  // Turned about y only, so its top stays level and still coincides with the top of its box,
  // unlike the ramp below, which is tipped about x.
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
  // Bullet's capsule height leaves out the round ends: 0.9 + 2 * 0.75 = 2.4, so a middle at 1.2
  // puts the feet at y = 0.
  btTransform t(btQuaternion::getIdentity(), btVector3(215, 1.2f, 330));
  capsule.getAabb(t, aMin, aMax);
  btVector3 o = t.getOrigin();
  // Moves the capsule only along the axis set in towards; the other two coordinates stay as they
  // were. For the wall, aMax.x is 215.75 and bMin.x 219.8, so a gap of 0.3 shifts x by 3.75 to
  // 218.75, and the capsule's side ends at 219.5.
  for (int k = 0; k < 3; ++k) {
    if (p.towards[k] < 0) o[k] += btScalar(bMax[k] + gap - aMin[k]);
    if (p.towards[k] > 0) o[k] -= btScalar(aMax[k] + gap - bMin[k]);
  }
  t.setOrigin(o);
  return t;
}

// 0.0049 and 0.0051 differ by about six float steps at a coordinate of 330 (a step there is about
// 0.00003), so rounding in a placement cannot swap the two.
const double kGaps[] = {0, 0.0005, 0.001, 0.002, 0.004, 0.0049, 0.0051, 0.006, 0.01, 0.02, 0.03, 0.3};

// Checks that the bound is a true lower limit: Bullet's own cast may not report a hit sooner than
// firstNear says the boxes come near.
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
        // Takes the motion from the two rounded origins, not from towards * length, so the bound
        // is worked out for the very sweep the cast was given.
        double bound = firstNear(aMin, aMax, to.getOrigin() - from.getOrigin(), bMin, bMax);
        if (hit) {
          // A hit's fraction is at most 1, so this also fails if the bound was 2, which would mean
          // a shape was passed over that the sweep does hit.
          EXPECT_GE(r.m_fraction, bound);
        }
        // Keeps the check above from passing merely because nothing was hit. The 0.05 is a margin
        // past the face: a sweep of 0.35 from a gap of 0.02 must hit, while one of 0.05 is not
        // held to it at any gap.
        if (p.faceOn && length > gap + 0.05) {
          EXPECT_TRUE(hit) << "a long enough sweep hits";
        }
      }
    }
  }
}

// The standing counterpart of the sweep test: where firstNear answers 2 for no motion, Bullet's
// contact test must find no penetration.
TEST(MoverBounds, NoContactPushesOutOfWhatTheBoundSaysIsClear) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  // The world keeps pointers to the three objects above, so they are declared first and destroyed
  // after it.
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  btCapsuleShape capsule(0.75f, 0.9f);
  struct Deepest : btCollisionWorld::ContactResultCallback {
    // Stays at this large value when no contact is reported, which then counts as no penetration.
    // Bullet gives penetration as a negative distance.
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
      // Without motion there is no share in between, so the answer is exactly 0 or 2 and can be
      // compared without slack. It also shows that capsuleAt really produced the gap asked for.
      EXPECT_EQ(near, gap <= kClearGap ? 0 : 2);
    }
    // The world holds only a pointer to other, which goes out of scope here; taking it out also
    // keeps it from the next placement's contact test.
    world.removeCollisionObject(&other);
  }
}

// Runs one cast three times with a different fraction already in the result, as if an earlier hit
// had been found. Equal answers mean narrow phases can run in another order without changing any
// single time of impact.
TEST(MoverBounds, ATimeOfImpactReadsNoEarlierHit) {
  btCapsuleShape capsule(0.75f, 0.9f);
  // Compares bits, so even 0 and -0 differ. Only x, y and z are taken; the vector's fourth scalar
  // is padding.
  auto same = [](const btVector3& a, const btVector3& b) { return std::memcmp(&a, &b, 3 * sizeof(btScalar)) == 0; };
  for (const Placement& p : placements()) {
    for (double gap : kGaps) {
      SCOPED_TRACE(testing::Message() << p.what << ", gap " << gap);
      btTransform from = capsuleAt(capsule, p, gap), to = from;
      to.setOrigin(from.getOrigin() + p.towards * btScalar(0.35));
      btConvexCast::CastResult results[3];
      bool hits[3];
      const btScalar before[3] = {1, 0.5f, 0};
      for (int i = 0; i < 3; ++i) {
        // Fresh solvers for each run, because the simplex solver keeps state between calls and
        // could carry something over from the run before.
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver depth;
        btContinuousConvexCollision cast(&capsule, p.shape.get(), &simplex, &depth);
        results[i].m_allowedPenetration = 0;
        results[i].m_fraction = before[i];
        results[i].m_normal.setZero();
        results[i].m_hitPoint.setZero();
        hits[i] = cast.calcTimeOfImpact(from, to, p.at, p.at, results[i]);
      }
      for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(hits[i], hits[0]);
        // Without a hit the result still holds the seeded values, which differ by design, so only
        // the hit flag is compared.
        if (!hits[0]) continue;
        EXPECT_EQ(std::memcmp(&results[i].m_fraction, &results[0].m_fraction, sizeof(btScalar)), 0);
        EXPECT_TRUE(same(results[i].m_normal, results[0].m_normal));
        EXPECT_TRUE(same(results[i].m_hitPoint, results[0].m_hitPoint));
      }
    }
  }
}

class MoverSweeps : public EngineTest {
 protected:
  void SetUp() override {
    registerPlatformTypes();
    start();
  }

 public:
  // Public because the layouts' lambdas call it through a MoverSweeps&, which the derived test
  // class could not do with a protected member. The size is the full extent, where btBoxShape
  // above takes halves, and yaw comes before pitch in the arguments though not in the angles.
  GameObject* box(const char* name, Vec3 at, Vec3 size, float yaw = 0, float pitch = 0) {
    GameObject* o = engine->createObject(name);
    o->transform().setPosition(at);
    o->transform().setEulerAngles({pitch, yaw, 0});
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }
};

// Runs Bullet's sweep and the mover's over the same world and asks for the same object, fraction,
// normal and point, without tolerance.
TEST_F(MoverSweeps, TheClosestHitIsBulletsOwnToTheBit) {
  struct Layout {
    const char* what;
    std::function<void(MoverSweeps&)> build;
  };
  const Layout layouts[] = {
      {"a field on a level's ground",
       [](MoverSweeps& t) {
         t.box("Ground", {450, -0.5f, 150}, {1200, 1, 500});
         // The field's top is at 0.01 and the ground's at 0. From feet at 0.03 a probe of 0.05
         // meets the field after 0.4 of the way and the ground after 0.6, so the order of two near
         // hits matters.
         t.box("Field", {250, -0.49f, 330}, {130, 1, 130});
       }},
      {"twin crates in one place, on the ground",
       [](MoverSweeps& t) {
         t.box("Ground", {215, -0.5f, 330}, {40, 1, 40});
         t.box("CrateA", {217, 0.5f, 330}, {1, 1, 1});
         // Both crates give the same fraction, about 1.25 / 3 for the sweep across, so the object
         // reported depends on how a tie is settled. The mover has to settle it as Bullet does.
         t.box("CrateB", {217, 0.5f, 330}, {1, 1, 1});
       }},
      {"a turned crate, a wall and a raised floor",
       [](MoverSweeps& t) {
         t.box("Ground", {215, -0.5f, 330}, {40, 1, 40});
         // Its top is at 0.05, above the feet of the standing sweep at 0.03, so that sweep begins
         // already overlapping.
         t.box("Raised", {215, -0.45f, 330}, {6, 1, 6});
         t.box("Crate", {215, 0.25f, 331.5f}, {1, 0.5f, 1}, 30);
         t.box("Wall", {217.5f, 2, 330}, {0.4f, 4, 20});
       }},
      {"a tipped ramp whose box stands higher than the crate under it, but not its face",
       [](MoverSweeps& t) {
         t.box("Ground", {215, -0.5f, 330}, {40, 1, 40});
         // The ramp's box is reached before the crate's top at 0.9, yet the crate is met first by
         // a capsule falling on the middle. Stopping at the first shape hit in box order would
         // report the ramp.
         t.box("Ramp", {215, 0.6f, 330}, {4, 0.2f, 4}, 0, 20);
         t.box("Crate", {215, 0.8f, 330}, {1, 0.2f, 1});
       }},
      {"a body on the ground",
       [](MoverSweeps& t) {
         t.box("Ground", {215, -0.5f, 330}, {40, 1, 40});
         GameObject* jeep = t.box("Jeep", {213, 0.6f, 330}, {1.8f, 1, 4});
         jeep->addComponent<RigidBody>()->setMass(1500);
       }},
  };
  struct Sweep {
    const char* what;
    Vec3 from, by;
  };
  // The feet are 1.2 below each start: falling from 6 covers 4.8 of 8 to reach y = 0, a fraction
  // of about 0.6. The last sweep lies outside the boxes of every layout but the first, so there
  // both sides must report a miss.
  const Sweep sweeps[] = {
      {"standing, probing down", {215, 1.23f, 330}, {0, -0.05f, 0}},
      {"after a step up, probing down", {215, 1.5f, 330}, {0, -0.35f, 0}},
      {"falling from high", {215, 6, 330}, {0, -8, 0}},
      {"across into the wall and the crates", {214.5f, 1.25f, 330}, {3, 0, 0}},
      {"aslant, down and across", {215.2f, 1.6f, 330.2f}, {1.5f, -1, 1}},
      {"rising away", {215, 1.22f, 330}, {0, 0.3f, 0}},
      {"out in the open", {600, 1.3f, 100}, {0, -0.1f, 0}},
  };
  btCapsuleShape capsule(0.75f, 0.9f);
  // The capsule is round about y, so this turn does not change its shape, but it keeps the
  // rotation in the arithmetic from being the identity. Both ends share it, which makes the sweep
  // a pure translation.
  btQuaternion yaw(btVector3(0, 1, 0), 0.4f);
  for (const Layout& l : layouts) {
    start();
    l.build(*this);
    engine->frame();
    auto& impl = engine->service<PhysicsWorld>().impl();
    impl.flush();
    for (const Sweep& s : sweeps) {
      SCOPED_TRACE(testing::Message() << l.what << ", " << s.what);
      btTransform from(yaw, toBt(s.from)), to(yaw, toBt(s.from + s.by));
      btVector3 dir = toBt(s.by).normalized();
      // One callback for each side, built from the same arguments, since a callback gathers the
      // closest hit as its sweep runs and cannot be used for both.
      mover::MoverSweep bullet(from.getOrigin(), to.getOrigin(), nullptr, dir);
      mover::MoverSweep ours(from.getOrigin(), to.getOrigin(), nullptr, dir);
      impl.world.convexSweepTest(&capsule, from, to, bullet);
      mover::sweepClosest(impl.world, &capsule, from, to, ours);
      // Stops the test on a mismatch, because the fields compared below have a meaning only when
      // both sides hit.
      ASSERT_EQ(ours.hasHit(), bullet.hasHit());
      if (!bullet.hasHit()) continue;
      EXPECT_EQ(ours.m_hitCollisionObject, bullet.m_hitCollisionObject);
      EXPECT_EQ(std::memcmp(&ours.m_closestHitFraction, &bullet.m_closestHitFraction, sizeof(btScalar)), 0)
          << ours.m_closestHitFraction << " / " << bullet.m_closestHitFraction;
      EXPECT_EQ(std::memcmp(&ours.m_hitNormalWorld, &bullet.m_hitNormalWorld, 3 * sizeof(btScalar)), 0);
      EXPECT_EQ(std::memcmp(&ours.m_hitPointWorld, &bullet.m_hitPointWorld, 3 * sizeof(btScalar)), 0);
    }
  }
}

}  // namespace
}  // namespace mp::test
