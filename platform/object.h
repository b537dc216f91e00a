// Scene objects and their transforms. An object has a name, a tag, a layer, its own active flag,
// a transform and components; the engine owns every object. Activating and deactivating an object
// switches it and its children on and off.
#pragma once

#include "platform/handle.h"
#include "platform/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mp {

class Component;
class GameObject;
class Scene;
struct TypeInfo;

/// A number that changes whenever the object tree does, in any engine of the process: an object
/// made, moved in the hierarchy, switched on or off, or destroyed; a component added, enabled,
/// disabled or destroyed; a scene loaded or unloaded. What is derived from the whole tree (the
/// UI's draw order, the enabled cameras) is kept until it changes. Field values are not counted:
/// whoever caches reads those afresh.
class TreeGeneration {
 public:
  static uint64_t value() { return value_; }
  static void bump() { ++value_; }

 private:
  static inline uint64_t value_ = 1;
};

/// Told of changes to the transforms it watches. The physics world watches the object of each of
/// its fixed colliders and every object above it, so that it reads such a collider again only
/// after it moved, not every step.
class TransformWatcher {
 public:
  /// `t` changed (its position, rotation, scale or parent), and with it everything below it. Said
  /// once, until the watcher calls t.takeReport(); it may not change the tree or any transform.
  virtual void transformChanged(Transform& t) = 0;

 protected:
  ~TransformWatcher() = default;
};

/// Position, rotation and scale of an object, relative to its parent.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  GameObject& gameObject() const { return owner_; }
  Transform* parent() const { return parent_; }
  /// Re-parents, keeping the world position and rotation when `keepWorld` is set.
  void setParent(Transform* parent, bool keepWorld = true);
  size_t childCount() const { return children_.size(); }
  Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  const std::vector<Transform*>& children() const { return children_; }
  /// The child object of that name (a path with '/' walks down), or nullptr.
  Transform* find(std::string_view path) const;
  /// Index among the parent's children (or among the scene's roots).
  size_t siblingIndex() const;
  Transform* root();

  Vec3 position() const;
  void setPosition(const Vec3& p);
  Quat rotation() const;
  void setRotation(const Quat& q);
  Vec3 eulerAngles() const;
  void setEulerAngles(const Vec3& e) { setRotation(math::euler(e)); }
  /// Scale of the object in the world, ignoring rotation of parents (product of local scales).
  Vec3 lossyScale() const;

  const Vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    changed();
  }
  const Quat& localRotation() const { return localRotation_; }
  void setLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    changed();
  }
  Vec3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
  void setLocalEulerAngles(const Vec3& e) {
    localRotation_ = math::euler(e);
    changed();
  }
  const Vec3& localScale() const { return localScale_; }
  void setLocalScale(const Vec3& s) {
    localScale_ = s;
    changed();
  }

  Vec3 forward() const { return rotation() * math::kForward; }
  Vec3 right() const { return rotation() * math::kRight; }
  Vec3 up() const { return rotation() * math::kUp; }

  /// Turns the object so that its forward points at `target`.
  void lookAt(const Vec3& target, const Vec3& worldUp = math::kUp);
  void lookAt(const Transform& target, const Vec3& worldUp = math::kUp) { lookAt(target.position(), worldUp); }
  void translate(const Vec3& d, bool worldSpace = false);
  void rotate(const Vec3& eulerDegrees, bool worldSpace = false);
  void setPositionAndRotation(const Vec3& p, const Quat& q) {
    setPosition(p);
    setRotation(q);
  }

  Mat4 localToWorld() const;
  Mat4 worldToLocal() const;
  /// A point given in this object's local space, in world space (scale included).
  Vec3 transformPoint(const Vec3& p) const;
  Vec3 inverseTransformPoint(const Vec3& p) const;
  /// A direction turned by this object's rotation (no scale).
  Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

  /// One more watch by `w` on this transform and on every one above it (see TransformWatcher);
  /// unwatch() takes one back. A re-parented transform takes its watches (its own and those of
  /// everything below it) from its old parents to its new ones. An engine has one watcher.
  void watch(TransformWatcher& w);
  void unwatch();
  /// Whether a change of this transform is reported now (it or something below it is watched).
  bool watched() const { return watches_ != 0; }
  /// The watcher took the report of a change: the next change is reported again.
  void takeReport() { reported_ = false; }

 private:
  friend class GameObject;
  friend class Engine;
  /// Every change of the pose, scale or parent ends here.
  void changed() {
    if (holds_) forget();
    if (watches_ != 0 && !reported_) report();
  }
  void report();
  /// Drops the world pose kept by this transform and by everything below it.
  void forget();
  /// Notes that this transform keeps a world pose now (and so every one above it holds one).
  void kept() const {
    for (const Transform* t = this; t && !t->holds_; t = t->parent_) t->holds_ = true;
  }
  /// The one place the hierarchy changes: leaves the old place (the parent's children or the
  /// scene's roots) and joins `parent`'s children last, or the roots of `scene` when `parent` is
  /// null (no scene either: nowhere, for an object about to be freed). The object and everything
  /// below it take the new place's scene. Pose and activation are left to the caller.
  void attach(Transform* parent, Scene* scene);
  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0};
  Quat localRotation_ = math::identity();
  Vec3 localScale_{1};
  TransformWatcher* watcher_ = nullptr;
  uint32_t watches_ = 0;  ///< watches on this transform and on everything below it
  bool reported_ = false;
  // The world pose of a child (and the Euler angles of any transform), kept from its last reading
  // until it or anything above it changes:
  // the very values a reading along the parents gives. `holds_` is set on a transform that keeps
  // one, or that has one kept below it, and on every transform above it; so a change need look
  // below itself only while it is set.
  mutable bool holds_ = false;
  mutable bool havePosition_ = false;
  mutable bool haveRotation_ = false;
  mutable bool haveEuler_ = false;  ///< kept by roots too: the decomposition is the cost there
  mutable Vec3 worldPosition_{0};
  mutable Quat worldRotation_ = math::identity();
  mutable Vec3 worldEuler_{0};
};

class GameObject final : public Entity {
 public:
  GameObject(std::string name, Scene* scene);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int l) { layer_ = l; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  /// The object's own active flag.
  bool activeSelf() const { return activeSelf_; }
  /// Active and all its parents active (and not a template).
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Switches the object (and so its children) on or off, running enable/disable and first wake
  /// steps down the tree at once.
  void setActive(bool on);
  /// Whether this object is part of an object template (templates never run).
  bool isTemplate() const { return isTemplate_; }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// Adds a component of a registered type, woken at once when the object is active.
  Component* addComponent(const TypeInfo& type);
  template <class T>
  T* addComponent();

  Component* getComponent(const TypeInfo& type) const;
  template <class T>
  T* getComponent() const;
  /// On this object or any below it, in hierarchy order; inactive objects only when asked.
  Component* getComponentInChildren(const TypeInfo& type, bool includeInactive = false) const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  Component* getComponentInParent(const TypeInfo& type, bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponents() const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

  /// Object path from its root, names joined by '/'.
  std::string path() const;
  /// Text form for log lines: "Name (GameObject)".
  std::string toString() const;

 private:
  friend class Engine;
  friend class Transform;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool isTemplate_ = false;
  bool destroyQueued_ = false;
  size_t engineSlot_ = 0;  ///< where the engine that owns it keeps it
  Scene* scene_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
void Ref<T>::reset(T* target) {
  if (!target) {
    handle_ = {};
  } else if constexpr (std::is_same_v<T, Transform>) {
    handle_ = target->gameObject().handle();
  } else {
    handle_ = target->handle();
  }
}

}  // namespace mp
