// Physics: the simulated world behind colliders, rigid bodies, character movers and vehicles, and
// the queries game code asks of it (ray casts, sphere sweeps). Bullet does the work underneath;
// nothing of it shows in this header.
//
// One physics step (0.02 s of scaled time, after every fixedUpdate()):
//   1. colliders, bodies and movers whose objects game code moved are put where their objects are
//      (a static collider is read again only when its transform reported a move or its fields were
//      written: see Collider);
//   2. vehicles take their controls;
//   3. the simulation advances one step; dynamic bodies write their pose back to their objects;
//   4. trigger entries found in the step are handed out, each re-checked first (either side may
//      have gone in an earlier callback).
#pragma once

#include "platform/engine.h"
#include "platform/math.h"

#include <cstdint>
#include <memory>

namespace mp {

class Collider;
class GameObject;
class Transform;

/// Layer 2, "Ignore Raycast": skipped by the default query mask.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kAllLayers = 0xffffffffu;
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

/// Whether a query hits trigger colliders.
enum class QueryTriggers { Collide, Ignore };

/// The closest hit of a query.
struct RaycastHit {
  /// Null when nothing was hit. Valid for the frame of the query only (destruction comes at the
  /// frame's end): keep a Ref<Collider> to hold on to it longer.
  Collider* collider = nullptr;
  Vec3 point{0};                 ///< world point of the hit (a sweep: the contact point)
  Vec3 normal{0};                ///< surface normal at the hit, facing the query
  float distance = 0;            ///< from the origin along the direction
  /// The hit collider's object; null when nothing was hit.
  GameObject* gameObject() const;
  Transform* transform() const;
};

/// The physics world of the current engine; a service made on first use.
class PhysicsWorld : public Service {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  /// The one simulation step of `dt` seconds (see the header comment).
  void physicsStep(double dt) override;

  /// Closest hit along a ray; a collider that contains the origin is not hit. False: no hit.
  bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
               uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Collide);
  /// Closest hit of a sphere swept along a direction; colliders the sphere overlaps at its start
  /// are not hit. False: no hit.
  bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, RaycastHit& hit,
                  uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Collide);

  Vec3 gravity() const { return gravity_; }
  void setGravity(const Vec3& g);
  /// Physics steps run so far.
  int64_t stepCount() const { return steps_; }

  struct Impl;
  /// The Bullet side, for the physics components' own sources.
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
  Vec3 gravity_{0, -9.81f, 0};
  int64_t steps_ = 0;
};

/// Queries against the current engine's physics world, for game code.
class Physics {
 public:
  static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                      uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Collide) {
    return Engine::current().service<PhysicsWorld>().raycast(origin, direction, maxDistance, hit, layerMask, triggers);
  }
  /// Whether anything is hit (no hit record wanted).
  static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                      uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Collide) {
    RaycastHit hit;
    return raycast(origin, direction, maxDistance, hit, layerMask, triggers);
  }
  static bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, RaycastHit& hit,
                         uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Collide) {
    return Engine::current().service<PhysicsWorld>().sphereCast(origin, radius, direction, maxDistance, hit, layerMask,
                                                                triggers);
  }
  static Vec3 gravity() { return Engine::current().service<PhysicsWorld>().gravity(); }
};

}  // namespace mp
