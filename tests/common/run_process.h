// Runs a program for a test, as an argument vector (never through a shell), and collects what it
// prints.
#pragma once

#include <string>
#include <vector>

namespace mp::test {

struct ProcessResult {
  int status = -1;     ///< exit status, or -1 when it did not exit normally or could not start
  std::string output;  ///< what it wrote to stdout (and stderr, when merged)
};

/// Runs argv[0] (looked up on PATH) with the arguments, waits for it, and returns its exit status
/// and output. `env` entries ("NAME=value") are added to the environment.
ProcessResult runProcess(const std::vector<std::string>& argv, bool mergeStderr = true,
                         const std::vector<std::string>& env = {});

/// Splits a line of arguments at blanks ("run --data-dir D file.scn"); no quoting.
std::vector<std::string> splitArgs(const std::string& line);

/// Whether a program of that name is on PATH.
bool onPath(const std::string& program);

}  // namespace mp::test
