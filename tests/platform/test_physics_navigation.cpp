// Navigation: a mesh baked from marked colliders, agents walking round obstacles and stopping short.
#include "common/quiet_engine.h"
#include "platform/collider.h"
#include "platform/nav_agent.h"
#include "platform/nav_mesh_file.h"
#include "platform/navigation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

namespace mp::test {
namespace {

/// A 40 x 40 walkable floor with a 12-unit wall across the way at z 5.
struct Yard : QuietEngine {
  // Only builds the scene; each test bakes when it wants to. The engine must be started before the
  // first place(), which creates objects in it.
  explicit Yard(const EngineSettings& settings = {}) {
    start(settings);
    place("Floor", {0, -0.5f, 0}, {40, 1, 40}, NavRole::Walkable);
    place("Wall", {0, 1, 5}, {12, 2, 1}, NavRole::Obstacle);
    place("Scenery", {0, 1, -10}, {40, 2, 1}, NavRole::None);  // not in the mesh: agents walk through it
  }
  // The role is written after the collider has been added, so the collider comes on before it has
  // its role; a test that needs the change noticed without calling bake() switches the object off
  // and on.
  void place(const char* name, Vec3 at, Vec3 size, NavRole role) {
    GameObject* o = engine->createObject(name);
    o->transform().setPosition(at);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->navigation = role;
  }
  NavAgent* agent(const char* name, Vec3 at) {
    GameObject* o = engine->createObject(name);
    o->transform().setPosition(at);
    return o->addComponent<NavAgent>();
  }
  Navigation& nav() { return engine->service<Navigation>(); }
};

TEST(Navigation, AnAgentWalksRoundAnObstacleAndStopsWithinItsStoppingDistance) {
  Yard y;
  ASSERT_TRUE(y.nav().bake());
  NavAgent* a = y.agent("Soldier", {0, 0, 0});
  a->stoppingDistance = 1.0f;
  const Vec3 goal(0, 0, 10);
  ASSERT_TRUE(a->setDestination(goal));
  EXPECT_EQ(a->destination(), goal);
  y.engine->frame();
  // The straight line is 10 long. Round a wall corner at x 6 it is at least 7.5 + 1 + 7.5 = 16, so
  // more than 10.5 shows that the plan avoids the wall.
  EXPECT_GT(a->remainingDistance(), 10.5f) << "the path goes round the wall";
  float widest = 0;
  bool throughWall = false;
  // Stops when the agent drops its path on arrival; the 1200 frames only keep a stuck agent from
  // hanging the test.
  for (int i = 0; i < 60 * 20 && a->hasPath(); ++i) {
    y.engine->frame();
    Vec3 p = a->transform().position();
    widest = std::max(widest, std::fabs(p.x));
    // The wall's own footprint, z 4.5 to 5.5 and x -6 to 6, with no agent radius added, so an
    // agent brushing past does not count.
    if (std::fabs(p.z - 5) < 0.5f && std::fabs(p.x) < 6) throughWall = true;
  }
  EXPECT_FALSE(a->hasPath()) << "arrived";
  EXPECT_FALSE(throughWall);
  EXPECT_GT(widest, 6.0f);
  Vec3 end = a->transform().position();
  // The height is left out, because the distance that matters is the one along the floor.
  EXPECT_LE(glm::length(Vec3(end.x, 0, end.z) - goal), 1.05f);
  EXPECT_GT(glm::length(Vec3(end.x, 0, end.z) - goal), 0.5f) << "stopped short rather than on the point";
  EXPECT_LE(a->remainingDistance(), 1.05f);
  for (int i = 0; i < 60; ++i) y.engine->frame();
  // Exact equality: after arrival the agent must not creep or be nudged any more.
  EXPECT_EQ(a->transform().position(), end) << "stays stopped";
}

// A change to a marked collider only leaves the mesh out of date; the bake waits for the next use.
// bakeCount() is read after each step to tell when that happens.
TEST(Navigation, AMarkedColliderThatComesOnOrGoesOffIsBakedInBeforeTheNextPlanAndOnlyOnce) {
  Yard y;
  GameObject* wall = y.engine->find("Wall");
  // Off before the first bake, so the first mesh has no wall in it.
  wall->setActive(false);
  ASSERT_TRUE(y.nav().bake());
  NavAgent* a = y.agent("Soldier", {0, 0, 0});
  y.engine->frame();
  // Adding an agent and running a frame changes no marked collider, so the count stays at 1.
  EXPECT_EQ(y.nav().bakeCount(), 1);

  wall->setActive(true);  // as a level root switched on after the load
  EXPECT_EQ(y.nav().bakeCount(), 1) << "nothing bakes until the mesh is used";
  ASSERT_TRUE(a->setDestination({0, 0, 10}));
  EXPECT_EQ(y.nav().bakeCount(), 2) << "the request itself sees the wall";
  y.engine->frame();
  EXPECT_GT(a->remainingDistance(), 10.5f) << "the path goes round the new wall";
  bool throughWall = false;
  for (int i = 0; i < 60 * 20 && a->hasPath(); ++i) {
    a->setDestination({0, 0, 10});  // asked again every frame, as a chasing soldier does
    y.engine->frame();
    Vec3 p = a->transform().position();
    if (std::fabs(p.z - 5) < 0.5f && std::fabs(p.x) < 6) throughWall = true;
  }
  EXPECT_FALSE(throughWall);
  EXPECT_FALSE(a->hasPath()) << "arrived";
  EXPECT_EQ(y.nav().bakeCount(), 2) << "no bake on the per-frame path while nothing changes";

  // Gone again: the next query bakes it out, and the way back is straight.
  wall->setActive(false);
  Vec3 from = a->transform().position();
  std::vector<Vec3> corners;
  // A direct query must also bring the mesh up to date before it answers, not just an agent's
  // request.
  ASSERT_TRUE(y.nav().findPath(from, {0, 0, 0}, corners));
  EXPECT_EQ(y.nav().bakeCount(), 3);
  // A straight path holds only its start and its end.
  EXPECT_EQ(corners.size(), 2u) << "no corner to go round";

  // Colliders nobody walks on or round do not count.
  y.place("Crate", {10, 0.5f, 10}, {1, 1, 1}, NavRole::None);
  y.engine->frame();
  EXPECT_EQ(y.nav().bakeCount(), 3);
}

TEST(Navigation, ObstaclesFarFromTheFloorAreNoPartOfTheMeshAndAGeometryBakedBeforeReusesItsMesh) {
  // The path query comes first because a pending change is baked only when the mesh is used; the
  // outline is then taken from the mesh as it now stands.
  auto outline = [](Yard& y) {
    std::vector<Vec3> segments;
    EXPECT_TRUE(y.nav().findPath({-15, 0, -15}, {15, 0, 15}, segments));  // bakes if it must
    y.nav().outline(segments);
    return segments;
  };
  // Another level's walls, far off: a fresh bake with them is the mesh without them.
  std::vector<Vec3> withFarWall;
  {
    // Kept in a block so that this engine is gone before the next yard starts its own.
    Yard far;
    far.place("OtherLevelWall", {400, 1, 150}, {76, 2, 1}, NavRole::Obstacle);
    withFarWall = outline(far);
  }
  Yard y;
  std::vector<Vec3> plain = outline(y);
  // Without this, two empty outlines would pass as equal.
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(withFarWall, plain);

  // Switched on after the first bake: nothing to bake again.
  auto switchOn = [&](const char* name, Vec3 at, Vec3 size) {
    // place() gives the role after the collider has come on, so the object is switched off and on
    // to come on again as an obstacle.
    y.place(name, at, size, NavRole::Obstacle);
    GameObject* o = y.engine->find(name);
    o->setActive(false);
    o->setActive(true);
    return o;
  };
  switchOn("LateFarWall", {-300, 1, 0}, {2, 2, 2});
  EXPECT_EQ(outline(y), plain);
  // A bake answered with a mesh kept from before still counts as a bake; meshesReused() tells the
  // two apart.
  EXPECT_EQ(y.nav().bakeCount(), 2);
  EXPECT_EQ(y.nav().meshesReused(), 1);

  // A crate on the floor is baked in; once it is gone the first mesh is back, as if baked afresh.
  // Where it stands is on the mesh until then; the same point asked about again is off it.
  Vec3 underCrate(-10, 0, -10), onMesh;
  ASSERT_TRUE(y.nav().nearestPoint(underCrate, onMesh));
  // A point already on the mesh comes back with its x unchanged.
  EXPECT_EQ(onMesh.x, underCrate.x);
  GameObject* crate = switchOn("Crate", {-10, 1, -10}, {4, 2, 4});
  ASSERT_TRUE(y.nav().nearestPoint(underCrate, onMesh));
  // The crate reaches 2 units from its centre, and the mesh keeps a further agent radius away, so
  // the nearest point is more than 2.4 off.
  EXPECT_GT(glm::length(Vec2(onMesh.x - underCrate.x, onMesh.z - underCrate.z)), 2.4f) << "off the crate, past the radius";
  std::vector<Vec3> withCrate = outline(y);
  EXPECT_NE(withCrate, plain);
  EXPECT_EQ(y.nav().meshesReused(), 1);
  std::vector<Vec3> corners;
  // The straight line along z -10 would cross the crate, which covers x -12 to -8.
  ASSERT_TRUE(y.nav().findPath({-14, 0, -10}, {-6, 0, -10}, corners));
  EXPECT_GT(corners.size(), 2u) << "round the crate";
  crate->setActive(false);
  EXPECT_EQ(outline(y), plain);
  EXPECT_EQ(y.nav().meshesReused(), 2);
  ASSERT_TRUE(y.nav().findPath({-14, 0, -10}, {-6, 0, -10}, corners));
  EXPECT_EQ(corners.size(), 2u) << "straight through where the crate stood";
  crate->setActive(true);
  EXPECT_EQ(outline(y), withCrate);
  // Both meshes, with and without the crate, are still in memory, so going back to either takes no
  // new one.
  EXPECT_EQ(y.nav().meshesReused(), 3);
}

TEST(Navigation, NothingMarkedWalkableBakesNothingAndAgentsStandStill) {
  QuietLog quiet;
  // A plain engine and not a Yard, since the yard marks its floor as walkable.
  Engine engine(EngineSettings{}, nullptr);
  GameObject* floor = engine.createObject("Floor");
  floor->addComponent<BoxCollider>()->size = {10, 1, 10};
  GameObject* o = engine.createObject("Soldier");
  auto* a = o->addComponent<NavAgent>();
  EXPECT_FALSE(engine.service<Navigation>().bake());
  // The result is not checked; what matters is that a request without a mesh moves nobody.
  a->setDestination({3, 0, 3});
  for (int i = 0; i < 30; ++i) engine.frame();
  EXPECT_EQ(o->transform().position(), Vec3(0));
}

// Eight agents start in a row with their goals in mirrored order, the first going from x -6 to 6
// and the last from 4.5 to -4.5. Their ways cross and the wall lies between, so avoidance has
// plenty to decide.
std::vector<Vec3> crowdRun() {
  Yard y;
  y.nav().bake();
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 8; ++i) agents.push_back(y.agent("S", {-6.0f + 1.5f * i, 0, -3}));
  for (size_t i = 0; i < agents.size(); ++i) agents[i]->setDestination({6.0f - 1.5f * static_cast<float>(i), 0, 12});
  for (int f = 0; f < 240; ++f) y.engine->frame();
  std::vector<Vec3> out;
  for (NavAgent* a : agents) out.push_back(a->transform().position());
  return out;
}

TEST(Navigation, ACrowdRunRepeatsBitForBit) {
  auto a = crowdRun(), b = crowdRun();
  ASSERT_EQ(a.size(), b.size());
  // Bytes are compared and not values, so even 0 against -0 would count as a difference.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(Vec3)), 0) << i;
  // They start at z -3; this keeps a crowd that never moved from passing as repeatable.
  EXPECT_GT(a[0].z, 0.0f) << "they did walk";
}

/// Agents standing apart, a pair overlapping (pushed apart, then still), one against the wall;
/// after a long wait one is sent off and the others stand aside as it passes. Every frame's poses.
std::vector<unsigned char> standingRun(bool skip, int& updates) {
  Yard y;
  // Set before any agent exists, so the whole run goes by one rule.
  y.nav().skipStandingCrowd = skip;
  std::vector<NavAgent*> agents{y.agent("Apart", {-10, 0, -5}), y.agent("PairA", {3, 0, 3}),
                                y.agent("PairB", {3.3f, 0, 3}), y.agent("AtTheWall", {0, 0, 4.1f})};
  std::vector<unsigned char> poses;
  // Appends position and rotation of each agent as raw bytes, in the order of the list, so two
  // runs can be compared exactly and a byte offset leads back to a frame.
  auto record = [&] {
    for (NavAgent* a : agents) {
      Vec3 p = a->transform().position();
      Quat q = a->transform().rotation();
      const auto* b = reinterpret_cast<const unsigned char*>(&p);
      poses.insert(poses.end(), b, b + sizeof p);
      b = reinterpret_cast<const unsigned char*>(&q);
      poses.insert(poses.end(), b, b + sizeof q);
    }
  };
  for (int f = 0; f < 300; ++f) y.engine->frame(), record();
  // The way to this goal ends close to the pair at z 3, so agents that have been standing still
  // must wake and react.
  agents[0]->setDestination({3, 0, 1});
  for (int f = 0; f < 200; ++f) y.engine->frame(), record();
  agents[0]->transform().setPosition({-8, 0, -8});  // moved by game code: placed again
  for (int f = 0; f < 200; ++f) y.engine->frame(), record();
  updates = y.nav().crowdUpdates();
  return poses;
}

TEST(Navigation, ACrowdStandingStillIsNotUpdatedAndEveryAgentDoesExactlyWhatItWouldHaveDone) {
  int every = 0, fewer = 0;
  std::vector<unsigned char> a = standingRun(false, every), b = standingRun(true, fewer);
  // 300 + 200 + 200 frames were run, and without skipping each one updates the crowd.
  EXPECT_EQ(every, 700);
  EXPECT_LT(fewer, every - 200) << "the waits were skipped";
  // std::mismatch below is given no end for the second list, so both must be equally long.
  ASSERT_EQ(a.size(), b.size());
  size_t first = std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin();
  // Divides the byte offset by the size of one frame, four poses. With a 12-byte position and a
  // 16-byte rotation that is 112, so a difference at byte 250 is in frame 2, counted from 0.
  EXPECT_EQ(first, a.size()) << "poses differ from frame " << first / (4 * (sizeof(Vec3) + sizeof(Quat)));
}

/// The yard's mesh as a fresh bake gives it, with all it was baked from.
ShippedNavMesh yardMesh(std::vector<Vec3>* outline = nullptr) {
  Yard y;
  // Must come before the bake, so that the mesh is made from the colliders and not loaded from
  // content.
  y.nav().useShippedMeshes = false;
  ShippedNavMesh m{"Yard", {}, {}};
  EXPECT_TRUE(y.nav().bake());
  EXPECT_TRUE(y.nav().currentMesh(m.key, m.data));
  if (outline) y.nav().outline(*outline);
  return m;
}

EngineSettings contentIn(const std::string& dir) {
  EngineSettings s;
  s.contentDir = dir;
  return s;
}

TEST(Navigation, AGeometryTheContentShipsAMeshForLoadsThatMeshAndAnyOtherBakesWithoutAWord) {
  std::vector<Vec3> baked;
  ShippedNavMesh mesh = yardMesh(&baked);
  TempDir dir;
  std::string path = NavMeshFile::pathIn(dir.path()), why;
  ASSERT_TRUE(NavMeshFile::write(path, {ShippedNavMesh{"Other", {1, 2, 3}, mesh.data}}, why)) << why;
  // The first write left a file for a key that no yard has, so a mesh found later proves that the
  // second write replaced it.
  ASSERT_TRUE(NavMeshFile::write(path, {mesh}, why)) << why;  // over the old one
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing left beside it";

  // From here on any warning comes from the loading yard, which is what the last check is about.
  Log::clearCapture();
  Yard y(contentIn(dir.path()));
  ASSERT_TRUE(y.nav().bake());
  EXPECT_EQ(y.nav().meshesShipped(), 1);
  ShippedNavMesh used{"Yard", {}, {}};
  ASSERT_TRUE(y.nav().currentMesh(used.key, used.data));
  // Compares name, key and data together; the name was set to the same "Yard" by hand, so key and
  // data decide.
  EXPECT_EQ(used, mesh) << "the very bytes a bake gives";
  std::vector<Vec3> loaded;
  y.nav().outline(loaded);
  EXPECT_EQ(loaded, baked);
  std::vector<Vec3> corners;
  EXPECT_TRUE(y.nav().findPath({0, 0, 0}, {0, 0, 10}, corners));
  EXPECT_GT(corners.size(), 2u) << "round the wall";

  // Baked again: the mesh in memory serves, as for any mesh baked before.
  ASSERT_TRUE(y.nav().bake());
  // The shipped count stays at 1, since the second bake finds the mesh in memory before it would
  // turn to the file.
  EXPECT_EQ(y.nav().meshesShipped(), 1);
  EXPECT_EQ(y.nav().meshesReused(), 1);
  // A crate on the floor is a geometry the content ships nothing for: it bakes.
  y.place("Crate", {-10, 1, -10}, {4, 2, 4}, NavRole::Obstacle);
  ASSERT_TRUE(y.nav().bake());
  EXPECT_EQ(y.nav().meshesShipped(), 1);
  EXPECT_EQ(y.nav().meshesReused(), 1);
  y.nav().outline(loaded);
  EXPECT_NE(loaded, baked);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(capturedAt(LogLevel::Warning).empty()) << capturedAt(LogLevel::Warning).front().text;
}

/// 64-bit FNV-1a, as the file's checksum is taken.
uint64_t fnv1a(const std::string& s) {
  uint64_t h = 14695981039346656037ull;
  // The loop variable is unsigned so that bytes from 0x80 up are not sign-extended before the xor.
  // The product wraps modulo 2^64, as the hash requires.
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

/// The bytes with `at` overwritten by `with` and the checksum taken again, as a careful forger would.
std::string rewritten(std::string bytes, size_t at, uint32_t with) {
  std::memcpy(bytes.data() + at, &with, sizeof with);
  // The last 8 bytes hold the checksum and are left out of what it covers. Taking it again lets
  // the reader get past that check to the field that was changed.
  uint64_t h = fnv1a(bytes.substr(0, bytes.size() - 8));
  std::memcpy(bytes.data() + bytes.size() - 8, &h, sizeof h);
  return bytes;
}

TEST(Navigation, AShippedMeshFileThatCannotBeUsedIsSaidInOneLineAndTheMeshIsBaked) {
  ShippedNavMesh mesh = yardMesh();
  const std::string good = NavMeshFile::encode({mesh});
  ShippedNavMesh cut = mesh;
  // Shortened before encoding, so the file around it is whole and its checksum is right; only the
  // check of the tile itself can object.
  cut.data.resize(cut.data.size() - 4);
  std::string damaged = good;
  // Flips a single bit and leaves the checksum as it was.
  damaged[good.size() / 2] ^= 0x10;
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    const char* says;  ///< in the warning; null: no warning at all
  };
  // The inner lambda holds its own copy of the bytes, so each case can write its file later in the
  // loop.
  auto bytes = [](std::string b) { return [b](const std::string& p) { writeBytes(p, b); }; };
  const Case cases[] = {
      {"missing", [](const std::string&) {}, nullptr},
      {"a directory", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, "is a directory"},
      {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, "is a FIFO"},
      {"endless", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }, "is a device"},
      {"too large", [](const std::string& p) {
         writeBytes(p, "");
         // Extends the file to one byte over the limit without writing that much data.
         ASSERT_EQ(::truncate(p.c_str(), NavMeshFile::kMaxBytes + 1), 0);
       },
       "is larger than"},
      {"empty", bytes(""), "not a navigation mesh file"},
      {"someone else's", bytes("MPNAVMSX" + good.substr(8)), "not a navigation mesh file"},
      {"cut short", bytes(good.substr(0, good.size() - 100)), "checksum does not match"},
      {"damaged", bytes(damaged), "checksum does not match"},
      {"another format", bytes(rewritten(good, 8, 2)), "format version 2, not 1"},
      {"another Detour", bytes(rewritten(good, 12, 6)), "Detour data version 6"},
      {"too many meshes", bytes(rewritten(good, 16, 1u << 30)), "more than any content has"},
      {"a mesh running past the end", bytes(rewritten(good, 20, 1u << 30)), "cut short"},
      {"a tile short of its counts", bytes(NavMeshFile::encode({cut})), "the mesh of \"Yard\" is not a whole Detour tile"},
      {"a tile that claims too few bytes", bytes(NavMeshFile::encode({ShippedNavMesh{"Yard", mesh.key, {1, 2, 3}}})),
       "not a whole Detour tile"},
      {"bytes after its meshes", bytes(rewritten(good, 16, 0)), "bytes left over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = NavMeshFile::pathIn(dir.path());
    // The file is put in place before the yard is made, so it is there whenever the engine first
    // looks.
    c.make(path);
    Log::clearCapture();
    Yard y(contentIn(dir.path()));
    ASSERT_TRUE(y.nav().bake());
    y.place("Crate", {-10, 1, -10}, {4, 2, 4}, NavRole::Obstacle);
    // A second, different geometry cannot be served from memory and needs a mesh of its own, so a
    // reader that tried the bad file again would warn twice.
    ASSERT_TRUE(y.nav().bake());
    EXPECT_EQ(y.nav().meshesShipped(), 0);
    EXPECT_EQ(y.nav().bakeCount(), 2);
    std::vector<LogLine> warnings = capturedAt(LogLevel::Warning);
    if (!c.says) {
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << "once, however many bakes";
    // The warning must name the file in quotes, so that whoever reads the log can find it.
    EXPECT_NE(warnings[0].text.find("\"" + path + "\""), std::string::npos) << warnings[0].text;
    EXPECT_NE(warnings[0].text.find(c.says), std::string::npos) << warnings[0].text;
    EXPECT_EQ(warnings[0].text.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace mp::test
