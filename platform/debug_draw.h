// Debug drawing: the shapes that components and the runtime draw for a designer (parking rays,
// look radii, colliders, trigger volumes, the navigation mesh, agents' paths). A pass collects
// them into a plain list of world-space shapes; the window draws that list over the scene, and a
// test reads it headless. Nothing here knows how the shapes reach the screen.
#pragma once

#include "platform/handle.h"
#include "platform/math.h"

#include <string>
#include <vector>

namespace mp {

class Engine;
class GameObject;

struct DebugShape {
  enum class Kind { Sphere, WireSphere, Line, WireBox };
  Kind kind = Kind::Line;
  Vec3 from{0};         ///< a sphere's or box's centre; a line's start
  Vec3 to{0};           ///< a line's end
  Vec3 halfExtents{0};  ///< a box's half size along its own axes
  Quat rotation{1, 0, 0, 0};
  float radius = 0;
  Color color{1, 1, 1, 1};
  /// The object whose component asked for the shape; empty for the runtime's own layers.
  Handle owner;
};

/// The runtime's own layers, each with its key in the inspector.
struct DebugLayers {
  bool components = true;  ///< what components draw (onDrawGizmos, and the selected object's)
  bool colliders = false;  ///< solid colliders, as wire boxes and spheres
  bool triggers = false;   ///< trigger volumes
  bool navMesh = false;    ///< the navigation mesh's polygon edges
  bool agentPaths = false; ///< each walking agent's corners to its destination
};

/// What a component's debug-draw callback calls. Only valid inside a pass (DebugDraw::collect):
/// outside one, the calls draw nothing.
class Gizmos {
 public:
  static void sphere(const Vec3& center, float radius, const Color& color);
  static void wireSphere(const Vec3& center, float radius, const Color& color);
  static void line(const Vec3& from, const Vec3& to, const Color& color);
  static void wireBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation, const Color& color);
};

class DebugDraw {
 public:
  /// One pass over the engine's loaded scenes and survivors: every enabled component on an active
  /// object draws (onDrawGizmos); the components of `selected` and of the objects below it draw
  /// their selected shapes too (onDrawGizmosSelected); then the runtime's layers that are on. The
  /// callbacks must not change the tree: the pass walks it.
  static std::vector<DebugShape> collect(Engine& engine, const DebugLayers& layers, const GameObject* selected);
};

}  // namespace mp
