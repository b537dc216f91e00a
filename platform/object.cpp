/*
 * Keeps the object tree and answers questions about it: parent links, scene roots, world values
 * worked out from local ones, and lookups of objects and components. Each change of parent goes
 * through attach, which unlinks the transform, links it again and hands the scene down the
 * subtree; setParent wraps it to restore the world pose. World position, rotation and euler angles
 * are worked out on demand and kept until forget drops them, while scale and matrices are computed
 * afresh at each call. setParent and setActive only work out whether an object should be active
 * and leave the switch to the engine.
 */
#include "platform/object.h"

#include "platform/component.h"
#include "platform/engine.h"

#include <algorithm>
#include <glm/gtc/matrix_inverse.hpp>

namespace mp {

// --- Transform ----------------------------------------------------------------------------------

void Transform::attach(Transform* parent, Scene* scene) {
  MP_EXPECTS(!Engine::exists() || !Engine::current().walkingTree(),
             "the object tree was changed while it is being walked (forEachObject)");
  TreeGeneration::bump();
  // The watches of this subtree leave with it and count for the new parents instead.
  for (Transform* p = parent_; p && watches_; p = p->parent_) p->watches_ -= watches_;
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else if (owner_.scene_) {
    Scene& from = *owner_.scene_;
    auto& roots = from.roots_;
    // A root leaving during unloading has its slot nulled, not erased, so the other roots keep
    // their indices and the cursor stays valid. With roots null, B, C and the cursor at 1,
    // removing B nulls slot 1 and moves the cursor to 2.
    if (from.unloading_) {
      // Roots go in order: the next one is almost always at the cursor.
      size_t at = from.unloadCursor_ < roots.size() && roots[from.unloadCursor_] == &owner_
                      ? from.unloadCursor_
                      : static_cast<size_t>(std::find(roots.begin(), roots.end(), &owner_) - roots.begin());
      if (at < roots.size()) roots[at] = nullptr;
      while (from.unloadCursor_ < roots.size() && !roots[from.unloadCursor_]) ++from.unloadCursor_;
    } else {
      roots.erase(std::remove(roots.begin(), roots.end(), &owner_), roots.end());
    }
  }
  parent_ = parent;
  // The new ancestors also take over the watcher, because report() calls through watcher_ on
  // whichever transform it runs.
  for (Transform* p = parent_; p && watches_; p = p->parent_) {
    p->watches_ += watches_;
    p->watcher_ = watcher_;
  }
  changed();  // a new parent moves the object in the world
  if (parent_) {
    parent_->children_.push_back(this);
    scene = parent_->owner_.scene_;  // a child lives in its parent's scene
  } else if (scene) {
    scene->roots_.push_back(&owner_);
  }
  // A subtree shares one scene, so the walk below is needed only when that scene changes.
  if (owner_.scene_ == scene) return;
  std::vector<GameObject*> todo{&owner_};
  while (!todo.empty()) {
    GameObject* o = todo.back();
    todo.pop_back();
    o->scene_ = scene;
    for (Transform* c : o->transform_.children_) todo.push_back(&c->owner_);
  }
}

// watches_ counts the watches on a transform and on everything below it, so one watch adds 1 to
// the transform and to each ancestor up to the root. unwatch must later take the same steps.
void Transform::watch(TransformWatcher& w) {
  for (Transform* t = this; t; t = t->parent_) {
    ++t->watches_;
    t->watcher_ = &w;
  }
}

void Transform::unwatch() {
  for (Transform* t = this; t; t = t->parent_) {
    MP_EXPECTS(t->watches_ > 0, "a transform was unwatched more often than it was watched");
    --t->watches_;
  }
}

// Drops the kept world values here and below. The descent stops at a child whose holds_ is false,
// so a transform with a kept value needs holds_ set on every transform between it and the one that
// changed.
void Transform::forget() {
  holds_ = false;
  havePosition_ = haveRotation_ = haveEuler_ = false;
  for (Transform* c : children_)
    if (c->holds_) c->forget();
}

void Transform::report() {
  reported_ = true;
  watcher_->transformChanged(*this);
}

void Transform::setParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  // The walk starts at the new parent itself, so it refuses both the transform's own self and any
  // of its descendants.
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) return;  // no cycles
  // The world pose has to be read before attach, since afterwards it would be worked out from the
  // new parent.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  attach(parent, owner_.scene_);
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    // Scale is divided out per axis: a world scale of 6 under a parent scale of 2 gives a local 3.
    // Where the parent's scale is 0 the world value is used as it is, which avoids dividing by
    // zero.
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
    setLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z));
  }
  // The object's active-in-hierarchy state follows its new parent.
  bool parentActive = !parent_ || parent_->owner_.activeInHierarchy_;
  bool should = owner_.activeSelf_ && parentActive && !owner_.isTemplate_;
  if (should != owner_.activeInHierarchy_ && Engine::exists()) Engine::current().objectActivated(owner_, should);
}

// Walks the path one part at a time, counting inactive children too. Empty parts are skipped, so
// "/a//b" finds the same as "a/b" and an empty path gives this transform; ".." above a root gives
// null.
Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    if (part == "..") {
      cur = cur->parent_;
      if (!cur) return nullptr;
      continue;
    }
    const Transform* next = nullptr;
    // The first child of that name is taken for good: if the rest of the path fails under it, a
    // later sibling of the same name is not tried.
    for (Transform* c : cur->children_)
      if (c->owner_.name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

size_t Transform::siblingIndex() const {
  if (parent_) {
    auto& s = parent_->children_;
    return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
  }
  if (owner_.scene_) {
    auto& r = owner_.scene_->roots();
    auto at = std::find(r.begin(), r.end(), &owner_);
    // Roots already gone from a scene being unloaded are nulls that do not count.
    return static_cast<size_t>(std::count_if(r.begin(), at, [](const GameObject* g) { return g != nullptr; }));
  }
  return 0;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Mat4 Transform::localToWorld() const {
  Mat4 m = math::trs(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorld() * m : m;
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  // Only a transform with a parent keeps its position; a root's local position already is its
  // world position.
  if (havePosition_) return worldPosition_;
  worldPosition_ = parent_->transformPoint(localPosition_);
  havePosition_ = true;
  kept();
  return worldPosition_;
}

void Transform::setPosition(const Vec3& p) { setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p); }

Quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  if (haveRotation_) return worldRotation_;
  // Normalizing keeps rounding errors from building up as rotations are multiplied down a deep
  // tree.
  worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
  haveRotation_ = true;
  kept();
  return worldRotation_;
}

Vec3 Transform::eulerAngles() const {
  if (haveEuler_) return worldEuler_;
  worldEuler_ = math::eulerAngles(rotation());
  haveEuler_ = true;
  kept();
  return worldEuler_;
}

void Transform::setRotation(const Quat& q) {
  setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

// Multiplies the scales axis by axis and ignores rotations, so it is only approximate where a
// rotated child sits under an unevenly scaled parent.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vec3 Transform::transformPoint(const Vec3& p) const {
  Vec3 local = localRotation_ * (localScale_ * p) + localPosition_;
  return parent_ ? parent_->transformPoint(local) : local;
}

// Undoes transformPoint in reverse order: the parents first, then position, rotation and scale.
// Unrotated, with scale 2 and position 1, local 3 maps to 7, and (7 - 1) / 2 gives 3 again. An
// axis of scale 0 is left undivided.
Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
  Vec3 inParent = parent_ ? parent_->inverseTransformPoint(p) : p;
  Vec3 d = glm::inverse(localRotation_) * (inParent - localPosition_);
  return Vec3(localScale_.x != 0 ? d.x / localScale_.x : d.x, localScale_.y != 0 ? d.y / localScale_.y : d.y,
              localScale_.z != 0 ? d.z / localScale_.z : d.z);
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
  Vec3 d = target - position();
  // A target at the object's own position gives no direction, so the rotation stays as it was.
  if (math::length(d) < 1e-9f) return;
  setRotation(math::lookRotation(d, worldUp));
}

void Transform::translate(const Vec3& d, bool worldSpace) {
  // A local step is turned by the world rotation but not scaled, so its length is in world units
  // either way.
  setPosition(position() + (worldSpace ? d : rotation() * d));
}

void Transform::rotate(const Vec3& e, bool worldSpace) {
  Quat q = math::euler(e);
  if (worldSpace) {
    // Multiplying on the left turns about the world's axes; on the right, as below, about the
    // object's own.
    setRotation(q * rotation());
  } else {
    setLocalRotation(localRotation_ * q);
  }
}

// --- GameObject ---------------------------------------------------------------------------------

GameObject::GameObject(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  bool parentActive = !transform_.parent_ || transform_.parent_->owner_.activeInHierarchy_;
  // Under an inactive parent only activeSelf_ changes; the object comes on later with its parent.
  // A template never becomes active.
  bool should = on && parentActive && !isTemplate_;
  if (should != activeInHierarchy_ && Engine::exists()) Engine::current().objectActivated(*this, should);
}

Component* GameObject::addComponent(const TypeInfo& type) {
  if (!type.factory) return nullptr;
  std::unique_ptr<Component> c = type.factory();
  // The owner and type are set before the engine hears of the component, which can then already
  // use both.
  c->object_ = this;
  c->type_ = &type;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  TreeGeneration::bump();
  if (Engine::exists()) Engine::current().componentAdded(*raw);
  return raw;
}

Component* GameObject::getComponent(const TypeInfo& type) const {
  // Gives the first match in the order of adding, derived types included, and passes over
  // components already queued for destruction.
  for (auto& c : components_)
    if (!c->destroyQueued_ && c->type().isA(&type)) return c.get();
  return nullptr;
}

Component* GameObject::getComponentInChildren(const TypeInfo& type, bool includeInactive) const {
  // An inactive object ends the search of its whole branch, as nothing below it can be active.
  // Otherwise the object itself comes first, then each child's subtree in turn.
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (Component* c = getComponent(type)) return c;
  for (Transform* ch : transform_.children_)
    if (Component* c = ch->owner_.getComponentInChildren(type, includeInactive)) return c;
  return nullptr;
}

Component* GameObject::getComponentInParent(const TypeInfo& type, bool includeInactive) const {
  for (const GameObject* o = this; o; o = o->transform_.parent_ ? &o->transform_.parent_->owner_ : nullptr) {
    // Unlike the search downwards, an inactive object is only skipped, since an ancestor of it may
    // still be active.
    if (!includeInactive && !o->activeInHierarchy_) continue;
    if (Component* c = o->getComponent(type)) return c;
  }
  return nullptr;
}

std::string GameObject::path() const {
  std::string p = name_;
  for (Transform* t = transform_.parent_; t; t = t->parent_) p = t->owner_.name_ + "/" + p;
  return p;
}

std::string GameObject::toString() const { return name_ + " (GameObject)"; }

}  // namespace mp
