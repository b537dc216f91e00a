#include "platform/character_mover.h"

#include "platform/physics_internal.h"

#include <algorithm>
#include <cmath>

namespace mp {

namespace {

/// What a mover's sweeps stop at: anything solid but itself.
struct MoverSweep : btCollisionWorld::ClosestConvexResultCallback {
  MoverSweep(const btVector3& from, const btVector3& to, const btCollisionObject* s, const btVector3& d)
      : ClosestConvexResultCallback(from, to), self(s), dir(d) {}
  const btCollisionObject* self;
  btVector3 dir;
  bool needsCollision(btBroadphaseProxy* p) const override {
    return solidButSelf(p, self);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Touching a surface while moving away from it is no hit.
    if (n.dot(dir) > -1e-6f) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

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
  explicit MoverContacts(const btCollisionObject* s) : self(s) {}
  const btCollisionObject* self;
  btVector3 push{0, 0, 0};
  bool needsCollision(btBroadphaseProxy* p) const override {
    return solidButSelf(p, self);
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

Vec3 CharacterMover::slide(Vec3 pos, Vec3 delta, int iterations, bool flatten, int& flags, bool& ground) {
  auto& impl = Engine::current().service<PhysicsWorld>().impl();
  ColliderProxy& cp = *proxy_;
  const btCollisionShape* shapeBt = cp.shape.get();
  auto* convex = static_cast<const btConvexShape*>(shapeBt);
  btQuaternion rot = toBt(worldRotation());
  float cosLimit = std::cos(std::clamp(slopeLimit, 0.0f, 90.0f) * math::kDeg2Rad);
  Vec3 remaining = delta;
  for (int i = 0; i < iterations; ++i) {
    float len = glm::length(remaining);
    if (len < 1e-6f) break;
    btVector3 from = toBt(pos), to = toBt(pos + remaining);
    MoverSweep sweep(from, to, cp.object.get(), toBt(remaining / len));
    impl.world.convexSweepTest(convex, btTransform(rot, from), btTransform(rot, to), sweep);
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

  // Out of anything it was put into first, or every sweep would start stuck.
  for (int i = 0; i < 4; ++i) {
    MoverContacts contacts(cp.object.get());
    impl.world.contactTest(cp.object.get(), contacts);
    if (contacts.push.length2() < 1e-10f) break;
    pos += fromBt(contacts.push);
    cp.object->setWorldTransform(toBt(pos, worldRotation()));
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
    pos = slide(pos, Vec3(0, step + up, 0), 1, false, flags, ground);
    risen = pos.y - before.y;
  }
  pos = slide(pos, horiz, 4, true, flags, ground);
  float down = std::max(0.0f, risen - displacement.y);
  {
    // Probe a little further than the move goes so that standing still still finds the ground.
    float probe = down + 2 * skinWidth + 0.01f;
    int probeFlags = 0;
    bool probeGround = false;
    Vec3 landed = slide(pos, Vec3(0, -probe, 0), 1, false, probeFlags, probeGround);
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
      float cosLimit = std::cos(std::clamp(slopeLimit, 0.0f, 90.0f) * math::kDeg2Rad);
      float feet = start.y - shape().height * 0.5f;
      bool ok = lastHitPoint_.y <= feet + stepOffset + skinWidth;
      if (ok && !probeGround) {
        float reach = shape().height * 0.5f + std::max(0.0f, stepOffset) + 0.1f;
        btVector3 from = toBt(pos), to = toBt(pos - Vec3(0, reach, 0));
        MoverRay ray(from, to, cp.object.get());
        impl.world.rayTest(from, to, ray);
        ok = ray.hasHit() && ray.m_hitNormalWorld.normalized().y() >= cosLimit - 1e-4f;
        if (ok) ground = true;
      }
      if (!ok) {
        int wallFlags = 0;
        bool wallGround = false;
        pos = slide(start, horiz, 4, true, wallFlags, wallGround);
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
