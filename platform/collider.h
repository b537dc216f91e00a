// Colliders: the shapes the physics world knows an object by. A collider on an object with a rigid
// body (or below one) is part of that body; any other collider is static and follows its object
// whenever game code moves it. A trigger collider has no contact response: bodies pass through it
// and its object's components hear about each entry.
#pragma once

#include "platform/component.h"
#include "platform/physics.h"

namespace mp {

class RigidBody;
class PhysicsWorld;
struct ColliderProxy;

/// What the navigation bake makes of a static collider.
enum class NavRole : int { None = 0, Walkable = 1, Obstacle = 2 };

/// The shape of a collider in world units (the object's scale applied).
struct ShapeDesc {
  enum Kind { Box, Sphere, Capsule } kind = Box;
  Vec3 halfExtents{0.5f};  ///< box
  float radius = 0.5f;     ///< sphere, capsule
  float height = 2;        ///< capsule, end to end, along the object's up
  bool operator==(const ShapeDesc&) const = default;
};

/// A static collider in the physics world is read again when its object (or one above it) moves,
/// or after fieldsChanged(): code that writes `trigger`, `center` or a shape's fields of a collider
/// that is in the world calls fieldsChanged() after (reflection does it by itself).
class Collider : public Component {
 public:
  /// A trigger volume: no contact response; entries reach onTriggerEnter() of its object's components.
  bool trigger = false;
  /// Centre of the shape in the object's local space.
  Vec3 center{0};
  /// Whether the navigation bake walks on this collider, steers round it, or leaves it out.
  NavRole navigation = NavRole::None;

  /// The shape now, with the object's scale.
  virtual ShapeDesc shape() const = 0;
  /// World position and rotation of the shape's centre.
  Vec3 worldCenter() const;
  Quat worldRotation() const;
  /// Distance from a world point to the shape's surface; negative inside.
  float signedDistance(const Vec3& p) const;
  /// Smallest world box that holds the shape.
  void worldBounds(Vec3& lo, Vec3& hi) const;
  /// Whether the physics world holds it now (enabled on an active object).
  bool inWorld() const { return proxy_ != nullptr; }
  /// The body this collider is part of (nearest enabled rigid body on this object or above), or null.
  RigidBody* attachedRigidBody() const;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  /// The physics world reads the collider's fields again at the next step.
  void fieldsChanged() override;

  /// Registers Collider and the box, sphere and capsule colliders.
  static void registerType();

 protected:
  friend struct PhysicsWorld::Impl;
  /// Tells navigation that the set of colliders its mesh is baked from changed.
  void navigationChanged() const;
  ColliderProxy* proxy_ = nullptr;
};

/// A box of `size` (before scale).
class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  ShapeDesc shape() const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  ShapeDesc shape() const override;
};

/// A capsule standing along the object's up axis; `height` is end to end.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;
  ShapeDesc shape() const override;
};

/// A ray hit kept past the frame of its query (a component field): the collider is held by
/// handle, so it reads as null once the collider is gone. Reflected as the record "RaycastHit".
struct KeptRaycastHit {
  Ref<Collider> collider;
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  KeptRaycastHit() = default;
  explicit KeptRaycastHit(const RaycastHit& h)
      : collider(h.collider), point(h.point), normal(h.normal), distance(h.distance) {}
};

}  // namespace mp
