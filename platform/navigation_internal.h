// The Recast/Detour side of navigation, for the navigation sources only.
#pragma once

#include "platform/nav_agent.h"
#include "platform/nav_mesh_file.h"
#include "platform/navigation.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

namespace mp {

struct Navigation::Impl {
  ~Impl();
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  /// The crowd's agents, by slot, and one past the highest slot it has handed out: no agent is
  /// active beyond it (the crowd takes the first free slot).
  dtCrowdAgent* slotAgents = nullptr;
  int slotEnd = 0;
  dtQueryFilter filter;
  float maxAgentRadius = 0;
  bool baked = false;
  std::vector<Handle> agents;  ///< registration order
  /// Standing still: a crowd in which nobody has a move target and whose last updates changed
  /// nothing but the agents' replan clocks is not updated again until something changes (a
  /// placement, a parameter, a request, the frame time); its clocks go on as the update would.
  struct Idle {
    int runs = 0;           ///< updates in a row that left every agent as it was
    float dt = 0;           ///< the frame time of those updates
    bool queueUsed = false; ///< a path query may still be in the crowd's queue: never skip
    /// Every active agent's state as it was before the last update that left it as it was (its
    /// replan clock left out), taken when the crowd was last stirred: while nothing stirs it, the
    /// state before the next update is this one again.
    std::vector<unsigned char> before;
    std::vector<int> slots;     ///< the crowd's agents, by slot
    std::vector<float> clocks;  ///< their replan clocks as the update should leave them
  } idle;
  static constexpr int kIdleRunsBeforeSkipping = 64;
  bool skipStanding = true;
  int updates = 0;  ///< crowd updates run
  /// Meshes baked before, by what they were baked from, most recently used last: a level loaded
  /// again, or one that differs only far from where anyone walks, is not baked again.
  struct BakedMesh {
    std::vector<unsigned char> key, data;
  };
  std::vector<BakedMesh> bakedMeshes;
  static constexpr size_t kBakedMeshes = 8;
  /// The meshes the content ships, read at the first bake that looks for one.
  std::vector<ShippedNavMesh> shipped;
  bool shippedRead = false;

  void clear();
  /// The mesh data once baked from `key`, or null.
  const std::vector<unsigned char>* bakedBefore(const std::vector<unsigned char>& key);
  void remember(std::vector<unsigned char> key, std::vector<unsigned char> data);
  /// The mesh the content ships for `key`, or null (a file that cannot be used is said once).
  const ShippedNavMesh* shippedFor(const std::vector<unsigned char>& key);
  /// Sets up the mesh, its query and the crowd from baked mesh data and places the agents on it;
  /// null, or the step that failed.
  const char* use(const std::vector<unsigned char>& data, float agentRadius);
  void add(NavAgent& a);
  void remove(NavAgent& a);
  /// Puts an agent into the crowd at its object's position (nearest mesh point).
  void place(NavAgent& a);
  void unplace(NavAgent& a);
  void params(const NavAgent& a, dtCrowdAgentParams& p) const;
  bool nearest(const Vec3& p, dtPolyRef& ref, Vec3& out) const;
  /// The last point nearest() was asked about and its answer (which depends on the point and the
  /// mesh alone): a squad chasing one target asks about the same point once for each soldier.
  struct Nearest {
    bool asked = false, found = false;
    float at[3] = {};
    dtPolyRef ref = 0;
    Vec3 out{0};
  };
  mutable Nearest lastNearest;
  bool requestTarget(NavAgent& a);
  float remaining(const NavAgent& a) const;
  void step(float dt);
  /// Something an update reads has changed: the crowd is updated again before it may stand still.
  void stir() { idle.runs = 0; }
  /// An agent leaves the crowd or drops its target: a query it had queued may outlive it.
  void leaving(int slot);
  /// Whether this frame's update would provably leave every agent as it is.
  bool standingStill(float dt) const;
  /// Copies every active agent's state (its replan clock left out) into idle.before, and their
  /// slots into idle.slots.
  void snapshot();
  /// Whether every active agent's state (its replan clock left out), and which slots are active,
  /// are exactly what snapshot() copied.
  bool asSnapshot() const;
  /// Drops an agent's move target (it stands where it is).
  void dropTarget(int slot);
  /// The crowd update, or its clocks alone when it would change nothing else.
  void updateCrowd(float dt);
};

}  // namespace mp
