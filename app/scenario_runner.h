// Plays one scenario file headless: a fresh run of the game per file, its commands in order, its
// expectations checked and reported as FAIL, SKIP and error lines.
#pragma once

#include <functional>
#include <string>

namespace mp::scenario {

struct RunOptions {
  std::string contentDir;
  std::string dataDir;        ///< the progress store's folder when dataDirGiven
  bool dataDirGiven = false;  ///< the store is the data dir's, not a fresh one in memory
  bool verbose = false;
};

struct FileResult {
  int passed = 0;
  int failed = 0;
  bool skipped = false;
  bool error = false;  ///< the file could not be run to its end
  bool stopped = false;  ///< a stop signal ended the run after a frame (no file after it runs)
};

/// Runs the file at `path`; every output line goes to `out`, without its newline.
FileResult runFile(const std::string& path, const RunOptions& options, const std::function<void(const std::string&)>& out);

}  // namespace mp::scenario
