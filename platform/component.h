// The base of every component, the engine's and the game's. A component overrides only the
// callbacks it needs; the engine calls them at fixed points of the frame (see engine.h).
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/routine.h"

#include <string>
#include <string_view>

namespace mp {

class Collider;

class Component : public Entity {
 public:
  Component() = default;
  ~Component() override = default;

  // Lifecycle callbacks. Each may activate, deactivate, copy or destroy objects (destruction is
  // carried out at the end of the frame) and ask for a scene load (done at the end of the frame).

  /// Once, when the object is first active in the hierarchy (even if this component is disabled).
  virtual void awake() {}
  /// Each time the component becomes enabled on an active object; right after awake() the first time.
  virtual void onEnable() {}
  /// Once, at the start of the first frame in which the component is enabled, before update().
  virtual void start() {}
  /// Every frame while enabled and active.
  virtual void update() {}
  /// Every frame after every update() and the frame's routines.
  virtual void lateUpdate() {}
  /// Every physics step (0.02 s of scaled time), before the simulation.
  virtual void fixedUpdate() {}
  /// A body entered a trigger collider on this object (after the physics step).
  virtual void onTriggerEnter(Collider& other) { (void)other; }
  virtual void onDisable() {}
  /// When the component or its object is destroyed (only if it was woken).
  virtual void onDestroy() {}
  /// Debug drawing, in the debug pass (DebugDraw::collect): draws through Gizmos only; must not
  /// change the tree, time or any field.
  virtual void onDrawGizmos() {}
  /// The same, only while the object (or one above it) is the selected one.
  virtual void onDrawGizmosSelected() {}
  /// The immediate-mode GUI pass.
  virtual void onGui() {}

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  const TypeInfo& type() const { return *type_; }
  const std::string& name() const { return object_->name(); }
  const std::string& tag() const { return object_->tag(); }
  bool compareTag(std::string_view t) const { return object_->compareTag(t); }

  bool enabled() const { return enabled_; }
  /// Enables or disables; runs onEnable/onDisable when the object is active.
  void setEnabled(bool on);
  bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

  template <class T>
  T* getComponent() const {
    return object_->getComponent<T>();
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    return object_->getComponentInChildren<T>(includeInactive);
  }
  template <class T>
  T* getComponentInParent(bool includeInactive = false) const {
    return object_->getComponentInParent<T>(includeInactive);
  }

  // Delayed calls of a named operation of this component (scaled time; they stand still while the
  // time scale is 0). A call asked for during a frame runs at the earliest on the next frame.
  void invoke(std::string_view operation, double delay);
  void invokeRepeating(std::string_view operation, double delay, double rate);
  void cancelInvoke(std::string_view operation);
  void cancelInvoke();
  bool isInvoking(std::string_view operation) const;

  /// Starts a routine under a name; it runs at once up to its first wait.
  void startRoutine(std::string_view name, Routine routine);
  /// Starts the routine operation of that name.
  void startRoutine(std::string_view operation);
  void stopRoutine(std::string_view name);
  void stopAllRoutines();

  /// Text form for log lines: "Name (Type)".
  std::string toString() const;

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyQueued_ = false;
  int32_t listSlot_[4] = {-1, -1, -1, -1};
};

template <class T>
ClassBuilder<T>::ClassBuilder(std::string name, const TypeInfo* base) {
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->cppType = std::type_index(typeid(T));
  if constexpr (!std::is_same_v<T, Component>) {
    if (!base) base = Types::of<Component>();  // every class has the field `enabled`
  }
  info->base = base;
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    info->factory = [] { return std::unique_ptr<Component>(new T()); };
  }
  // A class takes part in a per-frame list only when it (or a base below Component) overrides
  // that callback.
  if constexpr (!std::is_same_v<decltype(&T::update), decltype(&Component::update)>) info->callbacks |= kHasUpdate;
  if constexpr (!std::is_same_v<decltype(&T::lateUpdate), decltype(&Component::lateUpdate)>)
    info->callbacks |= kHasLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), decltype(&Component::fixedUpdate)>)
    info->callbacks |= kHasFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onGui), decltype(&Component::onGui)>) info->callbacks |= kHasOnGui;
  if (base) info->callbacks |= base->callbacks;
  info_ = &Types::add(std::move(info));
}

template <class T>
T* GameObject::addComponent() {
  const TypeInfo* t = Types::of<T>();
  return t ? static_cast<T*>(addComponent(*t)) : nullptr;
}

template <class T>
T* GameObject::getComponent() const {
  const TypeInfo* t = Types::of<T>();
  return t ? static_cast<T*>(getComponent(*t)) : nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  const TypeInfo* t = Types::of<T>();
  return t ? static_cast<T*>(getComponentInChildren(*t, includeInactive)) : nullptr;
}

template <class T>
T* GameObject::getComponentInParent(bool includeInactive) const {
  const TypeInfo* t = Types::of<T>();
  return t ? static_cast<T*>(getComponentInParent(*t, includeInactive)) : nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  const TypeInfo* t = Types::of<T>();
  if (!t) return out;
  for (auto& c : components_)
    if (c->type().isA(t)) out.push_back(static_cast<T*>(c.get()));
  return out;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (T* c : getComponents<T>()) out.push_back(c);
  for (Transform* ch : transform_.children()) {
    auto sub = ch->gameObject().getComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

}  // namespace mp
