// Navigation: a walkable mesh baked with Recast from the level's static colliders that content marks
// (Collider.navigation: "Walkable" to walk on, "Obstacle" to steer round), and the Detour crowd that
// moves navigation agents over it. The bake runs after a scene has loaded or a marked collider has
// come on or gone off (a level root switched on at scene start): once, at the next query,
// destination request or frame step with agents on it, so no agent plans on a stale mesh and no
// frame bakes twice. Obstacles well away from anything walkable are no part of the bake; a geometry
// baked before (a level loaded again) reuses its mesh, and one that the content ships a mesh for
// (NavMeshFile) loads it rather than baking. Agents move in the frame step, after update and before
// late update, by scaled time.
#pragma once

#include "platform/engine.h"
#include "platform/math.h"

#include <memory>
#include <vector>

namespace mp {

class NavAgent;

/// How the mesh is baked; the defaults suit people and soldiers on foot.
struct NavBakeSettings {
  float agentRadius = 0.5f;  ///< distance the mesh keeps from walls and obstacles
  float agentHeight = 2;
  float maxClimb = 0.4f;  ///< tallest step walked up
  float maxSlope = 45;    ///< degrees
  float cellSize = 0.25f; ///< grows on large levels so that the grid stays within bounds
  float cellHeight = 0.2f;
};

class Navigation : public Service {
 public:
  Navigation();
  ~Navigation() override;

  NavBakeSettings settings;
  /// A crowd in which nobody has moved, or meant to, for many frames is not updated again until
  /// something changes; false updates it every frame. Either way the agents do exactly the same.
  bool skipStandingCrowd = true;
  /// A geometry that the content ships a mesh for loads that mesh (the same bytes a bake gives)
  /// instead of baking; false always bakes (to write the shipped meshes afresh).
  bool useShippedMeshes = true;

  /// Bakes the mesh from the marked colliders now (agents are placed on it again). False, with the
  /// reason logged, when there is nothing to walk on or the bake fails.
  bool bake();
  /// Whether a mesh is baked.
  bool ready() const;
  /// A marked collider came on or went off: the mesh is baked again before it is next used.
  void markChanged() { changed_ = true; }
  /// Bakes again now if a marked collider changed since the last bake; true if it did.
  bool refresh();
  /// Bakes done so far (for tests and the inspector), counting those that reused a mesh.
  int bakeCount() const { return bakes_; }
  /// Bakes that found their geometry baked before and reused its mesh.
  int meshesReused() const { return reused_; }
  /// Bakes that loaded the mesh the content ships for their geometry.
  int meshesShipped() const { return shipped_; }
  /// The mesh in use and every byte it was baked from; false with no mesh.
  bool currentMesh(std::vector<unsigned char>& key, std::vector<unsigned char>& data) const;
  /// Crowd updates run so far (frames with agents on a mesh, less those the crowd stood still).
  int crowdUpdates() const;
  /// The point of the mesh nearest `p` (within a few units), or false.
  bool nearestPoint(const Vec3& p, Vec3& out);
  /// Corners of the shortest path over the mesh from one point to another (both ends included).
  bool findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners);
  /// The mesh's polygon edges as pairs of points (for the debug pass); empty with no mesh.
  void outline(std::vector<Vec3>& segments) const;
  /// An agent's position and the corners it steers through now, up to its destination; false when
  /// it is not walking.
  bool agentCorners(const NavAgent& agent, std::vector<Vec3>& points) const;

  void sceneLoaded(Scene& scene) override;
  void frameStep(double dt, double unscaledDt) override;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
  bool changed_ = true;  ///< the mesh is not (or no longer) what the marked colliders make
  int bakes_ = 0;
  int reused_ = 0;
  int shipped_ = 0;
};

}  // namespace mp
