/*
 * Bakes navigation meshes from the content's scenes, compares them with the shipped mesh file, and
 * runs the check-content verb on top of both. runCheckContent validates the content first, and
 * goes on to write a fresh bake or to compare the shipped file only when that found no fault.
 * Writing and comparing both use bakeContentNavigation, so a file just written is measured by the
 * procedure that made it. Faults travel as lines of text, and an empty list means success at each
 * stage.
 */
#include "app/check_content.h"

#include "app/game_types.h"
#include "app/verbs.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/nav_agent.h"
#include "platform/navigation.h"
#include "platform/progress_store.h"

#include <algorithm>
#include <cstdio>

namespace mp {

std::vector<ShippedNavMesh> bakeContentNavigation(const std::string& contentDir, std::vector<std::string>& faults) {
  registerGameTypes();
  std::vector<ShippedNavMesh> meshes;
  auto store = ProgressStore::inMemory();
  EngineSettings settings;
  settings.contentDir = contentDir;
  Engine engine(settings, store.get());
  Navigation& nav = engine.service<Navigation>();
  // Must be set before the first scene loads: with shipped meshes in use, the comparison could end
  // up checking the file against itself.
  nav.useShippedMeshes = false;
  std::vector<std::string> order = engine.buildOrder();
  for (const std::string& name : order) {
    std::vector<std::string> errors = engine.loadNow(name);
    faults.insert(faults.end(), errors.begin(), errors.end());
    // Only a scene with agents in it walks its mesh in play; another is baked when first asked.
    ShippedNavMesh m{name, {}, {}};
    // The order of the tests matters: bake() has to succeed before currentMesh() fills in the key
    // and data. A scene with load errors is left out here, but its errors are already in faults.
    if (!errors.empty() || !engine.findObjectOfType<NavAgent>(true) || !nav.bake() || !nav.currentMesh(m.key, m.data))
      continue;
    // Scenes that share a geometry key get one entry, under the name of the first in build order.
    bool seen = std::any_of(meshes.begin(), meshes.end(), [&](const ShippedNavMesh& o) { return o.key == m.key; });
    if (!seen) meshes.push_back(std::move(m));
  }
  return meshes;
}

std::vector<std::string> navigationFileFaults(const std::string& contentDir) {
  std::string path = NavMeshFile::pathIn(contentDir), why;
  std::vector<ShippedNavMesh> shipped;
  std::string refresh = std::string("; `") + kBakeNavigationCommand + "` writes it afresh";
  switch (NavMeshFile::read(path, shipped, why)) {
    case NavMeshFile::Status::Missing: return {};
    case NavMeshFile::Status::Bad: return {why + refresh};
    case NavMeshFile::Status::Ok: break;
  }
  std::vector<std::string> faults;
  std::vector<ShippedNavMesh> fresh = bakeContentNavigation(contentDir, faults);
  // Load faults are returned instead of a comparison, because a bake that lacks scenes would
  // differ for that reason alone.
  if (!faults.empty() || fresh == shipped) return faults;
  // Name the scenes whose mesh is not what they bake now, or that bake one the file lacks.
  std::string scenes;
  auto name = [&scenes](const std::string& scene) { scenes += (scenes.empty() ? "\"" : ", \"") + scene + "\""; };
  for (const ShippedNavMesh& m : fresh)
    if (std::find(shipped.begin(), shipped.end(), m) == shipped.end()) name(m.scene);
  // A scene whose mesh changed was named by the loop above, so none_of keeps it from being named
  // twice. With A (old) and B shipped and only A (new) baked, the first loop names A and this one
  // B.
  for (const ShippedNavMesh& m : shipped)
    if (std::find(fresh.begin(), fresh.end(), m) == fresh.end() &&
        std::none_of(fresh.begin(), fresh.end(), [&](const ShippedNavMesh& f) { return f.scene == m.scene; }))
      name(m.scene);
  return {"\"" + path + "\": its navigation meshes are not what the content bakes now (" + scenes + ")" + refresh};
}

int runCheckContent(const CommonOptions& common, bool bakeNavigation) {
  registerGameTypes();
  Log::setStderr(false);
  EngineSettings settings;
  settings.contentDir = common.contentDir;
  std::vector<std::string> faults;
  {
    // The block destroys this engine before bakeContentNavigation builds its own.
    Engine engine(settings, nullptr);
    faults = engine.content().checkAll(engine);
  }
  std::string written;
  if (faults.empty() && bakeNavigation) {
    // Baked only from content that is clean: a fault would leave a level out.
    std::vector<ShippedNavMesh> meshes = bakeContentNavigation(common.contentDir, faults);
    std::string path = NavMeshFile::pathIn(common.contentDir), why;
    if (faults.empty() && !NavMeshFile::write(path, meshes, why)) faults.push_back(why);
    if (faults.empty())
      written = std::to_string(meshes.size()) + " navigation mesh" + (meshes.size() == 1 ? "" : "es") + " written to " + path;
  } else if (faults.empty()) {
    faults = navigationFileFaults(common.contentDir);
  }
  Log::setStderr(true);
  for (auto& f : faults) std::printf("%s\n", f.c_str());
  if (!written.empty()) std::printf("%s\n", written.c_str());
  if (faults.empty()) {
    std::printf("content is clean: %s\n", common.contentDir.c_str());
    return 0;
  }
  std::printf("%zu fault%s in %s\n", faults.size(), faults.size() == 1 ? "" : "s", common.contentDir.c_str());
  return 1;
}

}  // namespace mp
