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

  // Lifecycle callbacks, in the frame order of engine.h. Unless a line says otherwise, a callback
  // may activate, deactivate, copy or destroy objects and components (destruction is carried out
  // at step 9), schedule delayed calls and routines, and ask for a scene load with Scenes::load()
  // (done at step 9); it may not load a scene at once (Engine::loadNow()), nor change the object
  // tree inside Engine::forEachObject(). Raw pointers it is handed last for the call only: keep a
  // Ref to anything wanted later.

  /// Once, when the object is first active in the hierarchy (even if this component is disabled):
  /// at scene load (every wake of a loaded scene runs before any start), on a copy that ends up
  /// active, or on the object's first activation.
  virtual void awake() {}
  /// Each time the component becomes enabled on an active object; right after awake() the first
  /// time. What it switches on wakes at once.
  virtual void onEnable() {}
  /// Once, before the component's first frame step, in frame step 3 of the first frame in which it
  /// is enabled and active. A component switched on by a start() of the same step starts in that
  /// step too (step 3 repeats until no start is due).
  virtual void start() {}
  /// Step 4, every frame while enabled and active, once started.
  virtual void update() {}
  /// Step 6, every frame after every update(), the services' frame steps and the frame's routines.
  virtual void lateUpdate() {}
  /// Step 2, every physics step (0.02 s of scaled time; none while the time scale is 0), before the
  /// simulation. Only once started.
  virtual void fixedUpdate() {}
  /// Step 2, after the simulation of a physics step: a body (a rigid body, dynamic or kinematic, or
  /// a character mover; never a static collider) entered a trigger collider on this object.
  /// Every component of the trigger's object receives it, enabled or not; the entering side hears
  /// nothing. Each entry is re-checked before each call (either side may have gone in an earlier
  /// callback); `other` (the entering body's first collider) is valid for this call only.
  virtual void onTriggerEnter(Collider& other) { (void)other; }
  /// When a woken, enabled component stops taking part: it is disabled, its object leaves the
  /// active hierarchy (down the tree, at once), or it is destroyed while enabled and active (at
  /// step 9, just before onDestroy()). Never at engine teardown. When its object is switched off,
  /// the component's routines end right after this call.
  virtual void onDisable() {}
  /// At step 9 (or when its scene unloads) when the component or its object is destroyed, only if
  /// it was woken; every object of the doomed subtree still exists. Never at engine teardown.
  virtual void onDestroy() {}
  /// After fields of this component were written from outside its own code while it may be
  /// running: through reflection (content, a scenario's `set`, the inspector, which call it), or by
  /// code that writes them directly and then calls it. A component that keeps a copy of its fields
  /// elsewhere (a collider's shape in the physics world) takes them again; it may not change the
  /// tree.
  virtual void fieldsChanged() {}
  /// Debug drawing, in the debug pass (DebugDraw::collect): draws through Gizmos only; must not
  /// change the tree, time or any field.
  virtual void onDrawGizmos() {}
  /// The same, only while the object (or one above it) is the selected one.
  virtual void onDrawGizmosSelected() {}
  /// Step 7, the immediate-mode GUI pass, every frame while enabled and active, once started.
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
  friend class Scheduler;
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

/// The registered stand-in of a static class (static fields and operations only): no component of
/// it is ever made, but scenarios reach its statics and operations by the class's name, and a fresh
/// run starts its statics again. Registered as `ClassBuilder<StaticClass<Wallet>>("Wallet")`.
template <class Owner>
class StaticClass : public Component {
  virtual void noInstances() = 0;  // abstract: the registry has no factory for it
};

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
