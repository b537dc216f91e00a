// The Recast/Detour side of navigation, for the navigation sources only.
#pragma once

#include "platform/nav_agent.h"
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
  dtQueryFilter filter;
  float maxAgentRadius = 0;
  bool baked = false;
  bool bakeTried = false;
  std::vector<Handle> agents;  ///< registration order

  void clear();
  void add(NavAgent& a);
  void remove(NavAgent& a);
  /// Puts an agent into the crowd at its object's position (nearest mesh point).
  void place(NavAgent& a);
  void unplace(NavAgent& a);
  void params(const NavAgent& a, dtCrowdAgentParams& p) const;
  bool nearest(const Vec3& p, dtPolyRef& ref, Vec3& out) const;
  bool requestTarget(NavAgent& a);
  float remaining(const NavAgent& a) const;
  void step(float dt);
};

}  // namespace mp
