// The closed-form box path of ray tests must answer as Bullet's own convex cast does: same hit or
// miss, same fraction and face normal, same closest object in a mixed world, same filtering.
#include "platform/box_ray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace mp::test {
namespace {

struct Answer {
  bool hit = false;
  btScalar fraction = 1;
  btVector3 normal{0, 0, 0};
  const btCollisionObject* object = nullptr;
  int child = -1;  ///< a compound's child, by the hit's shape info
};

/// The closest hit, and the compound child it names.
struct Recorder : btCollisionWorld::ClosestRayResultCallback {
  using ClosestRayResultCallback::ClosestRayResultCallback;
  const btCollisionObject* skip = nullptr;
  int child = -1;
  bool needsCollision(btBroadphaseProxy* p) const override {
    return p->m_clientObject != skip && ClosestRayResultCallback::needsCollision(p);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

/// Turns down one child of every compound, and says the ray starts inside another.
struct ChildFilter final : RayShapeFilter {
  int refused = -2, holding = -2;
  bool accepts(const btCollisionObject&, int child) const override { return child != refused; }
  bool holdsStart(const btCollisionObject&, int child) const override { return child == holding; }
};

/// A world of static objects, asked once through Bullet and once through the box path.
class RayWorld {
 public:
  RayWorld() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {}
  ~RayWorld() {
    for (auto& o : objects_) world_.removeCollisionObject(o.get());
  }
  btCollisionObject* add(std::unique_ptr<btCollisionShape> shape, const btTransform& at) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape.get());
    o->setWorldTransform(at);
    world_.addCollisionObject(o.get());
    shapes_.push_back(std::move(shape));
    objects_.push_back(std::move(o));
    return objects_.back().get();
  }
  Answer ask(const btVector3& from, const btVector3& to, bool boxPath, const btCollisionObject* skip = nullptr,
             const RayShapeFilter* filter = nullptr) {
    Recorder cb(from, to);
    cb.skip = skip;
    if (boxPath) rayTest(world_, from, to, cb, filter);
    else world_.rayTest(from, to, cb);
    return {cb.hasHit(), cb.m_closestHitFraction, cb.m_hitNormalWorld, cb.m_collisionObject, cb.child};
  }

 private:
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
};

btTransform pose(btScalar yawDeg, btScalar pitchDeg, const btVector3& at) {
  btQuaternion q;
  q.setEulerZYX(0, yawDeg * SIMD_RADS_PER_DEG, pitchDeg * SIMD_RADS_PER_DEG);
  return btTransform(q, at);
}

/// How near the segment comes to the box. The distance to a box is convex along a segment, so a
/// ternary search finds its least value without any slab arithmetic of the code under test.
btScalar closestApproach(const btVector3& half, const btTransform& at, const btVector3& from, const btVector3& to) {
  auto distance = [&](btScalar t) {
    btVector3 q = at.invXform(from.lerp(to, t)).absolute() - half;
    return btVector3(std::max<btScalar>(q.x(), 0), std::max<btScalar>(q.y(), 0), std::max<btScalar>(q.z(), 0)).length();
  };
  btScalar lo = 0, hi = 1;
  for (int i = 0; i < 100; ++i) {
    btScalar a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
    if (distance(a) < distance(b)) hi = b;
    else lo = a;
  }
  return std::min({distance(0), distance(1), distance((lo + hi) / 2)});
}

/// `along`: the segment from start to end, to compare where on it the two hits are.
void expectSame(const Answer& bullet, const Answer& ours, const btVector3& along, const std::string& what,
                bool normalToo = true) {
  ASSERT_EQ(bullet.hit, ours.hit) << what;
  if (!bullet.hit) return;
  EXPECT_EQ(bullet.object, ours.object) << what;
  // Bullet's cast stops once it is within a centimetre of the surface (ours lands on it), so its
  // point lies that close to the face ours entered; at a grazing angle that is far along the ray,
  // and its normal is the cast's estimate, loose near an edge.
  const btScalar offFace = std::fabs((bullet.fraction - ours.fraction) * along.dot(ours.normal));
  EXPECT_LT(offFace, 0.012) << what;
  if (normalToo) {
    EXPECT_GT(bullet.normal.normalized().dot(ours.normal), 0.95) << what;
  }
}

TEST(BoxRay, FacesEdgesAndMissesAnswerAsBulletDoes) {
  struct Case {
    std::string what;
    btVector3 from, to;
    bool hit;
    btScalar fraction;
    btVector3 normal;
  };
  // A 4 x 2 x 6 box at (10, 1, 0).
  const btVector3 half(2, 1, 3);
  const btTransform box(btQuaternion::getIdentity(), btVector3(10, 1, 0));
  const std::vector<Case> cases = {
      {"straight down onto the top", {10, 11, 0}, {10, -9, 0}, true, 0.45f, {0, 1, 0}},
      {"along +x into the near side", {0, 1, 0}, {20, 1, 0}, true, 0.4f, {-1, 0, 0}},
      {"along -z into the far end", {10, 1, 13}, {10, 1, -7}, true, 0.5f, {0, 0, 1}},
      {"slanted onto the top", {6, 5, 0}, {10, 1, 0}, true, 0.75f, {0, 1, 0}},
      {"ends short of the box", {10, 11, 0}, {10, 3, 0}, false, 0, {}},
      {"passes beside it", {13, 11, 0}, {13, -9, 0}, false, 0, {}},
      {"parallel to a face, outside its slab", {0, 2.5f, 0}, {20, 2.5f, 0}, false, 0, {}},
      {"points away", {10, 11, 0}, {10, 21, 0}, false, 0, {}},
      {"starts inside", {10, 1, 0}, {10, 11, 0}, false, 0, {}},
  };
  RayWorld world;
  world.add(std::make_unique<btBoxShape>(half), box);
  for (const Case& c : cases) {
    btScalar fraction = -1;
    btVector3 normal(0, 0, 0);
    bool hit = segmentEntersBox(half, box, c.from, c.to, fraction, normal);
    ASSERT_EQ(hit, c.hit) << c.what;
    if (hit) {
      EXPECT_NEAR(fraction, c.fraction, 1e-5) << c.what;
      EXPECT_NEAR(normal.distance(c.normal), 0, 1e-5) << c.what;
    }
    // Through the world, the inside start goes Bullet's own way: both answers must agree.
    expectSame(world.ask(c.from, c.to, false), world.ask(c.from, c.to, true), c.to - c.from, c.what);
  }
}

// Oracle: the closest approach of each segment to its box. Bullet's cast is a second opinion only: it
// stops within a centimetre of the surface, estimates its normal, and now and then takes a ray
// that passes a box's edge (by up to decimetres) for a hit.
TEST(BoxRay, TurnedBoxesAnswerExactlyAndAsBulletMostly) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> u(-1, 1);
  int hits = 0, tested = 0, bulletDiffers = 0;
  for (int b = 0; b < 20; ++b) {
    const btVector3 half(0.5f + 2 * std::fabs(u(rng)), 0.3f + std::fabs(u(rng)), 0.5f + 3 * std::fabs(u(rng)));
    const btTransform at = pose(180 * u(rng), 40 * u(rng), btVector3(5 * u(rng), 5 * u(rng), 5 * u(rng)));
    RayWorld world;
    world.add(std::make_unique<btBoxShape>(half), at);
    for (int r = 0; r < 200; ++r) {
      const std::string what = "box " + std::to_string(b) + " ray " + std::to_string(r);
      btVector3 from = at.getOrigin() + btVector3(u(rng), u(rng), u(rng)).normalized() * 12;
      btVector3 aim = at * btVector3(half.x() * 1.3f * u(rng), half.y() * 1.3f * u(rng), half.z() * 1.3f * u(rng));
      btVector3 to = from + (aim - from) * 2;
      btScalar f;
      btVector3 n;
      bool ours = segmentEntersBox(half, at, from, to, f, n);
      int nearEdge = 0;
      if (ours) {
        btVector3 local = at.invXform(from.lerp(to, f));
        int onFaces = 0, inside = 0;
        for (int i = 0; i < 3; ++i) {
          onFaces += std::fabs(std::fabs(local[i]) - half[i]) < 1e-3f;
          inside += std::fabs(local[i]) <= half[i] + 1e-4f;
          nearEdge += std::fabs(std::fabs(local[i]) - half[i]) < 0.1f;
        }
        ASSERT_EQ(inside, 3) << "the hit point lies on the box, " << what;
        ASSERT_GE(onFaces, 1) << "the hit point lies on a face, " << what;
        // Nothing of the box before it: it is where the segment enters.
        ASSERT_GT(closestApproach(half, at, from, from.lerp(to, f - 1e-3f)), 0) << what;
        // Within a hair of an edge either face is right; the normal is checked off the edges.
        if (onFaces == 1) {
          btVector3 face(0, 0, 0);
          for (int i = 0; i < 3; ++i)
            if (std::fabs(std::fabs(local[i]) - half[i]) < 1e-3f) face[i] = local[i] > 0 ? 1 : -1;
          ASSERT_NEAR(n.distance(at.getBasis() * face), 0, 1e-4) << what;
        }
        ASSERT_LT(n.dot(to - from), 0) << what;
      } else {
        ASSERT_GT(closestApproach(half, at, from, to), 0) << what;
      }
      ++tested;
      hits += ours;
      Answer bullet = world.ask(from, to, false), through = world.ask(from, to, true);
      ASSERT_EQ(through.hit, ours) << what;
      if (!ours) {
        bulletDiffers += bullet.hit;
        continue;
      }
      EXPECT_EQ(through.fraction, f) << what;
      EXPECT_EQ(through.normal, n) << what;
      const btScalar offFace = std::fabs((bullet.fraction - f) * (to - from).dot(n));
      bulletDiffers += !bullet.hit || offFace > 0.012 || (nearEdge < 2 && bullet.normal.normalized().dot(n) < 0.95);
    }
  }
  EXPECT_EQ(tested, 4000);
  EXPECT_GT(hits, tested / 4);  // the rays aim at and around the box: many hit, many miss
  EXPECT_LT(bulletDiffers, tested / 50);
}

TEST(BoxRay, MixedWorldGivesTheSameClosestObjectAndHonoursTheFilter) {
  RayWorld world;
  world.add(std::make_unique<btBoxShape>(btVector3(50, 0.5f, 50)), pose(0, 0, {0, -0.5f, 0}));
  auto* tall = world.add(std::make_unique<btBoxShape>(btVector3(1, 3, 1)), pose(30, 0, {0, 3, 0}));
  world.add(std::make_unique<btSphereShape>(1.5f), pose(0, 0, {4, 2, 0}));
  auto compound = std::make_unique<btCompoundShape>();
  auto part = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
  compound->addChildShape(pose(0, 0, {0, 1, 0}), part.get());
  world.add(std::move(compound), pose(45, 0, {-4, 0, 0}));
  for (int i = 0; i < 41; ++i) {
    btVector3 from(-8 + 0.4f * static_cast<float>(i), 10, 0.3f), to = from - btVector3(0, 20, 0);
    std::string what = "ray at x " + std::to_string(from.x());
    expectSame(world.ask(from, to, false), world.ask(from, to, true), to - from, what);
    // A callback that refuses the tall box sees through it in both.
    expectSame(world.ask(from, to, false, tall), world.ask(from, to, true, tall), to - from, what + " without the tall box");
  }
}

// A rigid body's shape is a compound of its colliders: its boxes take the closed form one by one,
// and each hit must name the same child, at the same place, as Bullet's own compound test does.
TEST(BoxRay, ACompoundsChildrenAnswerAsBulletsOwnCompoundTestDoes) {
  RayWorld world;
  world.add(std::make_unique<btBoxShape>(btVector3(50, 0.5f, 50)), pose(0, 0, {0, -0.5f, 0}));
  std::vector<std::unique_ptr<btCollisionShape>> parts;
  auto compound = std::make_unique<btCompoundShape>();
  auto part = [&](std::unique_ptr<btCollisionShape> shape, const btTransform& at) {
    compound->addChildShape(at, shape.get());
    parts.push_back(std::move(shape));
  };
  part(std::make_unique<btBoxShape>(btVector3(1, 0.5f, 2)), pose(0, 0, {0, 0, 0}));            // 0: the hull
  part(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)), pose(45, 0, {0, 1, 1}));     // 1: a turned cab
  part(std::make_unique<btSphereShape>(0.6f), pose(0, 0, {0, 0.2f, -3}));                      // 2: a round tank
  part(std::make_unique<btBoxShape>(btVector3(1, 0.25f, 1)), pose(0, 10, {0, -0.25f, 3.5f}));  // 3: a tilted bed
  const btCompoundShape& shape = *compound;
  const btCollisionObject* truck = world.add(std::move(compound), pose(30, 0, {0, 1.5f, 0}));
  int onTruck = 0, compared = 0;
  for (int i = 0; i < 13; ++i) {
    for (int k = 0; k < 25; ++k) {
      btVector3 from(-3 + 0.5f * static_cast<float>(i), 10, -6 + 0.5f * static_cast<float>(k));
      btVector3 to = from + btVector3(0.3f, -20, 0.2f);
      std::string what = "ray at x " + std::to_string(from.x()) + " z " + std::to_string(from.z());
      Answer bullet = world.ask(from, to, false), ours = world.ask(from, to, true);
      ASSERT_TRUE(ours.hit) << what;  // the ground at least
      onTruck += ours.object == truck;
      // Bullet's cast now and then takes a ray that passes a box's edge for a hit (see above): off
      // the edges of every child, the answers agree.
      bool nearEdge = false;
      for (int c = 0; c < shape.getNumChildShapes(); ++c) {
        if (shape.getChildShape(c)->getShapeType() != BOX_SHAPE_PROXYTYPE) continue;
        btVector3 half = static_cast<const btBoxShape*>(shape.getChildShape(c))->getHalfExtentsWithMargin();
        btTransform at = truck->getWorldTransform() * shape.getChildTransform(c);
        btVector3 l = at.invXform(from.lerp(to, ours.fraction)), b = at.invXform(from.lerp(to, bullet.fraction));
        for (int a = 0; a < 3; ++a)
          nearEdge = nearEdge || std::fabs(std::fabs(l[a]) - half[a]) < 0.05f ||
                     std::fabs(std::fabs(b[a]) - half[a]) < 0.05f;
      }
      if (nearEdge) continue;
      ++compared;
      expectSame(bullet, ours, to - from, what);
      EXPECT_EQ(bullet.child, ours.child) << what;
    }
  }
  EXPECT_GT(onTruck, 40);
  EXPECT_GT(compared, 200);

  // Shapes a filter turns down, and shapes that hold the start, are passed over.
  ChildFilter filter;
  const btVector3 overCab = truck->getWorldTransform() * btVector3(0, 3, 1), below(0, -6, 0);
  Answer all = world.ask(overCab, overCab + below, true, nullptr, &filter);
  ASSERT_EQ(all.object, truck);
  EXPECT_EQ(all.child, 1);
  filter.refused = 1;
  Answer noCab = world.ask(overCab, overCab + below, true, nullptr, &filter);
  EXPECT_EQ(noCab.object, truck);
  EXPECT_EQ(noCab.child, 0) << "through the cab onto the hull";
  filter.refused = -2;
  const btVector3 inCab = truck->getWorldTransform() * btVector3(0, 1.2f, 1);
  Answer fromInside = world.ask(inCab, inCab + below, true, nullptr, &filter);
  EXPECT_EQ(fromInside.child, 0) << "out of the cab it starts in, onto the hull";
  // Other shapes than boxes: the filter says whether one holds the start.
  const btVector3 overTank = truck->getWorldTransform() * btVector3(0, 3, -3);
  EXPECT_EQ(world.ask(overTank, overTank + below, true, nullptr, &filter).child, 2);
  filter.holding = 2;
  EXPECT_NE(world.ask(overTank, overTank + below, true, nullptr, &filter).object, truck) << "onto the ground";
}

}  // namespace
}  // namespace mp::test

namespace mp::test {
namespace {

/// Which leaves a ray is offered, in order.
struct LeafOrder : btBroadphaseRayCallback {
  LeafOrder(const btVector3& from, const btVector3& to) {
    // Set up as btCollisionWorld's own ray callback sets itself up.
    btVector3 dir = to - from;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0;
    }
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* p) override {
    seen.push_back(p);
    return true;
  }
  std::vector<const btBroadphaseProxy*> seen;
};

TEST(BoxRay, TheWalkOffersTheLeavesBulletsOwnWalkOffersInItsOrder) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase bp;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> place(-40, 40), size(0.05f, 6);
  std::vector<btBroadphaseProxy*> proxies;
  auto add = [&](const btVector3& lo, const btVector3& hi) {
    proxies.push_back(bp.createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, &dispatcher));
  };
  // A scatter of boxes, a huge ground under them, and a long file of small ones inserted in order,
  // which makes a tree far deeper than a walk's own stack.
  for (int i = 0; i < 120; ++i) {
    btVector3 c(place(rng), place(rng) / 4, place(rng)), h(size(rng), size(rng), size(rng));
    add(c - h, c + h);
  }
  add(btVector3(-500, -1, -500), btVector3(500, 0, 500));
  for (int i = 0; i < 150; ++i) add(btVector3(60 + 0.5f * i, 0, 0), btVector3(60.4f + 0.5f * i, 0.4f, 0.4f));
  // Some steps settle leaves into the tree of unmoving ones and rework both trees as Bullet does.
  for (int i = 0; i < 4; ++i) bp.calculateOverlappingPairs(&dispatcher);
  for (size_t i = 0; i < proxies.size(); i += 3) {
    btVector3 lo, hi;
    bp.getAabb(proxies[i], lo, hi);
    bp.setAabb(proxies[i], lo + btVector3(0.5f, 0, 0), hi + btVector3(0.5f, 0, 0), &dispatcher);
  }
  ASSERT_GT(bp.m_sets[0].m_leaves + bp.m_sets[1].m_leaves, 250);
  ASSERT_GT(std::max(btDbvt::maxdepth(bp.m_sets[0].m_root), btDbvt::maxdepth(bp.m_sets[1].m_root)), 70);

  std::vector<std::pair<btVector3, btVector3>> rays;
  for (int i = 0; i < 400; ++i) {
    btVector3 from(place(rng), place(rng), place(rng)), to(place(rng), place(rng), place(rng));
    rays.emplace_back(from, to);
    rays.emplace_back(from, btVector3(from.x(), from.y() - 3, from.z()));  // straight down, as wheels look
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  rays.emplace_back(btVector3(0, 10, 0), btVector3(0, -10, 0));             // through the ground
  rays.emplace_back(btVector3(55, 0.2f, 0.2f), btVector3(140, 0.2f, 0.2f)); // along the whole file
  rays.emplace_back(btVector3(nan, 0, 0), btVector3(1, 0, 0));
  rays.emplace_back(btVector3(0, 5, 0), btVector3(0, 5, 0));                // no length
  size_t offered = 0;
  for (auto& [from, to] : rays) {
    LeafOrder bullet(from, to), ours(from, to);
    bp.rayTest(from, to, bullet);
    walkRay(bp, from, ours);
    ASSERT_EQ(bullet.seen, ours.seen) << "from " << from.x() << " " << from.y() << " " << from.z();
    offered += ours.seen.size();
  }
  EXPECT_GT(offered, rays.size()) << "the rays meet leaves";
  for (btBroadphaseProxy* p : proxies) bp.destroyProxy(p, &dispatcher);
}

}  // namespace
}  // namespace mp::test
