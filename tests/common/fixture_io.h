// Temporary folders, file bytes, captured log lines and forked children, for tests of what
// survives crashes and bad files.
#pragma once

#include "platform/log.h"
#include "platform/non_copyable.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace mp::test {

/// A fresh directory under /tmp, removed with everything in it (whatever its modes) at the end.
class TempDir : NonCopyable {
 public:
  explicit TempDir(const char* prefix = "mp_test");
  ~TempDir();
  const std::string& path() const { return path_; }
  /// Where the progress store keeps its file in this directory.
  std::string file() const { return path_ + "/progress.db"; }

 private:
  std::string path_;
};

/// The whole file, or "" when it cannot be read.
std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

/// Keeps the log off stderr from its construction to its destruction (also when an assertion
/// ends the test early).
struct QuietLog : NonCopyable {
  QuietLog() { Log::setStderr(false); }
  ~QuietLog() { Log::setStderr(true); }
};

/// The captured log lines of one level, oldest first.
std::vector<LogLine> capturedAt(LogLevel level);

/// Runs body in a forked child and returns its exit status (or 128 + the signal that ended it).
/// The child never returns into the test framework.
int inChild(const std::function<int()>& body);

/// A forked child holding the write end of a pipe to its parent.
struct PipedChild {
  pid_t pid = -1;      ///< -1 when the pipe or the fork failed
  int fromChild = -1;  ///< the read end, for the parent to read and close
};
/// Forks a child that runs body with the pipe's write end, then exits with status 0 unless body
/// ends it first; it never returns into the test framework.
PipedChild forkPiped(const std::function<void(int toParent)>& body);

}  // namespace mp::test
