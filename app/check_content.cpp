/*
 * Checks all content in an engine that has no progress store, prints one line per fault and
 * returns 0 for none, else 1.
 */
#include "app/game_types.h"
#include "app/verbs.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/log.h"

#include <cstdio>

namespace mp {

int runCheckContent(const CommonOptions& common) {
  registerGameTypes();
  Log::setStderr(false);
  EngineSettings settings;
  settings.contentDir = common.contentDir;
  // Outside the block so that the faults outlive the engine, which ends before logging to stderr
  // resumes.
  std::vector<std::string> faults;
  {
    Engine engine(settings, nullptr);
    faults = engine.content().checkAll(engine);
  }
  Log::setStderr(true);
  for (auto& f : faults) std::printf("%s\n", f.c_str());
  if (faults.empty()) {
    std::printf("content is clean: %s\n", common.contentDir.c_str());
    return 0;
  }
  std::printf("%zu fault%s in %s\n", faults.size(), faults.size() == 1 ? "" : "s", common.contentDir.c_str());
  return 1;
}

}  // namespace mp
