/*
 * Runs one scenario file and, in verbose mode, passes the log lines written meanwhile to the same
 * output, stamped with frame and times.
 */
#include "app/scenario_runner.h"

#include "app/scenario/run.h"
#include "platform/log.h"

#include <cstdio>

namespace mp::scenario {

namespace {

std::string fmt3(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

}  // namespace

FileResult runFile(const std::string& path, const RunOptions& options, const std::function<void(const std::string&)>& out) {
  Run run(path, options, out);
  if (options.verbose) {
    Log::setListener([&out](const LogLine& l) {
      out("[frame " + std::to_string(l.frame) + " t=" + fmt3(l.time) + " real=" + fmt3(l.realTime) + "] " +
          std::string(logLevelName(l.level)) + ": " + l.text);
    });
  }
  FileResult r = run.run();
  // The listener refers to the caller's out, which may not outlive this call.
  if (options.verbose) Log::setListener({});
  return r;
}

}  // namespace mp::scenario
