/*
 * Runs the game world: it owns the objects, the scenes and the services, and drives them through
 * one fixed order of steps per frame. Waking an object calls its components, queues their start
 * and enters them in per-step lists; runStarts() and the loops in frame() then work from those.
 * Destructions and scene loads are only noted while game code runs and are carried out near the
 * end of the frame, so pointers held during a step are not pulled away. Lists are emptied slot by
 * slot and closed up last. Handles are looked up again wherever an object may have died in the
 * meantime.
 */
#include "platform/engine.h"

#include "platform/ad_simulation.h"
#include "platform/analytics.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/main_thread.h"
#include "platform/progress_store.h"
#include "platform/random.h"

#include <algorithm>
#include <unordered_set>
#include <cassert>

namespace mp {
namespace {
// The one running engine, set by the constructor and cleared by the destructor.
Engine* gCurrent = nullptr;
// Counts from 1, so 0 is never handed out. An engine takes one number when it is built and another
// when it is torn down.
uint64_t nextSerial() {
  static uint64_t n = 0;
  return ++n;
}
constexpr double kTimeSlack = Scheduler::kTimeSlack;

/// Offers the object and everything below it to `f`, depth first in hierarchy order, until `f`
/// says it is done; whether it said so.
template <class F>
bool walkUntil(GameObject& g, const F& f) {
  // The object itself is asked before its children, and a true answer stops the walk at every
  // level above as well.
  if (f(g)) return true;
  for (Transform* t : g.transform().children())
    if (walkUntil(t->gameObject(), f)) return true;
  return false;
}
}  // namespace

Engine::Engine(EngineSettings settings, ProgressStore* store)
    : settings_(std::move(settings)), serial_(nextSerial()), store_(store), content_(std::make_unique<ContentLibrary>(settings_.contentDir)) {
  assert(!gCurrent && "one engine at a time");
  registerPlatformTypes();
  // Set before the resets and scenes below, so that code they reach can already find the engine
  // through current().
  gCurrent = this;
  TreeGeneration::bump();
  Types::resetStatics();
  Random::seed(settings_.seed);
  Input::reset();
  Quality::reset();
  AnalyticsClient::reset();
  if (!settings_.keepAdOptions) AdSimulation::reset();
  MainThread::adopt();
  MainThread::clearFaults();
  // Objects moved here outlive scene loads, because unloadScenes() goes through scenes_ only.
  survivors_ = std::make_unique<Scene>();
  survivors_->name_ = "DontDestroyOnLoad";
  survivors_->survivors_ = true;
  // Objects created in this scene are marked as templates by newObject(), and wakeTree() leaves
  // those asleep.
  templateScene_ = std::make_unique<Scene>();
  templateScene_->name_ = "Templates";
  templateScene_->templates_ = true;
  // The lambda holds this engine's address, so the destructor has to replace the clock.
  Log::setClock([this] { return LogClock{frameCount_, time_, unscaledTime_}; });
  installStore(store_);
}

Engine::~Engine() {
  // Tear down without running game callbacks into a half-destroyed world: every object goes, then
  // the services that components registered with.
  scheduler_.clear();
  for (auto& l : lists_) l.clear();
  // The roots are gathered into a list of their own first, since each destruction takes its object
  // out of its scene's list.
  std::vector<GameObject*> roots;
  for (auto& s : scenes_)
    for (GameObject* r : s->roots_) roots.push_back(r);
  for (GameObject* r : survivors_->roots_) roots.push_back(r);
  for (GameObject* r : templateScene_->roots_) roots.push_back(r);
  for (auto& s : scenes_) s->unloading_ = true;
  survivors_->unloading_ = true;
  templateScene_->unloading_ = true;
  // From here destroyNow() skips the game's callbacks and the repair of moved objects.
  tearingDown_ = true;
  for (GameObject* r : roots) destroyNow(r);
  objects_.clear();
  serial_ = nextSerial();  // forget the services' cached addresses before they go
  serviceOrder_.clear();
  services_.clear();
  Log::setClock({});
  installStore(nullptr);
  gCurrent = nullptr;
  TreeGeneration::bump();
}

// Needs a running engine; code that may run without one asks exists() first.
Engine& Engine::current() {
  assert(gCurrent && "no engine is running");
  return *gCurrent;
}

bool Engine::exists() { return gCurrent != nullptr; }

// --- frame ---------------------------------------------------------------------------------------

void Engine::frame() { frame(settings_.frameTime); }

void Engine::frame(double unscaledDt) {
  inFrame_ = true;
  ++frameCount_;
  // 1. time
  unscaledDeltaTime_ = unscaledDt;
  unscaledTime_ += unscaledDt;
  deltaTime_ = unscaledDt * timeScale_;
  time_ += deltaTime_;
  // Indexed, not iterated, so a service added during a call neither breaks the loop nor misses its
  // turn.
  for (size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->frameBegin();

  // 2. physics steps
  if (timeScale_ > 0) {
    // A huge step (a stall, an absurd frame time or time scale) becomes slow motion for the physics
    // rather than a frame that never ends: the game's clocks still advance by the whole step.
    fixedAccumulator_ += deltaTime_ <= kMaxPhysicsPerFrame ? deltaTime_ : kMaxPhysicsPerFrame;
    // Whole steps are taken out and the remainder is carried to the next frame. With a step of
    // 0.02 and 0.05 gathered, two steps run and 0.01 stays. The slack lets a step run that
    // rounding left a hair short.
    while (fixedAccumulator_ >= kFixedStep - kTimeSlack) {
      fixedAccumulator_ -= kFixedStep;
      auto& fixed = lists_[kFixed];
      for (size_t i = 0; i < fixed.size(); ++i) {
        Component* c = fixed[i];
        // Fixed steps come before the starts, so a component first woken in this frame gets its
        // first fixed step in a later one.
        if (c && c->started_) c->fixedUpdate();
      }
      for (Service* s : serviceOrder_) s->physicsStep(kFixedStep);
    }
  }
  // 3. start steps
  runStarts();
  // 4. frame steps
  auto& upd = lists_[kUpdate];
  // Callbacks may add to or remove from this list while it is walked. Additions go to the end, so
  // the size is read anew each round; removals leave a null, which is skipped. A component woken
  // during this step is reached but not yet started, so it waits for the next frame.
  for (size_t i = 0; i < upd.size(); ++i) {
    Component* c = upd[i];
    if (c && c->started_) c->update();
  }
  for (Service* s : serviceOrder_) s->frameStep(deltaTime_, unscaledDeltaTime_);
  // 5. ad network notifications, delayed calls and routines
  for (size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->deliveryStep();
  // Delayed calls run before routines, and both after the frame steps of components and services.
  scheduler_.runDelayedCalls(clock());
  scheduler_.runRoutines(false, clock());
  // 6. late frame steps
  auto& late = lists_[kLate];
  for (size_t i = 0; i < late.size(); ++i) {
    Component* c = late[i];
    if (c && c->started_) c->lateUpdate();
  }
  // 7. draw and GUI pass
  auto& gui = lists_[kGui];
  for (size_t i = 0; i < gui.size(); ++i) {
    Component* c = gui[i];
    if (c && c->started_) c->onGui();
  }
  if (drawHook_) drawHook_();
  // 8. end-of-frame waits
  scheduler_.runRoutines(true, clock());
  // 9. destructions, then a pending scene load
  flushDestroys();
  if (pendingLoad_) {
    // Copied out before the reset, because performLoad() takes the name by reference.
    std::string name = *pendingLoad_;
    pendingLoad_.reset();
    auto errors = performLoad(name);
    for (auto& e : errors) Log::error(e);
    frameLoadErrors_.insert(frameLoadErrors_.end(), errors.begin(), errors.end());
  }
  // Only now are the list loops and the destructions over, so slots can move without a loop
  // missing or repeating a component.
  compactLists();
  scheduler_.pruneRoutines();
  Input::endFrame();
  inFrame_ = false;
}

void Engine::runStarts() {
  // What a start switches on (a level root, a vehicle, a camera rig) starts in this same step, so
  // the first frame step that sees it finds it started: repeat until no start is due. Each
  // component starts once, so the rounds end.
  std::vector<Handle> due;
  while (!startQueue_.empty()) {
    due.clear();
    // Starts queued by the callbacks below land in the emptied startQueue_ and not in the list
    // being walked; the outer loop takes them up in the next round.
    due.swap(startQueue_);
    for (Handle h : due) {
      auto* c = static_cast<Component*>(HandleTable::lookup(h));
      if (!c) continue;
      // Cleared before the tests, so that a component passed over here can be queued again.
      c->startQueued_ = false;
      if (c->started_ || c->destroyQueued_) continue;
      if (!c->isActiveAndEnabled()) continue;  // queued again when it comes back
      // Set before the call, so that nothing start() does can queue this component a second time.
      c->started_ = true;
      c->start();
    }
  }
}

// Does nothing for a component that has started or is already waiting. The queue holds handles, so
// one destroyed before its turn is simply not found.
void Engine::queueStart(Component& c) {
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  startQueue_.push_back(c.handle());
}

// --- lists -----------------------------------------------------------------------------------------

void Engine::addToList(Component& c, List l) {
  // A slot of 0 or more is the component's index in that list; a negative one means it is not in
  // it.
  if (c.listSlot_[l] >= 0) return;
  c.listSlot_[l] = static_cast<int32_t>(lists_[l].size());
  lists_[l].push_back(&c);
}

void Engine::removeFromList(Component& c, List l) {
  if (c.listSlot_[l] < 0) return;
  // Leaves a hole instead of erasing, since frame() may be in the middle of this list.
  // compactLists() closes it later.
  lists_[l][static_cast<size_t>(c.listSlot_[l])] = nullptr;
  c.listSlot_[l] = -1;
  listsDirty_ = true;
}

void Engine::compactLists() {
  if (!listsDirty_) return;
  listsDirty_ = false;
  for (int l = 0; l < kListCount; ++l) {
    auto& v = lists_[l];
    // Moves the live entries down over the holes in their old order and tells each its new slot. A
    // list of A, null, B becomes A, B with B's slot going from 2 to 1.
    size_t w = 0;
    for (size_t r = 0; r < v.size(); ++r) {
      if (!v[r]) continue;
      v[r]->listSlot_[l] = static_cast<int32_t>(w);
      v[w++] = v[r];
    }
    v.resize(w);
  }
}

// Brings all lists in line with the component's present state. It may be called at any time and
// changes nothing when that state is already reflected.
void Engine::setListMembership(Component& c) {
  bool on = c.awoken_ && !c.destroyQueued_ && c.isActiveAndEnabled();
  // Only the callbacks its type declares earn a place, so components without a step cost nothing
  // in the frame loops.
  uint32_t cb = c.type().callbacks;
  const std::pair<List, uint32_t> kinds[] = {
      {kUpdate, kHasUpdate}, {kLate, kHasLateUpdate}, {kFixed, kHasFixedUpdate}, {kGui, kHasOnGui}};
  for (auto [l, bit] : kinds) {
    if (on && (cb & bit)) addToList(c, l);
    else removeFromList(c, l);
  }
}

// --- activation ------------------------------------------------------------------------------------

void Engine::componentAdded(Component& c) {
  // On an inactive object awake() waits until wakeTree() reaches the component.
  if (!c.object_->activeInHierarchy_) return;
  c.awoken_ = true;
  c.awake();
  // Tested again because awake() may have disabled the component, switched its object off or
  // destroyed it.
  if (c.enabled_ && c.object_->activeInHierarchy_ && !c.destroyQueued_) {
    c.onEnable();
    queueStart(c);
  }
  setListMembership(c);
}

void Engine::componentEnabledChanged(Component& c) {
  // Before its first wake a change of the flag calls nothing; wakeTree() reads the flag when the
  // time comes.
  if (!c.awoken_ || !c.object_->activeInHierarchy_ || c.destroyQueued_) return;
  if (c.enabled_) {
    c.onEnable();
    queueStart(c);
  } else {
    c.onDisable();
  }
  setListMembership(c);
}

void Engine::objectActivated(GameObject& o, bool on) {
  if (on) {
    wakeTree(o);
  } else {
    deactivateTree(o);
  }
}

// Switches the object on together with the descendants whose own flag is on. It stops at an object
// that is switched off itself, stands below an inactive parent, is a template or is awake already.
void Engine::wakeTree(GameObject& o) {
  bool parentActive = !o.transform_.parent_ || o.transform_.parent_->owner_.activeInHierarchy_;
  if (!o.activeSelf_ || !parentActive || o.isTemplate_ || o.activeInHierarchy_) return;
  // Set before the callbacks, so that they see an active object and a component they add is woken
  // at once by componentAdded().
  o.activeInHierarchy_ = true;
  TreeGeneration::bump();
  // Components first (wake, then enable, per component), then the children, as the tree is laid out.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    if (!o.activeInHierarchy_) return;  // a callback switched the object off again
    if (c->destroyQueued_) continue;
    // awake() runs once in a component's life; a later reactivation brings only onEnable().
    if (!c->awoken_) {
      c->awoken_ = true;
      c->awake();
    }
    if (c->enabled_ && o.activeInHierarchy_ && !c->destroyQueued_) {
      c->onEnable();
      queueStart(*c);
    }
    setListMembership(*c);
  }
  // A copy, because callbacks may add or move children during the walk.
  std::vector<Transform*> kids = o.transform_.children_;
  for (Transform* t : kids) {
    if (!o.activeInHierarchy_) return;
    wakeTree(t->owner_);
  }
}

// Leaves each object's own flag alone, so a later wakeTree() brings back just those that were on
// before.
void Engine::deactivateTree(GameObject& o) {
  if (!o.activeInHierarchy_) return;
  o.activeInHierarchy_ = false;
  TreeGeneration::bump();
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    // Only a component that was woken and enabled is told, which pairs this call with an earlier
    // onEnable().
    if (c->awoken_ && c->enabled_ && !c->destroyQueued_) c->onDisable();
    setListMembership(*c);
    stopRoutine(*c, {}, true);  // routines end when their object is switched off
  }
  std::vector<Transform*> kids = o.transform_.children_;
  for (Transform* t : kids) deactivateTree(t->owner_);
}

// --- delayed calls and routines (the scheduler's) ------------------------------------------------

void Engine::invoke(Component& c, std::string_view op, double delay, double rate) {
  // Looked up when the call is scheduled, so a wrong name is reported at once and not when the
  // delay has passed.
  const OperationInfo* info = c.type().operation(op, 0);
  if (!info) {
    Log::warning("Trying to invoke '" + std::string(op) + "' on " + c.toString() + ": no such operation");
    return;
  }
  scheduler_.invoke(c, *info, op, delay, rate, clock());
}

void Engine::cancelInvoke(const Component& c, std::string_view op, bool all) { scheduler_.cancelInvoke(c, op, all); }

bool Engine::isInvoking(const Component& c, std::string_view op) const { return scheduler_.isInvoking(c, op); }

// An empty routine is ignored silently. One on an inactive object is refused with a warning, since
// deactivateTree() would already have ended it there.
void Engine::startRoutine(Component& c, std::string_view name, Routine r) {
  if (!r.valid()) return;
  if (!c.object_->activeInHierarchy_) {
    Log::warning("Routine '" + std::string(name) + "' couldn't be started because " + c.object_->toString() +
                 " is inactive");
    return;
  }
  scheduler_.startRoutine(c, name, std::move(r), clock());
}

void Engine::stopRoutine(const Component& c, std::string_view name, bool all) { scheduler_.stopRoutine(c, name, all); }

// --- objects ---------------------------------------------------------------------------------------

Scene* Engine::sceneForNew() const {
  if (active_) return active_;
  return survivors_.get();
}

GameObject* Engine::newObject(std::string name, Transform* parent, Scene* scene) {
  auto o = std::make_unique<GameObject>(std::move(name), nullptr);
  GameObject* raw = o.get();
  // The index in objects_, which destroyNow() uses to remove the object without a search.
  raw->engineSlot_ = objects_.size();
  objects_.push_back(std::move(o));
  raw->transform_.attach(parent, scene);
  // Taken from the scene the object ended up in, so it can only be read after the attach.
  raw->isTemplate_ = raw->scene_ && raw->scene_->templates_;
  return raw;
}

// For objects still being built: only the flag is set, with no callbacks, and the later wakeTree()
// acts on it.
void Engine::setUnwokenActive(GameObject& o, bool on) {
  MP_EXPECTS(!o.activeInHierarchy_, "the active flag of a woken object is set through setActive()");
  o.activeSelf_ = on;
}

GameObject* Engine::createObject(std::string name, Scene* scene) {
  GameObject* o = newObject(std::move(name), nullptr, scene ? scene : sceneForNew());
  wakeTree(*o);
  return o;
}

// Copies the shape only: objects, poses and bare components. map leads from each source handle's
// index to its copy, and pairs lists the components whose fields copyInto() fills in afterwards.
GameObject* Engine::copyTree(const GameObject& src, Transform* parent, Scene* scene,
                             std::unordered_map<uint32_t, Handle>& map,
                             std::vector<std::pair<Component*, const Component*>>& pairs) {
  GameObject* o = newObject(src.name_, parent, scene);
  o->tag_ = src.tag_;
  o->layer_ = src.layer_;
  o->activeSelf_ = src.activeSelf_;
  o->transform_.localPosition_ = src.transform_.localPosition_;
  o->transform_.localRotation_ = src.transform_.localRotation_;
  o->transform_.localScale_ = src.transform_.localScale_;
  o->transform_.changed();
  map[src.handle().index] = o->handle();
  o->components_.reserve(src.components_.size());
  o->transform_.children_.reserve(src.transform_.children_.size());
  for (auto& sc : src.components_) {
    // Components left out here get no entry in map, so references to them go on pointing at the
    // original.
    if (sc->destroyQueued_ || !sc->type_->factory) continue;
    std::unique_ptr<Component> c = sc->type_->factory();
    c->object_ = o;
    c->type_ = sc->type_;
    c->enabled_ = sc->enabled_;
    map[sc->handle().index] = c->handle();
    pairs.emplace_back(c.get(), sc.get());
    o->components_.push_back(std::move(c));
  }
  for (Transform* t : src.transform_.children_) copyTree(t->owner_, &o->transform_, scene, map, pairs);
  return o;
}

// Works in two passes because a field may refer to an object further on in the tree: only when the
// whole copy stands is map complete. The copy is returned asleep, so the caller can still place
// it.
GameObject* Engine::copyInto(const GameObject& original, Transform* parent, Scene* scene) {
  std::unordered_map<uint32_t, Handle> map;
  std::vector<std::pair<Component*, const Component*>> pairs;
  GameObject* root = copyTree(original, parent, scene, map, pairs);
  TreeGeneration::bump();
  RefRemap remap = [&map](Handle h) {
    auto it = map.find(h.index);
    // A reference inside the copied tree is turned to its copy and one to the outside is kept. The
    // lookup rejects a dead handle whose index has since passed to one of the copied objects.
    return it != map.end() && HandleTable::lookup(h) ? it->second : h;
  };
  for (auto& [dst, src] : pairs) {
    for (const FieldInfo* f : src->type_->allFields()) {
      if (!f->copied) continue;
      // Fields with an address are copied in place by their descriptor; the others go through
      // getter and setter, where a single reference has to be remapped by hand.
      if (f->address) {
        f->desc->copy(f->address(dst), f->address(const_cast<Component*>(src)), remap);
      } else if (f->getter && f->setter) {
        Value v = f->getter(src);
        if (v.kind() == Value::Kind::Ref) v = Value::ref(remap(v.asRef()));
        f->setter(dst, v);
      }
    }
  }
  return root;
}

GameObject* Engine::instantiate(const GameObject& original, Transform* parent) {
  GameObject* o = copyInto(original, parent, parent ? parent->owner_.scene_ : sceneForNew());
  if (!parent) {
    // A copy without a parent takes the original's world position and rotation, so it appears in
    // the same spot even when the original hangs below another object. With a parent, the copied
    // local pose is kept.
    o->transform_.localPosition_ = original.transform_.position();
    o->transform_.localRotation_ = original.transform_.rotation();
    o->transform_.changed();
  }
  wakeTree(*o);
  return o;
}

GameObject* Engine::instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                                Transform* parent) {
  GameObject* o = copyInto(original, parent, parent ? parent->owner_.scene_ : sceneForNew());
  // These are world coordinates, set after attaching and before waking, so awake() already sees
  // the final place.
  o->transform_.setPosition(position);
  o->transform_.setRotation(rotation);
  wakeTree(*o);
  return o;
}

void Engine::destroy(GameObject* object, double delay) {
  if (!object || object->destroyQueued_) return;
  if (delay > 0) {
    // The object is not marked, so an earlier destroy() can still take it. The due time is in
    // scaled game time: a delay of 2 at time 10 falls due at 12, and stands still while the time
    // scale is 0.
    timedDestroys_.push_back({object->handle(), time_ + delay});
    return;
  }
  // Marked at once, so that a second request is ignored, but freed only by flushDestroys().
  object->destroyQueued_ = true;
  destroyQueue_.push_back(object->handle());
}

void Engine::destroy(Component* component) {
  if (!component || component->destroyQueued_) return;
  // Not marked here, so the same component can be queued twice; the second handle then finds
  // nothing.
  componentDestroyQueue_.push_back(component->handle());
}

void Engine::flushDestroys() {
  for (auto& t : timedDestroys_) {
    if (time_ + kTimeSlack >= t.due) {
      if (auto* o = static_cast<GameObject*>(HandleTable::lookup(t.object))) destroy(o);
      // Emptied so that the clean-up below removes the entry, together with those whose object
      // died in some other way.
      t.object = {};
    }
  }
  std::erase_if(timedDestroys_, [](const TimedDestroy& t) { return !HandleTable::lookup(t.object); });
  // Destruction callbacks may queue more destruction: keep going until the queues are empty.
  while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
    std::vector<Handle> comps;
    // Swapped out before the walk, because callbacks push onto the member queue while this batch
    // is handled.
    comps.swap(componentDestroyQueue_);
    for (Handle h : comps)
      if (auto* c = static_cast<Component*>(HandleTable::lookup(h))) destroyComponentNow(c);
    std::vector<Handle> objs;
    objs.swap(destroyQueue_);
    for (Handle h : objs)
      if (auto* o = static_cast<GameObject*>(HandleTable::lookup(h))) destroyNow(o);
  }
}

void Engine::destroyComponentNow(Component* c) {
  GameObject& o = *c->object_;
  if (c->awoken_ && c->enabled_ && o.activeInHierarchy_ && !tearingDown_) c->onDisable();
  // Set after onDisable() and before the list update, which then takes the component out of every
  // list.
  c->destroyQueued_ = true;
  TreeGeneration::bump();
  setListMembership(*c);
  if (c->awoken_ && !tearingDown_) c->onDestroy();
  // Done after onDestroy(), so that routines and delayed calls started by that callback end as
  // well.
  stopRoutine(*c, {}, true);
  cancelInvoke(*c, {}, true);
  auto& v = o.components_;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].get() == c) {
      // This frees the component: c must not be used afterwards.
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
      TreeGeneration::bump();
      break;
    }
  }
}

// Called between the callbacks and the freeing, to make the tree agree with the list of objects
// about to be freed. Otherwise a live object could keep a freed parent or child.
void Engine::settleMoves(GameObject& o, const std::vector<GameObject*>& doomed) {
  size_t at = 0;
  bool same = true;
  walkUntil(o, [&](GameObject& g) {
    // Walks the tree as it is now, in the order the list was made, and stops at the first
    // difference. The length test below catches objects that have left the end.
    same = at < doomed.size() && doomed[at++] == &g;
    return !same;
  });
  if (same && at == doomed.size()) return;  // nothing moved in or out: the usual case
  // A callback moved a doomed object under a live one, or a live one under a doomed one. What was
  // told it is destroyed goes wherever it stands now, and leaves its new parent first; what was
  // not told stays, lifted to the roots of its scene.
  std::unordered_set<const GameObject*> members(doomed.begin(), doomed.end());
  for (GameObject* g : doomed) {
    // A copy, since attach() changes the child list being read.
    std::vector<Transform*> children = g->transform_.children_;
    for (Transform* c : children)
      if (!members.count(&c->owner_)) c->attach(nullptr, c->owner_.scene_);
    Transform* parent = g->transform_.parent_;
    if (g != &o && (!parent || !members.count(&parent->owner_))) g->transform_.attach(nullptr, nullptr);
  }
}

// Destroys an object with everything below it, at once: list the subtree, run the callbacks,
// settle what they moved, detach, then free. Game code goes through destroy() instead, which
// leaves this to the end of the frame.
void Engine::destroyNow(GameObject* o) {
  // In the room of the last destruction's list (a destruction inside this one makes its own).
  std::vector<GameObject*> subtree = std::move(subtreeRoom_);
  subtree.clear();
  walkUntil(*o, [&](GameObject& g) {
    subtree.push_back(&g);
    return false;
  });
  // Callbacks first, for the whole subtree, while every object still exists.
  if (!tearingDown_) {
    if (o->activeInHierarchy_) deactivateTree(*o);
    TreeGeneration::bump();  // the doomed components are out of searches from here on
    for (GameObject* g : subtree) {
      g->destroyQueued_ = true;
      for (size_t i = 0; i < g->components_.size(); ++i) {
        Component* c = g->components_[i].get();
        c->destroyQueued_ = true;
        setListMembership(*c);
        if (c->awoken_) c->onDestroy();
      }
    }
  } else {
    for (GameObject* g : subtree)
      for (auto& c : g->components_) setListMembership(*c);
  }
  // A callback may have destroyed part of the subtree already (it was only queued) or moved it.
  if (!HandleTable::lookup(o->handle())) {
    subtreeRoom_ = std::move(subtree);
    return;
  }
  if (!tearingDown_) settleMoves(*o, subtree);
  // Takes the top object out of its parent and scene, so neither keeps a pointer to freed memory.
  o->transform_.attach(nullptr, nullptr);
  // Free bottom-up.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    GameObject* g = *it;
    const size_t idx = g->engineSlot_;
    if (idx >= objects_.size() || objects_[idx].get() != g) continue;
    // Fills the gap with the last object so that removal needs no shifting: freeing slot 1 of five
    // moves the object from slot 4 to slot 1 and updates its index.
    if (idx != objects_.size() - 1) {
      std::swap(objects_[idx], objects_.back());
      objects_[idx]->engineSlot_ = idx;
    }
    // The components go while their object still exists.
    g->components_.clear();
    objects_.pop_back();
  }
  TreeGeneration::bump();
  subtreeRoom_ = std::move(subtree);
}

void Engine::keepAcrossLoads(GameObject* object) {
  if (!object) return;
  // The whole tree moves, not just the object given, because a scene holds roots only.
  GameObject* root = &object->transform_.root()->owner_;
  if (root->scene_ == survivors_.get() || !root->scene_ || root->scene_->templates_) return;
  root->transform_.attach(nullptr, survivors_.get());
}

GameObject* Engine::loadTemplate(const std::string& name) {
  std::vector<std::string> errors;
  GameObject* t = content_->loadTemplate(*this, name, errors);
  for (auto& e : errors) Log::error(e);
  return t;
}

// --- searches --------------------------------------------------------------------------------------

std::vector<GameObject*> Engine::allRoots() const {
  std::vector<GameObject*> out;
  for (auto& s : scenes_)
    for (GameObject* r : s->roots_)
      if (r) out.push_back(r);  // a root already gone from a scene being unloaded
  out.insert(out.end(), survivors_->roots_.begin(), survivors_->roots_.end());
  return out;
}

void Engine::forEachObject(const std::function<void(GameObject&)>& fn) const {
  // Counts the walks in progress; the destructor takes the count back down even when fn throws.
  struct Walking {
    int& n;
    explicit Walking(int& c) : n(c) { ++n; }
    ~Walking() { --n; }
  } walking(treeWalks_);
  std::function<void(GameObject&)> walk = [&](GameObject& g) {
    fn(g);
    for (Transform* t : g.transform_.children_) walk(t->owner_);
  };
  for (GameObject* r : allRoots()) walk(*r);
}

Component* Engine::findObjectOfType(const TypeInfo& type, bool includeInactive) const {
  Component* found = nullptr;
  for (GameObject* r : allRoots()) {
    if (walkUntil(*r, [&](GameObject& g) {
          if (!includeInactive && !g.activeInHierarchy()) return false;
          // Gives the first match in hierarchy order, or nullptr when the walk ends without one.
          found = g.getComponent(type);
          return found != nullptr;
        }))
      break;
  }
  return found;
}

std::vector<Component*> Engine::findObjectsOfType(const TypeInfo& type, bool includeInactive) const {
  std::vector<Component*> out;
  forEachObject([&](GameObject& g) {
    if (!includeInactive && !g.activeInHierarchy()) return;
    // Components already marked for destruction are left out, although they exist until the flush.
    for (auto& c : g.components())
      if (!c->destroyQueued_ && c->type().isA(&type)) out.push_back(c.get());
  });
  return out;
}

namespace {
/// The first active object, in hierarchy order, that `match` takes.
template <class F>
GameObject* firstActive(const std::vector<GameObject*>& roots, const F& match) {
  GameObject* found = nullptr;
  for (GameObject* r : roots)
    if (walkUntil(*r, [&](GameObject& g) {
          if (g.activeInHierarchy() && match(g)) found = &g;
          return found != nullptr;
        }))
      break;
  return found;
}
}  // namespace

GameObject* Engine::findWithTag(std::string_view tag) const {
  return firstActive(allRoots(), [&](const GameObject& g) { return g.tag() == tag; });
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  forEachObject([&](GameObject& g) {
    if (g.activeInHierarchy() && g.tag() == tag) out.push_back(&g);
  });
  return out;
}

GameObject* Engine::find(std::string_view name) const {
  return firstActive(allRoots(), [&](const GameObject& g) { return g.name() == name; });
}

// --- scenes ----------------------------------------------------------------------------------------

const std::vector<std::string>& Engine::buildOrder() const { return content_->buildOrder(); }

int Engine::buildIndexOf(const std::string& name) const {
  const auto& order = buildOrder();
  // A name listed twice gives its first position.
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == name) return static_cast<int>(i);
  return -1;
}

bool Engine::requestLoad(const std::string& name) {
  if (buildIndexOf(name) < 0) {
    Log::error("Scene '" + name + "' couldn't be loaded because it is not in the build list");
    return false;
  }
  // Only noted here; frame() carries it out after the destructions. A later request in the same
  // frame replaces this one.
  pendingLoad_ = name;
  return true;
}

bool Engine::requestLoad(int buildIndex) {
  const auto& order = buildOrder();
  if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= order.size()) {
    Log::error("Scene with build index " + std::to_string(buildIndex) +
               " couldn't be loaded because it is not in the build list");
    return false;
  }
  pendingLoad_ = order[static_cast<size_t>(buildIndex)];
  return true;
}

void Engine::unloadScenes() {
  for (auto& s : scenes_) {
    // A copy, because each destruction takes its root out of the scene's own list.
    std::vector<GameObject*> roots = s->roots_;
    s->unloading_ = true;
    s->unloadCursor_ = 0;
    for (GameObject* r : roots)
      if (HandleTable::lookup(r->handle())) destroyNow(r);
    // While unloading_ is set, roots that leave may remain as nulls, which allRoots() skips; they
    // are cleared away here.
    std::erase(s->roots_, nullptr);
    s->unloading_ = false;
  }
  scenes_.clear();
  active_ = nullptr;
  TreeGeneration::bump();
}

std::vector<std::string> Engine::loadNow(const std::string& name) {
  MP_EXPECTS(!inFrame_, "loadNow() was called inside a frame; game code asks with Scenes::load(), done at step 9");
  return performLoad(name);
}

std::vector<std::string> Engine::performLoad(const std::string& name) {
  int index = buildIndexOf(name);
  if (index < 0) return {"scene '" + name + "' is not in the build list"};
  // Dropped before any callback can run, so a load requested while scenes are unloaded or woken
  // stays pending for a later frame.
  pendingLoad_.reset();
  // Parse and check the new scene into a holding scene first, so that bad content leaves the
  // running game as it was.
  auto scene = std::make_unique<Scene>(name, index);
  std::vector<std::string> errors = content_->buildScene(*this, name, *scene);
  if (!errors.empty()) {
    // These objects were never woken, so they go without onDisable() or onDestroy().
    for (GameObject* r : std::vector<GameObject*>(scene->roots_)) destroyNow(r);
    return errors;
  }
  unloadScenes();
  Scene* raw = scene.get();
  scenes_.push_back(std::move(scene));
  // Made active before anything wakes, so that objects created in awake() join the new scene.
  active_ = raw;
  ++sceneLoads_;
  TreeGeneration::bump();
  // Walks a copy, since awake() may create, move or keep roots.
  for (GameObject* r : std::vector<GameObject*>(raw->roots_))
    if (HandleTable::lookup(r->handle())) wakeTree(*r);
  // Services hear of the scene when its active objects are awake but before their start(), which
  // runs in the next frame.
  for (Service* s : serviceOrder_) s->sceneLoaded(*raw);
  return {};
}

void Engine::installStore(ProgressStore* store) { Prefs::setCurrent(store); }

// Gives -1 when no scene is active, the same answer buildIndexOf() has for an unknown name.
int Scenes::activeBuildIndex() {
  const Scene* s = Engine::current().activeScene();
  return s ? s->buildIndex() : -1;
}

std::string Scenes::activeName() {
  const Scene* s = Engine::current().activeScene();
  return s ? s->name() : std::string();
}

}  // namespace mp
