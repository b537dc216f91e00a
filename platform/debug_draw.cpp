/*
 * Gathers debug shapes into a plain list by walking the object tree. While DebugDraw::collect
 * runs, gOut points at its list and gOwner names the object being drawn; the Gizmos calls build a
 * shape and hand it to push(), which stamps the owner and appends it. Both are file-wide
 * variables, so component callbacks need no pass argument and only one pass can collect at a time.
 * Component shapes and colliders come out in hierarchy order, navigation lines after them.
 */
#include "platform/debug_draw.h"

#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/nav_agent.h"
#include "platform/navigation.h"

namespace mp {

namespace {

/// The list of the pass running now; null outside a pass, so a stray call draws nothing.
std::vector<DebugShape>* gOut = nullptr;
// Stamped on each pushed shape; collect() sets it around component callbacks and clears it for the
// runtime's own layers.
Handle gOwner;

DebugShape shapeAt(DebugShape::Kind kind, const Vec3& at, const Color& color) {
  DebugShape s;
  s.kind = kind;
  s.from = at;
  s.color = color;
  return s;
}

void push(DebugShape s) {
  if (!gOut) return;
  s.owner = gOwner;
  gOut->push_back(s);
}

const Color kCollider{0.2f, 0.95f, 0.3f, 1};
const Color kTrigger{1.0f, 0.75f, 0.1f, 1};
const Color kNavMesh{0.25f, 0.7f, 1.0f, 1};
const Color kAgentPath{1.0f, 0.3f, 1.0f, 1};

void drawCollider(const Collider& c) {
  const Color& color = c.trigger ? kTrigger : kCollider;
  ShapeDesc s = c.shape();
  Vec3 at = c.worldCenter();
  switch (s.kind) {
    case ShapeDesc::Kind::Box: Gizmos::wireBox(at, s.halfExtents, c.worldRotation(), color); break;
    case ShapeDesc::Kind::Sphere: Gizmos::wireSphere(at, s.radius, color); break;
    case ShapeDesc::Kind::Capsule: {
      // Two end spheres and the four lines along its sides.
      Quat r = c.worldRotation();
      // The height includes both caps, so height 2 with radius 0.5 puts the sphere centres 0.5
      // from the middle; a height under twice the radius is clamped to 0 and draws as a sphere.
      float half = std::max(0.0f, s.height / 2 - s.radius);
      Vec3 up = r * (math::kUp * half), a = at + up, b = at - up;
      Gizmos::wireSphere(a, s.radius, color);
      Gizmos::wireSphere(b, s.radius, color);
      for (Vec3 side : {math::kRight, -math::kRight, math::kForward, -math::kForward}) {
        Vec3 o = r * (side * s.radius);
        Gizmos::line(a + o, b + o, color);
      }
      break;
    }
  }
}

}  // namespace

void Gizmos::sphere(const Vec3& center, float radius, const Color& color) {
  DebugShape s = shapeAt(DebugShape::Kind::Sphere, center, color);
  s.radius = radius;
  push(s);
}

void Gizmos::wireSphere(const Vec3& center, float radius, const Color& color) {
  DebugShape s = shapeAt(DebugShape::Kind::WireSphere, center, color);
  s.radius = radius;
  push(s);
}

void Gizmos::line(const Vec3& from, const Vec3& to, const Color& color) {
  DebugShape s = shapeAt(DebugShape::Kind::Line, from, color);
  s.to = to;
  push(s);
}

void Gizmos::wireBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation, const Color& color) {
  DebugShape s = shapeAt(DebugShape::Kind::WireBox, center, color);
  s.halfExtents = halfExtents;
  s.rotation = rotation;
  push(s);
}

std::vector<DebugShape> DebugDraw::collect(Engine& engine, const DebugLayers& layers, const GameObject* selected) {
  std::vector<DebugShape> out;
  // Kept and put back at the end, so a pass started inside another leaves the outer list in place.
  std::vector<DebugShape>* outer = gOut;
  gOut = &out;
  // Components first, in hierarchy order; whatever is below the selected object counts as selected.
  std::vector<const GameObject*> selectedChain;
  engine.forEachObject([&](GameObject& g) {
    if (!g.activeInHierarchy()) return;
    bool isSelected = false;
    for (const Transform* t = &g.transform(); t && !isSelected; t = t->parent())
      isSelected = selected && &t->gameObject() == selected;
    for (auto& c : g.components()) {
      if (!c->enabled()) continue;
      gOwner = g.handle();
      if (layers.components) {
        c->onDrawGizmos();
        if (isSelected) c->onDrawGizmosSelected();
      }
      gOwner = {};
      // Colliders of disabled components are already skipped above; the trigger flag picks which
      // of the two layers decides.
      if (auto* col = dynamic_cast<const Collider*>(c.get()); col && col->inWorld() &&
                                                              (col->trigger ? layers.triggers : layers.colliders))
        drawCollider(*col);
    }
  });
  if (layers.navMesh || layers.agentPaths) {
    if (auto* nav = engine.findService<Navigation>()) {
      std::vector<Vec3> points;
      if (layers.navMesh) {
        nav->outline(points);
        // The outline is read as separate pairs: four points give two edges. The agent corners
        // below are a chain, where four points give three segments.
        for (size_t i = 0; i + 1 < points.size(); i += 2) Gizmos::line(points[i], points[i + 1], kNavMesh);
      }
      if (layers.agentPaths)
        for (Component* c : engine.findObjectsOfType(*Types::of<NavAgent>())) {
          auto* agent = static_cast<NavAgent*>(c);
          if (!agent->isActiveAndEnabled() || !nav->agentCorners(*agent, points)) continue;
          for (size_t i = 0; i + 1 < points.size(); ++i) Gizmos::line(points[i], points[i + 1], kAgentPath);
        }
    }
  }
  gOut = outer;
  return out;
}

}  // namespace mp
