#include "platform/character_mover.h"

#include "platform/character_mover_internal.h"
#include "platform/physics_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace mp {

double mover::firstNear(const btVector3& aMin, const btVector3& aMax, const btVector3& d, const btVector3& bMin,
                        const btVector3& bMax) {
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(aMin[k]) || !std::isfinite(aMax[k]) || !std::isfinite(bMin[k]) || !std::isfinite(bMax[k]) ||
        !std::isfinite(d[k]))
      return 0;
  double lo = 0, hi = 1;
  for (int k = 0; k < 3; ++k) {
    double a0 = aMin[k], a1 = aMax[k], b0 = bMin[k], b1 = bMax[k], dk = d[k];
    // Near on this axis while b0 - gap <= a1 + t dk and a0 + t dk <= b1 + gap.
    double from = b0 - kClearGap - a1, to = b1 + kClearGap - a0;
    if (dk == 0) {
      if (from > 0 || to < 0) return 2;
      continue;
    }
    double t0 = from / dk, t1 = to / dk;
    if (dk < 0) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return 2;
  }
  return lo;
}

namespace {

/// The bounding box of a Bullet object's shape where it stands now (no contact margin added).
void boundsOf(const btCollisionObject* o, btVector3& lo, btVector3& hi) {
  o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
}

/// What the broadphase finds along a sweep, in the order it finds them; it runs no narrow phase.
struct SweepGather : btCollisionWorld::ConvexResultCallback {
  SweepGather(const btCollisionObject* s, std::vector<btCollisionObject*>& out) : self(s), found(&out) {}
  const btCollisionObject* self;
  std::vector<btCollisionObject*>* found;
  bool needsCollision(btBroadphaseProxy* p) const override {
    if (solidButSelf(p, self)) found->push_back(static_cast<btCollisionObject*>(p->m_clientObject));
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult&, bool) override { return m_closestHitFraction; }
};

}  // namespace

// Each candidate's own hit does not depend on what was hit before it (its time of impact reads no
// earlier result), so the closest one, and of equal ones the first that Bullet's broadphase meets,
// can be found in any order: here the candidates the sweep can come near soonest go first, and
// those it cannot come near before the hit in hand are passed over.
void mover::sweepClosest(const btCollisionWorld& world, const btConvexShape* convex, const btTransform& from,
                         const btTransform& to, MoverSweep& hit) {
  struct Candidate {
    btCollisionObject* object;
    double soonest;  ///< no hit comes sooner than this share of the sweep
    size_t met;      ///< the order in which the broadphase met it
  };
  static thread_local std::vector<btCollisionObject*> found;
  static thread_local std::vector<Candidate> candidates;
  found.clear();
  candidates.clear();
  SweepGather gather(hit.self, found);
  world.convexSweepTest(convex, from, to, gather);
  btVector3 aMin, aMax, bMin, bMax;
  convex->getAabb(from, aMin, aMax);
  btVector3 travel = to.getOrigin() - from.getOrigin();
  for (size_t i = 0; i < found.size(); ++i) {
    boundsOf(found[i], bMin, bMax);
    candidates.push_back({found[i], mover::firstNear(aMin, aMax, travel, bMin, bMax), i});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.soonest < b.soonest; });
  double best = 1;
  size_t bestMet = SIZE_MAX;
  for (const Candidate& c : candidates) {
    if (c.soonest > best) break;
    if (c.soonest == best && c.met > bestMet) continue;  // it could only tie, and Bullet met it later
    MoverSweep one(hit.m_convexFromWorld, hit.m_convexToWorld, hit.self, hit.dir);
    btCollisionWorld::objectQuerySingle(convex, from, to, c.object, c.object->getCollisionShape(),
                                        c.object->getWorldTransform(), one, 0);
    if (!one.hasHit()) continue;
    double f = one.m_closestHitFraction;
    if (f < best || (f == best && c.met < bestMet)) {
      best = f;
      bestMet = c.met;
      hit.m_closestHitFraction = one.m_closestHitFraction;
      hit.m_hitCollisionObject = one.m_hitCollisionObject;
      hit.m_hitNormalWorld = one.m_hitNormalWorld;
      hit.m_hitPointWorld = one.m_hitPointWorld;
    }
  }
}

namespace {

/// A ray straight down the mover's axis, for telling a step's edge from a steep slope.
struct MoverRay : btCollisionWorld::ClosestRayResultCallback {
  MoverRay(const btVector3& from, const btVector3& to, const btCollisionObject* s) : ClosestRayResultCallback(from, to), self(s) {}
  const btCollisionObject* self;
  bool needsCollision(btBroadphaseProxy* p) const override {
    return solidButSelf(p, self);
  }
};

/// Contacts of the mover's capsule with solid things, for pushing it out of them.
struct MoverContacts : btCollisionWorld::ContactResultCallback {
  explicit MoverContacts(const btCollisionObject* s) : self(s) { boundsOf(s, boxMin, boxMax); }
  const btCollisionObject* self;
  btVector3 push{0, 0, 0};
  btVector3 boxMin, boxMax;  ///< the capsule's box
  bool needsCollision(btBroadphaseProxy* p) const override {
    if (!solidButSelf(p, self)) return false;
    // Only a negative distance pushes: something clear of the capsule's box gives none.
    btVector3 lo, hi;
    boundsOf(static_cast<const btCollisionObject*>(p->m_clientObject), lo, hi);
    return mover::firstNear(boxMin, boxMax, btVector3(0, 0, 0), lo, hi) < 2;
  }
  btScalar addSingleResult(btManifoldPoint& pt, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    btScalar d = pt.getDistance();
    if (d >= 0) return 0;
    // The normal points from the second object towards the first.
    btVector3 n = w0->getCollisionObject() == self ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
    btVector3 p = n * -d;
    for (int i = 0; i < 3; ++i)
      if (std::fabs(p[i]) > std::fabs(push[i])) push[i] = p[i];
    return 0;
  }
};

}  // namespace

ShapeDesc CharacterMover::shape() const {
  Vec3 s = transform().lossyScale();
  ShapeDesc d;
  d.kind = ShapeDesc::Capsule;
  d.radius = std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.z));
  d.height = std::max(std::fabs(height * s.y), 2 * d.radius);
  return d;
}

void CharacterMover::onEnable() {
  grounded_ = false;
  fallSpeed_ = 0;
  velocity_ = Vec3(0);
  Collider::onEnable();
}

Vec3 CharacterMover::slide(const Fixed& fixed, Vec3 pos, Vec3 delta, int iterations, bool flatten, int& flags,
                           bool& ground) {
  auto& impl = Engine::current().service<PhysicsWorld>().impl();
  ColliderProxy& cp = *proxy_;
  const btCollisionShape* shapeBt = cp.shape.get();
  auto* convex = static_cast<const btConvexShape*>(shapeBt);
  btQuaternion rot = toBt(fixed.rotation);
  const float cosLimit = fixed.cosLimit;
  Vec3 remaining = delta;
  for (int i = 0; i < iterations; ++i) {
    float len = glm::length(remaining);
    if (len < 1e-6f) break;
    btTransform from(rot, toBt(pos)), to(rot, toBt(pos + remaining));
    mover::MoverSweep sweep(from.getOrigin(), to.getOrigin(), cp.object.get(), toBt(remaining / len));
    mover::sweepClosest(impl.world, convex, from, to, sweep);
    if (!sweep.hasHit()) {
      pos += remaining;
      break;
    }
    float travel = std::max(0.0f, sweep.m_closestHitFraction * len - skinWidth);
    pos += remaining / len * travel;
    Vec3 n = glm::normalize(fromBt(sweep.m_hitNormalWorld));
    lastHitPoint_ = fromBt(sweep.m_hitPointWorld);
    lastHitNormal_ = n;
    if (n.y > 0.1f) {
      flags |= kMoveBelow;
      if (n.y >= cosLimit - 1e-4f) ground = true;
    } else if (n.y < -0.1f) {
      flags |= kMoveAbove;
    } else {
      flags |= kMoveSides;
    }
    remaining *= 1.0f - travel / len;
    Vec3 along = n;
    if (flatten) {
      // Across: what it meets is a wall; slopes and steps are climbed by the step up and down.
      Vec3 flat(n.x, 0, n.z);
      along = glm::length(flat) > 1e-6f ? glm::normalize(flat) : Vec3(0);
    }
    remaining -= along * glm::dot(remaining, along);
  }
  return pos;
}

int CharacterMover::move(const Vec3& displacement) {
  if (!isActiveAndEnabled() || !proxy_) return 0;
  auto& impl = Engine::current().service<PhysicsWorld>().impl();
  impl.flush();
  if (!proxy_ || !proxy_->object) return 0;
  ColliderProxy& cp = *proxy_;
  impl.syncStandalone(cp);
  Vec3 start = cp.syncedPos;
  Vec3 pos = start;
  // Nothing below writes the transform or the fields before the move ends.
  const Fixed fixed{worldRotation(), std::cos(std::clamp(slopeLimit, 0.0f, 90.0f) * math::kDeg2Rad)};

  // Out of anything it was put into first, or every sweep would start stuck.
  for (int i = 0; i < 4; ++i) {
    MoverContacts contacts(cp.object.get());
    impl.world.contactTest(cp.object.get(), contacts);
    if (contacts.push.length2() < 1e-10f) break;
    pos += fromBt(contacts.push);
    cp.object->setWorldTransform(toBt(pos, fixed.rotation));
  }

  int flags = 0;
  bool ground = false;
  Vec3 horiz(displacement.x, 0, displacement.z);
  float step = glm::length(horiz) > 1e-6f ? std::max(0.0f, stepOffset) : 0.0f;
  float up = std::max(0.0f, displacement.y);
  // Up by the step height (and any upward part), across, then down again onto what is below.
  float risen = 0;
  if (step + up > 0) {
    Vec3 before = pos;
    pos = slide(fixed, pos, Vec3(0, step + up, 0), 1, false, flags, ground);
    risen = pos.y - before.y;
  }
  pos = slide(fixed, pos, horiz, 4, true, flags, ground);
  float down = std::max(0.0f, risen - displacement.y);
  {
    // Probe a little further than the move goes so that standing still still finds the ground.
    float probe = down + 2 * skinWidth + 0.01f;
    int probeFlags = 0;
    bool probeGround = false;
    Vec3 landed = slide(fixed, pos, Vec3(0, -probe, 0), 1, false, probeFlags, probeGround);
    float fell = pos.y - landed.y;
    if (fell < down - 1e-6f || probeGround || (probeFlags & kMoveBelow)) {
      pos.y -= std::min(fell, down);
      flags |= probeFlags;
      ground = ground || probeGround;
    } else {
      pos.y -= down;
    }
    if (fell >= probe - 1e-5f) ground = false;
    if (probeFlags != 0 && pos.y > start.y + 1e-4f && step > 0) {
      // It ended higher than it started: a step only if what it stands on is no taller than a step,
      // and is ground (an edge tilts the contact normal, so the surface under the axis decides).
      float feet = start.y - shape().height * 0.5f;
      bool ok = lastHitPoint_.y <= feet + stepOffset + skinWidth;
      if (ok && !probeGround) {
        float reach = shape().height * 0.5f + std::max(0.0f, stepOffset) + 0.1f;
        btVector3 from = toBt(pos), to = toBt(pos - Vec3(0, reach, 0));
        MoverRay ray(from, to, cp.object.get());
        impl.world.rayTest(from, to, ray);
        ok = ray.hasHit() && ray.m_hitNormalWorld.normalized().y() >= fixed.cosLimit - 1e-4f;
        if (ok) ground = true;
      }
      if (!ok) {
        int wallFlags = 0;
        bool wallGround = false;
        pos = slide(fixed, start, horiz, 4, true, wallFlags, wallGround);
        flags = wallFlags | kMoveSides;
        ground = grounded_;
      }
    }
  }

  Vec3 moved = pos - start;
  transform().setPosition(transform().position() + moved);
  cp.syncedPos = worldCenter();
  cp.syncedRot = worldRotation();
  cp.object->setWorldTransform(toBt(cp.syncedPos, cp.syncedRot));
  impl.world.updateSingleAabb(cp.object.get());
  float dt = Time::deltaTime();
  velocity_ = dt > 0 ? moved / dt : Vec3(0);
  grounded_ = ground;
  flags_ = flags;
  return flags;
}

bool CharacterMover::simpleMove(const Vec3& v) {
  if (!isActiveAndEnabled()) return false;
  float dt = Time::deltaTime();
  float g = Engine::current().service<PhysicsWorld>().gravity().y;
  if (grounded_) fallSpeed_ = 0;
  fallSpeed_ += g * dt;
  move(Vec3(v.x * dt, fallSpeed_ * dt, v.z * dt));
  if (grounded_) fallSpeed_ = 0;
  return grounded_;
}

void CharacterMover::registerType() {
  ClassBuilder<CharacterMover>("CharacterMover", Types::of<Collider>())
      .single()
      .field("radius", &CharacterMover::radius).positive()
      .field("height", &CharacterMover::height).notNegative()
      .field("stepOffset", &CharacterMover::stepOffset)
      .field("slopeLimit", &CharacterMover::slopeLimit)
      .field("skinWidth", &CharacterMover::skinWidth)
      .readOnly("grounded", &CharacterMover::grounded)
      .readOnly("velocity", &CharacterMover::velocity);
}

}  // namespace mp
