// `motorpool run`: every file in its own fresh run of the game, one summary line at the end.
#include "app/game_types.h"
#include "app/scenario_fixture_types.h"
#include "app/scenario_runner.h"
#include "app/verbs.h"
#include "platform/ad_simulation.h"
#include "platform/log.h"

#include <cstdio>

namespace mp {

int runScenarios(const CommonOptions& common, const ScenarioOptions& options) {
  registerGameTypes();
  registerScenarioFixtureTypes();
  Log::setStderr(false);
  scenario::RunOptions run;
  run.contentDir = common.contentDir;
  run.dataDir = common.dataDir;
  run.dataDirGiven = options.dataDirGiven;
  run.verbose = options.verbose;
  auto out = [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  };
  int passed = 0, failed = 0, skipped = 0;
  bool error = false;
  for (const std::string& file : options.files) {
    scenario::FileResult r = scenario::runFile(file, run, out);
    passed += r.passed;
    failed += r.failed;
    skipped += r.skipped ? 1 : 0;
    error = error || r.error;
  }
  std::string last = std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
  if (skipped) last += ", " + std::to_string(skipped) + " skipped";
  out(last);
  std::fflush(stdout);
  Log::setStderr(true);
  if (error) return 2;
  return failed ? 1 : 0;
}

int printAdOptions() {
  std::printf("ads NETWORK OPTION VALUE, NETWORK admob or orvel; each network's options:\n");
  for (const std::string& line : AdSimulation::optionHelp()) std::printf("  %s\n", line.c_str());
  return 0;
}

}  // namespace mp
