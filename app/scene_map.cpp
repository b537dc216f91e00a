#include "app/scene_map.h"

#include "mission/check_point.h"
#include "mission/gate_opening.h"
#include "mission/remove_parker_visiblilty.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "vehicle/collisiondetection.h"

#include <algorithm>
#include <cmath>

namespace mp {

namespace {

/// Heading of a rotation's forward, seen from above.
double yawOf(const Quat& q) {
  Vec3 f = q * Vec3(0, 0, 1);
  if (std::fabs(f.x) + std::fabs(f.z) < 1e-6) f = q * Vec3(0, 1, 0);  // lying flat: use its up
  return dirHeading({f.x, f.z});
}

bool isBelow(const GameObject& o, const GameObject* root) {
  if (!root) return false;
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (&t->gameObject() == root) return true;
  return false;
}

/// A gate still waiting for a vehicle: its trigger is there, so it will swing open on arrival.
bool closedGate(const GameObject& o) {
  for (const Transform* t = &o.transform(); t; t = t->parent()) {
    if (!t->gameObject().getComponent<GateOpening>()) continue;
    for (Collider* c : t->gameObject().getComponents<Collider>())
      if (c->trigger && c->inWorld()) return true;
  }
  return false;
}

const TypeInfo& colliderType() { return *Types::of<Collider>(); }

/// Every collider of the world, inactive ones too, in hierarchy order: gathered again only once the
/// object tree has changed (an object or component come, gone, moved in the hierarchy or switched),
/// not searched for in the whole tree at each look. Whether one is on is read where it is used.
class ColliderIndex : public Service {
 public:
  static const std::vector<Ref<Collider>>& get() {
    Engine& e = Engine::current();
    ColliderIndex& index = e.service<ColliderIndex>();
    if (index.generation_ != TreeGeneration::value()) {
      index.generation_ = TreeGeneration::value();
      index.colliders_.clear();
      for (Component* c : e.findObjectsOfType(colliderType(), true)) index.colliders_.emplace_back(static_cast<Collider*>(c));
    }
    return index.colliders_;
  }

 private:
  uint64_t generation_ = 0;
  std::vector<Ref<Collider>> colliders_;
};

}  // namespace

MapShape SceneMap::outline(const Collider& c) {
  MapShape m;
  m.name = c.gameObject().name();
  m.active = c.inWorld();
  ShapeDesc d = c.shape();
  Vec3 w = c.worldCenter();
  m.box.center = {w.x, w.z};
  m.box.yaw = yawOf(c.worldRotation());
  if (d.kind == ShapeDesc::Box) {
    m.box.half = {d.halfExtents.x, d.halfExtents.z};
  } else {
    m.round = true;
    m.radius = d.radius;
    m.box.half = {d.radius, d.radius};
  }
  return m;
}

double SceneMap::groundBelow(const Vec3& p) {
  RaycastHit hit;
  if (Physics::raycast(p + Vec3(0, 0.5f, 0), Vec3(0, -1, 0), 50, hit, kAllLayers, QueryTriggers::Ignore)) return hit.point.y;
  return 0;
}

SceneMap SceneMap::capture(const GameObject* self, double groundY, Parts parts) {
  SceneMap map;
  Engine& e = Engine::current();
  const bool all = parts == Parts::All;
  bool haveBounds = false;
  for (const Ref<Collider>& ref : ColliderIndex::get()) {
    Collider* c = ref.get();
    if (!c) continue;
    const GameObject& o = c->gameObject();
    if (c->getComponent<RemoveParkerVisiblilty>() && c->trigger) {
      if (all) map.spots.push_back(outline(*c));
      continue;
    }
    if (c->trigger && o.compareTag("ParkPoint")) {
      // A vehicle-mode spot, drawn while its level is on (its end position comes and goes).
      const Transform* level = o.transform().parent();
      if (all && (!level || level->gameObject().activeInHierarchy())) {
        map.spots.push_back(outline(*c));
        map.spots.back().active = c->inWorld();
      }
      continue;
    }
    if (c->trigger && c->getComponent<collisiondetection>()) {
      if (all && c->inWorld()) map.hazards.push_back(outline(*c));
      continue;
    }
    if (c->getComponent<CheckPoint>() && c->trigger) {
      if (all) map.checkpoints.push_back(outline(*c));
      continue;
    }
    if (!c->inWorld() || c->trigger || isBelow(o, self)) continue;
    Vec3 lo, hi;
    c->worldBounds(lo, hi);
    if (hi.y <= groundY + 0.3) {
      // Something to drive on: the ground sets the area a route may use.
      Vec2d glo{lo.x, lo.z}, ghi{hi.x, hi.z};
      if (!haveBounds) map.lo = glo, map.hi = ghi, haveBounds = true;
      else map.lo = glm::min(map.lo, glo), map.hi = glm::max(map.hi, ghi);
      continue;
    }
    if (lo.y > groundY + 2.5) continue;  // overhead: a vehicle passes under it
    if (closedGate(o)) continue;
    map.obstacles.push_back(outline(*c));
  }
  if (!all) return map;
  // Flat boxes drawn on the ground layer: the roads and yards a player sees.
  int groundLayer = Layers::nameToLayer("Ground");
  for (Component* comp : e.findObjectsOfType(*Types::of<Renderer>())) {
    auto* r = static_cast<Renderer*>(comp);
    if (r->shape != Renderer::Shape::Box || r->gameObject().layer() != groundLayer) continue;
    Vec3 scale = r->transform().lossyScale();
    Vec3 size = r->size * scale;
    if (size.y > 0.2f || size.x > 300 || size.z > 300) continue;  // not paint: the ground itself
    Vec3 c = r->transform().transformPoint(r->offset);
    map.surfaces.push_back({{{c.x, c.z}, {size.x / 2, size.z / 2}, yawOf(r->transform().rotation())}, r->color()});
  }
  return map;
}

void SceneMap::fill(RoutePlanner& planner, Vec2d a, Vec2d b) const {
  planner.setBounds(glm::max(a, lo), glm::min(b, hi));
  planner.clearObstacles();
  for (const MapShape& s : obstacles) {
    if (s.round) planner.addCircle(s.box.center, s.radius);
    else planner.addBox(s.box);
  }
}

bool boxesOverlap(const Box2& a, const Box2& b) {
  // Separating axes: the two axes of each box.
  Vec2d ca[4], cb[4];
  a.corners(ca);
  b.corners(cb);
  for (const Box2* box : {&a, &b}) {
    for (int axis = 0; axis < 2; ++axis) {
      Vec2d n = axis == 0 ? headingDir(box->yaw + 90) : headingDir(box->yaw);
      double amin = 1e30, amax = -1e30, bmin = 1e30, bmax = -1e30;
      for (int i = 0; i < 4; ++i) {
        double pa = glm::dot(ca[i], n), pb = glm::dot(cb[i], n);
        amin = std::min(amin, pa), amax = std::max(amax, pa);
        bmin = std::min(bmin, pb), bmax = std::max(bmax, pb);
      }
      if (amax < bmin || bmax < amin) return false;
    }
  }
  return true;
}

}  // namespace mp
