// `motorpool run`: every file in its own fresh run of the game, one summary line at the end.
#include "app/game_types.h"
#include "app/scenario/verb_table.h"
#include "app/scenario_fixture_types.h"
#include "app/scenario_runner.h"
#include "app/verbs.h"
#include "platform/ad_simulation.h"
#include "platform/log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace mp {

namespace {

namespace fs = std::filesystem;

/// The files a path given to `run` stands for: a folder, every *.scn file below it in path order;
/// anything else, itself (a missing or unreadable file is reported when it runs). A folder with
/// none, or one that cannot be read, gives an error line in place of its files.
struct Expanded {
  std::vector<std::string> files;
  std::string error;
};

Expanded expand(const std::string& path) {
  Expanded e;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) {
    e.files.push_back(path);
    return e;
  }
  auto options = fs::directory_options::skip_permission_denied;
  for (fs::recursive_directory_iterator it(path, options, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (it->path().extension() == ".scn" && it->is_regular_file(fileEc)) e.files.push_back(it->path().string());
  }
  if (ec) {
    e.files.clear();
    e.error = path + ":0: error: cannot read the folder (" + ec.message() + ")";
    return e;
  }
  std::sort(e.files.begin(), e.files.end());
  if (e.files.empty()) e.error = path + ":0: error: no scenario files (*.scn) in this folder or below it";
  return e;
}

}  // namespace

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
  bool stopped = false;
  for (const std::string& given : options.files) {
    Expanded expanded = expand(given);
    if (!expanded.error.empty()) {
      out(expanded.error);
      error = true;
    }
    for (const std::string& file : expanded.files) {
      scenario::FileResult r = scenario::runFile(file, run, out);
      passed += r.passed;
      failed += r.failed;
      skipped += r.skipped ? 1 : 0;
      error = error || r.error;
      stopped = r.stopped;
      if (stopped) break;
    }
    if (stopped) break;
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
  std::printf("  (K is a kind: admob interstitial, rewarded, small, medium; orvel interstitial, rewarded, small)\n");
  for (const std::string& line : AdSimulation::optionHelp()) std::printf("  %s\n", line.c_str());
  return 0;
}

int printScenarioLanguage() {
  for (const scenario::ReferenceTable& t : scenario::referenceTables())
    std::printf("## %s\n\n%s\n", t.title.c_str(), t.markdown.c_str());
  return 0;
}

}  // namespace mp
