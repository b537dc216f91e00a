/*
 * Bakes a navigation mesh from the level's colliders with Recast, answers point and path queries
 * on it, and walks the agents over it as a Detour crowd. Loading a scene marks the mesh as out of
 * date; the next query, or a frame with agents, bakes. A bake turns the level into boxes and a
 * byte key, and looks that key up among the meshes kept and shipped before it builds one. Each
 * frame hands changed agent fields to the crowd, updates it and copies positions back to the
 * objects; the update is skipped while the whole crowd stands still.
 */
#include "platform/navigation.h"

#include "platform/collider.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/navigation_internal.h"
#include "platform/rigid_body.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace mp {

namespace {

/// Largest grid side of a bake; a larger level gets coarser cells.
constexpr int kMaxGridSide = 1400;
// Half sizes of the box in which nearest() looks for polygons: 2 units to either side in x and z,
// 4 up and down.
const float kNearExtents[3] = {2, 4, 2};

/// Appends n bytes from p to out, as they lie in memory.
void appendBytes(std::vector<unsigned char>& out, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  out.insert(out.end(), b, b + n);
}

// Triangles in the form Recast reads: three floats a vertex, three vertex indices a triangle, and
// one area for each triangle. The bounds start inside out, so the first vertex sets both ends.
struct Geometry {
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  float bmin[3] = {1e30f, 1e30f, 1e30f}, bmax[3] = {-1e30f, -1e30f, -1e30f};

  /// The twelve triangles of a box, wound so that Recast sees their normals pointing outwards.
  void addBox(const Vec3& c, const glm::mat3& axes, const Vec3& h, bool walkable, float cosSlope) {
    int base = static_cast<int>(verts.size() / 3);
    for (int i = 0; i < 8; ++i) {
      // Bits 0, 1 and 2 of i choose the side in x, y and z: corner 5 (binary 101) lies at +x, -y,
      // +z.
      Vec3 s((i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f);
      Vec3 p = c + axes * (s * h);
      verts.insert(verts.end(), {p.x, p.y, p.z});
      for (int k = 0; k < 3; ++k) bmin[k] = std::min(bmin[k], p[k]), bmax[k] = std::max(bmax[k], p[k]);
    }
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (auto& f : faces) {
      for (int t = 0; t < 2; ++t) {
        // Both triangles of a face start at its first corner: {0, 2, 6, 4} gives 0, 2, 6 and 0, 6,
        // 4.
        int a = f[0], b = f[1 + t], d = f[2 + t];
        Vec3 pa = vert(base + a), pb = vert(base + b), pd = vert(base + d);
        // Recast's up test takes the normal as (b - a) x (d - a) in its own (right-handed) sense.
        Vec3 n = glm::cross(pd - pa, pb - pa);
        Vec3 out = (pa + pb + pd) / 3.0f - c;
        if (glm::dot(n, out) < 0) std::swap(b, d), n = -n;
        tris.insert(tris.end(), {base + a, base + b, base + d});
        float len = glm::length(n);
        // n.y / len is the cosine of the slope. With a limit of 45 degrees (0.707), the top of a
        // box tilted by 30 (0.866) is walkable. A box with no thickness has triangles of zero
        // area, for which the test of len avoids a division by zero.
        bool up = len > 0 && n.y / len >= cosSlope;
        areas.push_back(walkable && up ? RC_WALKABLE_AREA : RC_NULL_AREA);
      }
    }
  }
  Vec3 vert(int i) const { return Vec3(verts[i * 3], verts[i * 3 + 1], verts[i * 3 + 2]); }

  /// All that a bake of this geometry reads, byte for byte: equal keys bake equal meshes.
  std::vector<unsigned char> key(const NavBakeSettings& s) const {
    const float settings[] = {s.agentRadius, s.agentHeight, s.maxClimb, s.maxSlope, s.cellSize, s.cellHeight};
    std::vector<unsigned char> out;
    auto put = [&out](const void* p, size_t n) { appendBytes(out, p, n); };
    out.reserve(sizeof settings + verts.size() * sizeof(float) + tris.size() * sizeof(int) + areas.size());
    put(settings, sizeof settings);
    put(verts.data(), verts.size() * sizeof(float));
    put(tris.data(), tris.size() * sizeof(int));
    put(areas.data(), areas.size());
    return out;
  }
};

}  // namespace

Navigation::Impl::~Impl() { clear(); }

// Agents stay registered and lose just their slots, so the next use() can place them again. The
// kept meshes in bakedMeshes survive as well, which lets a level that comes back reuse its mesh.
void Navigation::Impl::clear() {
  for (Handle h : agents)
    if (auto* a = static_cast<NavAgent*>(HandleTable::lookup(h))) a->slot_ = -1;
  // The crowd and the query point into the mesh, so the mesh goes last. Detour's free functions
  // accept null, so a setup that stopped halfway is cleared the same way.
  dtFreeCrowd(crowd);
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
  crowd = nullptr;
  slotAgents = nullptr;
  slotEnd = 0;
  lastNearest = Nearest{};
  query = nullptr;
  mesh = nullptr;
  baked = false;
  idle = Idle{};
}

// The list runs from the mesh used longest ago to the one used last: a hit on A in [A, B, C]
// leaves [B, C, A]. currentMesh() relies on this order, and remember() drops from the front. The
// pointer returned holds until the list next changes.
const std::vector<unsigned char>* Navigation::Impl::bakedBefore(const std::vector<unsigned char>& key) {
  for (size_t i = bakedMeshes.size(); i-- > 0;) {
    if (bakedMeshes[i].key != key) continue;
    std::rotate(bakedMeshes.begin() + static_cast<std::ptrdiff_t>(i), bakedMeshes.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                bakedMeshes.end());
    return &bakedMeshes.back().data;
  }
  return nullptr;
}

void Navigation::Impl::remember(std::vector<unsigned char> key, std::vector<unsigned char> data) {
  if (bakedMeshes.size() >= kBakedMeshes) bakedMeshes.erase(bakedMeshes.begin());
  bakedMeshes.push_back({std::move(key), std::move(data)});
}

const ShippedNavMesh* Navigation::Impl::shippedFor(const std::vector<unsigned char>& key) {
  if (!shippedRead) {
    // Set before the read, so a missing or bad file is tried once and not at every bake.
    shippedRead = true;
    std::string why;
    if (NavMeshFile::read(NavMeshFile::pathIn(Engine::current().content().dir()), shipped, why) == NavMeshFile::Status::Bad)
      Log::warning("The shipped navigation meshes are not used, every level bakes its own: " + why);
  }
  for (const ShippedNavMesh& m : shipped)
    if (m.key == key) return &m;
  return nullptr;
}

// Returns null on success, otherwise the name of the step that failed. It overwrites mesh, query
// and crowd without freeing them, so clear() must have run before; after a failure, whatever was
// made stays until the next clear().
const char* Navigation::Impl::use(const std::vector<unsigned char>& data, float agentRadius) {
  // The mesh writes its links into the data it is given: it gets a copy of its own.
  auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
  if (!copy) return "mesh";
  std::copy(data.begin(), data.end(), copy);
  mesh = dtAllocNavMesh();
  // Once init succeeds the mesh owns the copy and frees it; on failure it is still ours to free.
  if (!mesh || dtStatusFailed(mesh->init(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
    dtFree(copy);
    return "mesh";
  }
  query = dtAllocNavMeshQuery();
  if (!query || dtStatusFailed(query->init(mesh, 4096))) return "query";
  // Flag 1 is what bake() gives walkable polygons; a polygon with no flag is passed over by
  // queries using this filter.
  filter.setIncludeFlags(1);
  filter.setExcludeFlags(0);
  // The crowd is set up for this largest radius, so params() clamps each agent to it: a bake
  // radius of 0.5 gives 2, and an agent of radius 3 then walks as one of 2.
  maxAgentRadius = std::max(2.0f, agentRadius);
  crowd = dtAllocCrowd();
  if (!crowd || !crowd->init(512, maxAgentRadius, mesh)) return "crowd";
  // The first element of the crowd's agent array, so that slotAgents + i is the agent in slot i;
  // it is valid as long as the crowd is.
  slotAgents = crowd->getEditableAgent(0);
  baked = true;
  for (Handle h : agents)
    if (auto* a = static_cast<NavAgent*>(HandleTable::lookup(h))) place(*a);
  return nullptr;
}

void Navigation::Impl::params(const NavAgent& a, dtCrowdAgentParams& p) const {
  std::memset(&p, 0, sizeof p);  // padding too: the crowd's copy is compared byte for byte
  p.radius = std::clamp(a.radius, 0.05f, maxAgentRadius);
  p.height = std::max(a.height, 0.1f);
  p.maxAcceleration = std::max(a.acceleration, 0.0f);
  p.maxSpeed = std::max(a.speed, 0.0f);
  p.collisionQueryRange = p.radius * 12;
  p.pathOptimizationRange = p.radius * 30;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 3;
  p.separationWeight = 2;
}

// Remembers its last question and answer, found or not, since a standing destination is asked for
// again and again. When nothing is found, out is left untouched. The memory holds a polygon
// reference, so clear() has to empty it along with the mesh.
bool Navigation::Impl::nearest(const Vec3& p, dtPolyRef& ref, Vec3& out) const {
  if (!query) return false;
  float pt[3] = {p.x, p.y, p.z}, nearestPt[3];
  Nearest& last = lastNearest;
  if (last.asked && std::memcmp(last.at, pt, sizeof pt) == 0) {  // bit for bit: -0 is not 0 here
    ref = last.ref;
    if (last.found) out = last.out;
    return last.found;
  }
  ref = 0;
  // The search also succeeds when no polygon is in the box and then leaves ref at 0, so both are
  // tested.
  bool found = !dtStatusFailed(query->findNearestPoly(pt, kNearExtents, &filter, &ref, nearestPt)) && ref;
  if (found) out = Vec3(nearestPt[0], nearestPt[1], nearestPt[2]);
  last.asked = true, last.found = found, last.ref = ref, last.out = found ? out : Vec3(0);
  std::memcpy(last.at, pt, sizeof pt);
  return found;
}

void Navigation::Impl::add(NavAgent& a) {
  if (std::find(agents.begin(), agents.end(), a.handle()) == agents.end()) agents.push_back(a.handle());
  if (baked) place(a);
}

void Navigation::Impl::remove(NavAgent& a) {
  unplace(a);
  std::erase(agents, a.handle());
}

// Also serves an agent that already has a slot: it is taken out and added anew where its object
// now stands. The new slot knows nothing of the old target, so a moving agent requests it again.
void Navigation::Impl::place(NavAgent& a) {
  unplace(a);
  stir();
  if (!crowd) return;
  dtPolyRef ref;
  Vec3 at;
  if (!nearest(a.transform().position(), ref, at)) return;
  dtCrowdAgentParams p;
  params(a, p);
  float pos[3] = {at.x, at.y, at.z};
  a.slot_ = crowd->addAgent(pos, &p);
  if (a.slot_ < 0) {
    Log::warning("NavAgent on " + a.gameObject().toString() + " couldn't be placed: the crowd is full");
    return;
  }
  // One past the highest slot given out by this crowd. It does not shrink when agents leave, so
  // loops up to it must skip inactive slots.
  slotEnd = std::max(slotEnd, a.slot_ + 1);
  // The object's own position, not the snapped one, or step() would take the difference for a move
  // by game code and place the agent again.
  a.written_ = a.transform().position();
  if (a.moving_) requestTarget(a);
}

void Navigation::Impl::unplace(NavAgent& a) {
  if (a.slot_ >= 0 && crowd) {
    leaving(a.slot_);
    crowd->removeAgent(a.slot_);
  }
  a.slot_ = -1;
}

bool Navigation::Impl::requestTarget(NavAgent& a) {
  if (!crowd || a.slot_ < 0) return false;
  dtPolyRef ref;
  Vec3 at;
  if (!nearest(a.destination_, ref, at)) return false;
  float pos[3] = {at.x, at.y, at.z};
  stir();
  return crowd->requestMoveTarget(a.slot_, ref, pos);
}

float Navigation::Impl::remaining(const NavAgent& a) const {
  if (!a.hasDestination_) return 0;
  Vec3 from = a.transform().position();
  // The goal is replaced by its point on the mesh where there is one: a destination 1 unit above
  // the ground would otherwise never be nearer than 1.
  Vec3 goal = a.destination_;
  if (!crowd || a.slot_ < 0) return glm::length(goal - from);
  const dtCrowdAgent* ag = crowd->getAgent(a.slot_);
  Vec3 p(ag->npos[0], ag->npos[1], ag->npos[2]);
  if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) goal = Vec3(ag->targetPos[0], ag->targetPos[1], ag->targetPos[2]);
  else {
    Vec3 snapped;
    dtPolyRef ref;
    if (nearest(goal, ref, snapped)) goal = snapped;
  }
  if (!a.moving_ || ag->ncorners == 0 || ag->targetState != DT_CROWDAGENT_TARGET_VALID) return glm::length(goal - p);
  float sum = 0;
  Vec3 prev = p;
  for (int i = 0; i < ag->ncorners; ++i) {
    Vec3 c(ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1], ag->cornerVerts[i * 3 + 2]);
    sum += glm::length(c - prev);
    prev = c;
  }
  // The crowd holds just the next few corners. If the last of them is not the path's end, the rest
  // counts as a straight line: corners 3 and then 4 units on, with the goal 10 further, give 17,
  // which may be less than the real path.
  if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) sum += glm::length(goal - prev);
  return sum;
}

void Navigation::Impl::step(float dt) {
  if (!crowd || dt <= 0) return;
  // Fields may have changed since the last frame; objects may have been moved by game code.
  for (Handle h : agents) {
    auto* a = static_cast<NavAgent*>(HandleTable::lookup(h));
    if (!a || a->slot_ < 0) continue;
    if (a->transform().position() != a->written_) {
      place(*a);
      if (a->slot_ < 0) continue;
    }
    dtCrowdAgentParams p;
    params(*a, p);
    // An update without a change would stir the crowd every frame, and it could never count as
    // standing still.
    if (std::memcmp(&crowd->getAgent(a->slot_)->params, &p, sizeof p) != 0) {
      crowd->updateAgentParameters(a->slot_, &p);
      stir();
    }
  }
  updateCrowd(dt);
  for (Handle h : agents) {
    auto* a = static_cast<NavAgent*>(HandleTable::lookup(h));
    if (!a || a->slot_ < 0) continue;
    dtCrowdAgent* ag = crowd->getEditableAgent(a->slot_);
    Vec3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
    Vec3 vel(ag->vel[0], ag->vel[1], ag->vel[2]);
    Transform& t = a->transform();
    t.setPosition(pos);
    // Read back from the transform, as the next step compares it exactly: any rounding on the way
    // in must not look like a move.
    a->written_ = t.position();
    Vec3 flat(vel.x, 0, vel.z);
    // The heading follows the horizontal velocity alone, so slopes do not tilt the object. Below
    // 0.1 it is kept, as the direction of a tiny velocity is unsteady and a zero one cannot be
    // normalised.
    if (glm::length(flat) > 0.1f) {
      Quat want = math::lookRotation(glm::normalize(flat));
      t.setRotation(math::rotateTowards(t.rotation(), want, a->angularSpeed * dt));
    }
    // The floor of 0.01 lets an agent with a stopping distance of 0 arrive, as it would seldom
    // land exactly on the goal.
    if (a->moving_ && remaining(*a) <= std::max(a->stoppingDistance, 0.01f)) {
      // Arrived: it stands where it is rather than coasting past the stopping distance.
      dropTarget(a->slot_);
      // Dropping the target leaves the current velocity in place, and the agent would glide on
      // while it brakes.
      ag->vel[0] = ag->vel[1] = ag->vel[2] = 0;
      ag->nvel[0] = ag->nvel[1] = ag->nvel[2] = 0;
      ag->dvel[0] = ag->dvel[1] = ag->dvel[2] = 0;
      a->moving_ = false;
    }
  }
}

// Must run before the slot's target is reset or its agent removed, as it reads the target state. A
// path request still waiting stays in the crowd's queue after its agent has let go, so queueUsed
// rules out skipping updates.
void Navigation::Impl::leaving(int slot) {
  stir();
  unsigned char state = crowd->getAgent(slot)->targetState;
  if (state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE || state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
    idle.queueUsed = true;
}

// The length of the frame must match exactly: the runs counted so far say nothing of what an
// update with another dt would do.
bool Navigation::Impl::standingStill(float dt) const {
  return skipStanding && !idle.queueUsed && idle.runs >= kIdleRunsBeforeSkipping && dt == idle.dt;
}

namespace {

/// Where an agent's replan clock lies in it, and where it ends: the update advances it even for an
/// agent standing still, so it is checked on its own. (No offsetof: no standard-layout type.)
size_t clockAt(const dtCrowdAgent& ag) {
  return static_cast<size_t>(reinterpret_cast<const unsigned char*>(&ag.targetReplanTime) - reinterpret_cast<const unsigned char*>(&ag));
}
size_t clockEnd(const dtCrowdAgent& ag) { return clockAt(ag) + sizeof ag.targetReplanTime; }

}  // namespace

// Writes, for each active agent, the bytes of its struct, its path length and its path. The path
// lies outside the struct, which holds just a pointer to it, so the struct's bytes alone would
// miss a change there.
void Navigation::Impl::snapshot() {
  std::vector<unsigned char>& out = idle.before;
  out.clear();
  idle.slots.clear();
  for (int i = 0; i < slotEnd; ++i) {
    const dtCrowdAgent* ag = slotAgents + i;
    if (!ag->active) continue;
    idle.slots.push_back(i);
    size_t at = out.size();
    appendBytes(out, ag, sizeof *ag);
    std::memset(out.data() + at + clockAt(*ag), 0, sizeof ag->targetReplanTime);
    int n = ag->corridor.getPathCount();
    appendBytes(out, &n, sizeof n);
    appendBytes(out, ag->corridor.getPath(), sizeof(dtPolyRef) * static_cast<size_t>(n));
  }
}

// Walks the agents in the order snapshot() wrote them and compares in place, without building a
// second copy.
bool Navigation::Impl::asSnapshot() const {
  const unsigned char* at = idle.before.data();
  const unsigned char* end = at + idle.before.size();
  size_t k = 0;
  for (int i = 0; i < slotEnd; ++i) {
    const dtCrowdAgent* ag = slotAgents + i;
    if (!ag->active) continue;
    // Catches an agent that was not there before: with slots {0, 2} copied and slot 1 now active,
    // the second comparison is 2 against 1.
    if (k == idle.slots.size() || idle.slots[k++] != i) return false;
    // The bytes snapshot() wrote for it, the clock's zeroed ones passed over.
    int n = ag->corridor.getPathCount();
    size_t pathBytes = sizeof(dtPolyRef) * static_cast<size_t>(n);
    // The path may have grown since the copy, so what is left of it is measured before anything is
    // compared.
    if (static_cast<size_t>(end - at) < sizeof *ag + sizeof n + pathBytes) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(ag);
    size_t clock = clockAt(*ag), clockDone = clockEnd(*ag);
    if (std::memcmp(at, bytes, clock) != 0 || std::memcmp(at + clockDone, bytes + clockDone, sizeof *ag - clockDone) != 0 ||
        std::memcmp(at + sizeof *ag, &n, sizeof n) != 0 ||
        std::memcmp(at + sizeof *ag + sizeof n, ag->corridor.getPath(), pathBytes) != 0)
      return false;
    at += sizeof *ag + sizeof n + pathBytes;
  }
  // Both must be used up, or an agent at the end of the copy has since gone.
  return k == idle.slots.size() && at == end;
}

void Navigation::Impl::updateCrowd(float dt) {
  // What the update does to an agent standing still, and all it does once it has been seen to do
  // nothing else many frames in a row with the same inputs: the walking ones' replan clocks run on.
  auto clockAfter = [dt](const dtCrowdAgent& ag) {
    return ag.state == DT_CROWDAGENT_STATE_WALKING ? ag.targetReplanTime + dt : ag.targetReplanTime;
  };
  if (standingStill(dt)) {
    for (int i : idle.slots) {
      dtCrowdAgent* ag = slotAgents + i;
      ag->targetReplanTime = clockAfter(*ag);
    }
    return;
  }
  // Calm means that no request can be in the queue and no active agent has a target; in any other
  // state the update has work to do and is not worth comparing.
  bool calm = !idle.queueUsed;
  for (int i = 0; calm && i < slotEnd; ++i) {
    const dtCrowdAgent* ag = slotAgents + i;
    calm = !ag->active || ag->targetState == DT_CROWDAGENT_TARGET_NONE;
  }
  if (calm) {
    // Unstirred since an update that changed nothing: the state is still the one copied.
    if (idle.runs == 0) snapshot();
    idle.clocks.clear();
    // Worked out before the update, which moves the clocks itself.
    for (int i : idle.slots) idle.clocks.push_back(clockAfter(slotAgents[i]));
  }
  crowd->update(dt, nullptr);
  ++updates;
  for (int i = 0; i < slotEnd; ++i) {
    const dtCrowdAgent* ag = slotAgents + i;
    if (ag->active && (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                       ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH))
      idle.queueUsed = true;
  }
  if (!calm) {
    stir();
    return;
  }
  bool same = asSnapshot();
  // Exact equality is meant: a walking agent's clock at 1.5 must read 1.75 after a dt of 0.25. Any
  // other value means the update did more than let it run on.
  for (size_t k = 0; same && k < idle.slots.size(); ++k) same = slotAgents[idle.slots[k]].targetReplanTime == idle.clocks[k];
  // Counts unchanged updates in a row of the same length: frames of 0.02, 0.02 and 0.03 seconds
  // leave runs at 1, 2 and 1.
  if (!same) stir();
  else if (idle.runs > 0 && dt == idle.dt) ++idle.runs;
  else idle.runs = 1, idle.dt = dt;
}

void Navigation::Impl::dropTarget(int slot) {
  leaving(slot);
  crowd->resetMoveTarget(slot);
}

// --- Navigation ----------------------------------------------------------------------------------

Navigation::Navigation() : impl_(std::make_unique<Impl>()) {}
Navigation::~Navigation() = default;

bool Navigation::ready() const { return impl_->baked; }

bool Navigation::currentMesh(std::vector<unsigned char>& key, std::vector<unsigned char>& data) const {
  // The mesh in use is always the one used last of those kept.
  if (!impl_->baked || impl_->bakedMeshes.empty()) return false;
  key = impl_->bakedMeshes.back().key;
  data = impl_->bakedMeshes.back().data;
  return true;
}

int Navigation::crowdUpdates() const { return impl_->updates; }

void Navigation::sceneLoaded(Scene&) {
  // The old level's mesh is gone with it; the new one is baked when first used, so that a level
  // root switched on at scene start is baked in with the rest rather than in a second bake.
  impl_->clear();
  changed_ = true;
}

// True means that a bake was run, not that it succeeded. The mark is cleared as the bake starts,
// so a level that cannot be baked is not tried again at every query.
bool Navigation::refresh() {
  if (!changed_) return false;
  bake();
  return true;
}

void Navigation::frameStep(double dt, double) {
  // Only walking agents need the mesh each frame; queries bake it for themselves.
  if (changed_ && !impl_->agents.empty()) bake();
  impl_->skipStanding = skipStandingCrowd;
  impl_->step(static_cast<float>(dt));
}

bool Navigation::nearestPoint(const Vec3& p, Vec3& out) {
  refresh();
  dtPolyRef ref;
  return impl_->nearest(p, ref, out);
}

// Works in two stages: first the chain of polygons from start to goal, then the corners of the
// shortest line through that chain.
bool Navigation::findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) {
  refresh();
  corners.clear();
  Impl& m = *impl_;
  dtPolyRef a, b;
  Vec3 pa, pb;
  if (!m.nearest(from, a, pa) || !m.nearest(to, b, pb)) return false;
  constexpr int kMax = 512;
  dtPolyRef path[kMax];
  int n = 0;
  float fa[3] = {pa.x, pa.y, pa.z}, fb[3] = {pb.x, pb.y, pb.z};
  if (dtStatusFailed(m.query->findPath(a, b, fa, fb, &m.filter, path, &n, kMax)) || n == 0) return false;
  float endPt[3] = {fb[0], fb[1], fb[2]};
  // When the goal cannot be reached, the chain ends at the polygon nearest to it. The end point is
  // moved onto that polygon and the result is still true, so a caller who must arrive has to
  // compare the last corner with the goal.
  if (path[n - 1] != b) m.query->closestPointOnPoly(path[n - 1], fb, endPt, nullptr);
  float straight[kMax * 3];
  int count = 0;
  if (dtStatusFailed(m.query->findStraightPath(fa, endPt, path, n, straight, nullptr, nullptr, &count, kMax))) return false;
  for (int i = 0; i < count; ++i) corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
  return count > 0;
}

void Navigation::outline(std::vector<Vec3>& segments) const {
  segments.clear();
  const dtNavMesh* mesh = impl_->mesh;
  if (!mesh) return;
  for (int t = 0; t < mesh->getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh->getTile(t);
    if (!tile || !tile->header) continue;
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& poly = tile->polys[i];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      for (int j = 0; j < poly.vertCount; ++j) {
        // An edge shared by two polygons is drawn once, from the polygon with the lower index.
        unsigned short link = poly.neis[j];
        // A link is the neighbour's index plus one, and 0 at a border: polygon 3 skips an edge
        // with link 2, as polygon 1 has already drawn it.
        if (link != 0 && !(link & DT_EXT_LINK) && link - 1 < i) continue;
        const float* a = &tile->verts[poly.verts[j] * 3];
        const float* b = &tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3];
        segments.emplace_back(a[0], a[1], a[2]);
        segments.emplace_back(b[0], b[1], b[2]);
      }
    }
  }
}

bool Navigation::agentCorners(const NavAgent& a, std::vector<Vec3>& points) const {
  points.clear();
  const Impl& m = *impl_;
  if (!m.crowd || a.slot_ < 0 || !a.moving_) return false;
  const dtCrowdAgent* ag = m.crowd->getAgent(a.slot_);
  if (!ag || !ag->active) return false;
  points.emplace_back(ag->npos[0], ag->npos[1], ag->npos[2]);
  for (int i = 0; i < ag->ncorners; ++i)
    points.emplace_back(ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1], ag->cornerVerts[i * 3 + 2]);
  return points.size() > 1;
}

// Runs from colliders to boxes, to the key, and on to a kept, shipped or newly built mesh. With
// nothing walkable it returns false without logging an error, and the level has no mesh.
bool Navigation::bake() {
  Impl& m = *impl_;
  m.clear();
  changed_ = false;
  ++bakes_;
  const NavBakeSettings& s = settings;
  float cosSlope = std::cos(std::clamp(s.maxSlope, 0.0f, 89.0f) * math::kDeg2Rad);
  struct Piece {
    Vec3 center, half;
    glm::mat3 axes;
    bool walk;
    Vec3 lo, hi;
  };
  std::vector<Piece> pieces;
  Vec3 walkLo(1e30f), walkHi(-1e30f);
  const TypeInfo* colliderType = Types::of<Collider>();
  for (Component* c : Engine::current().findObjectsOfType(*colliderType)) {
    auto* col = static_cast<Collider*>(c);
    if (!col->isActiveAndEnabled() || col->trigger || col->navigation == NavRole::None) continue;
    if (RigidBody* rb = col->attachedRigidBody(); rb && !rb->kinematic()) continue;  // moves: no part of the level
    ShapeDesc d = col->shape();
    Piece p{col->worldCenter(), d.halfExtents, glm::mat3_cast(col->worldRotation()), col->navigation == NavRole::Walkable,
            {}, {}};
    // Any other shape is baked as its upright world bounds, so a tilted one takes up more room
    // than it fills.
    if (d.kind != ShapeDesc::Box) {
      Vec3 lo, hi;
      col->worldBounds(lo, hi);
      p.half = (hi - lo) * 0.5f;
      p.center = (hi + lo) * 0.5f;
      p.axes = glm::mat3(1);
    }
    Vec3 e(0);
    // How far the turned box reaches along each world axis: half sizes of 1, turned 45 degrees
    // about y, reach 0.707 + 0.707 = 1.414 in x.
    for (int i = 0; i < 3; ++i) e += glm::abs(p.axes[i]) * p.half[i];
    p.lo = p.center - e, p.hi = p.center + e;
    if (p.walk) walkLo = glm::min(walkLo, p.lo), walkHi = glm::max(walkHi, p.hi);
    pieces.push_back(p);
  }
  if (!(walkLo.x <= walkHi.x)) return false;  // nothing to walk on
  // An obstacle well away from everything walkable cannot shape the mesh, only stretch its grid
  // (coarser cells on a level spread wide): it is left out, so that levels that differ only far
  // from where anyone walks bake the same mesh.
  float walkSide = std::max(walkHi.x - walkLo.x, walkHi.z - walkLo.z);
  // The agent's radius plus three cells of the size the grid would get: a radius of 0.5, cells of
  // 0.3 and a level 100 wide give 0.5 + 0.9 = 1.4.
  float margin = s.agentRadius + 3 * std::max({s.cellSize, 0.05f, walkSide / kMaxGridSide});
  Geometry geo;
  for (const Piece& p : pieces) {
    bool near = p.lo.x <= walkHi.x + margin && p.hi.x >= walkLo.x - margin && p.lo.z <= walkHi.z + margin &&
                p.hi.z >= walkLo.z - margin;
    if (p.walk || near) geo.addBox(p.center, p.axes, p.half, p.walk, cosSlope);
  }
  auto fail = [&](const char* step) {
    Log::error(std::string("Navigation mesh couldn't be baked: ") + step);
    return false;
  };
  std::vector<unsigned char> key = geo.key(s);
  if (const std::vector<unsigned char>* data = m.bakedBefore(key)) {
    ++reused_;
    const char* step = m.use(*data, s.agentRadius);
    return step ? fail(step) : true;
  }
  if (const ShippedNavMesh* shipped = useShippedMeshes ? m.shippedFor(key) : nullptr) {
    const char* step = m.use(shipped->data, s.agentRadius);
    if (!step) {
      ++shipped_;
      // Kept like a baked one, which also puts it last in the list, where currentMesh() looks.
      m.remember(std::move(key), shipped->data);
      return true;
    }
    Log::warning("The navigation mesh shipped for \"" + shipped->scene + "\" couldn't be used (" + step + "): it is baked instead");
    // The failed attempt may have left a mesh or a query behind, which the use() at the end would
    // overwrite without freeing.
    m.clear();
  }

  rcConfig cfg{};
  cfg.cs = std::max(s.cellSize, 0.05f);
  cfg.ch = std::max(s.cellHeight, 0.05f);
  for (int k = 0; k < 3; ++k) cfg.bmin[k] = geo.bmin[k], cfg.bmax[k] = geo.bmax[k];
  cfg.bmax[1] += s.agentHeight;
  float side = std::max(cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2]);
  // A level 2800 units wide would need 9333 cells of 0.3 to a side, so its cells become 2 units
  // instead. The sizes in cells below must be worked out after this.
  if (side / cfg.cs > kMaxGridSide) cfg.cs = side / kMaxGridSide;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  cfg.walkableSlopeAngle = s.maxSlope;
  // Height and radius round up and the climb rounds down, so the grid never promises more room
  // than the agent has. With cells of 0.3, a height of 2 becomes 7 cells, a radius of 0.5 becomes
  // 2, and a climb of 0.4 becomes 1.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;

  rcContext ctx(false);
  std::unique_ptr<rcHeightfield, void (*)(rcHeightfield*)> hf(rcAllocHeightfield(), rcFreeHeightField);
  if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("height field");
  int nv = static_cast<int>(geo.verts.size() / 3), nt = static_cast<int>(geo.tris.size() / 3);
  if (!rcRasterizeTriangles(&ctx, geo.verts.data(), nv, geo.tris.data(), geo.areas.data(), nt, *hf, cfg.walkableClimb))
    return fail("rasterising");
  // This filter can make low obstacles walkable again, while the next two just take walkability
  // away, so it has to come first.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
  std::unique_ptr<rcCompactHeightfield, void (*)(rcCompactHeightfield*)> chf(rcAllocCompactHeightfield(),
                                                                              rcFreeCompactHeightfield);
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
    return fail("compact height field");
  hf.reset();
  // Pulls the walkable area in from its edges by the agent's radius, so that a path along the
  // border keeps the whole agent clear of it.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erosion");
  if (!rcBuildDistanceField(&ctx, *chf)) return fail("distance field");
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");
  std::unique_ptr<rcContourSet, void (*)(rcContourSet*)> cset(rcAllocContourSet(), rcFreeContourSet);
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return fail("contours");
  std::unique_ptr<rcPolyMesh, void (*)(rcPolyMesh*)> pmesh(rcAllocPolyMesh(), rcFreePolyMesh);
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("polygons");
  std::unique_ptr<rcPolyMeshDetail, void (*)(rcPolyMeshDetail*)> dmesh(rcAllocPolyMeshDetail(), rcFreePolyMeshDetail);
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return fail("detail mesh");
  if (pmesh->npolys == 0) return fail("nothing walkable is left once the agent radius is kept from the edges");
  if (pmesh->nverts >= 0xffff) return fail("too many vertices for one tile");
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

  // Borrows the arrays of pmesh and dmesh, which must live until the tile data is created.
  // Vertices are still in cells, so cs must be the size really used and not the one in the
  // settings, while the agent's sizes are in world units.
  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.maxClimb;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) return fail("mesh data");
  std::vector<unsigned char> bytes(data, data + size);
  dtFree(data);
  const char* step = m.use(bytes, s.agentRadius);
  if (step) return fail(step);
  // Kept once it has proved usable; use() worked on a copy, so these bytes are still as they were
  // baked.
  m.remember(std::move(key), std::move(bytes));
  return true;
}

}  // namespace mp
