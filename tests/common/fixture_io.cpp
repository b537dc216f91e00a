/*
 * Gives tests disposable directories, raw file access, filtered log lines and forked children. A
 * test can write a file under a TempDir, let a child work on it, then read back what survived.
 * inChild waits for its child itself, while forkPiped returns at once and leaves the waiting and
 * the read end to the caller.
 */
#include "common/fixture_io.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mp::test {

namespace fs = std::filesystem;

TempDir::TempDir(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "_XXXXXX";
  // mkdtemp fills in the X's in place, so it needs tmpl's own writable buffer.
  const char* made = mkdtemp(tmpl.data());
  if (!made) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  path_ = made ? made : "";
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto& e : fs::recursive_directory_iterator(path_, ec)) {
    // The iterator opens a subdirectory only on its next step, so even a folder of mode 000 can be
    // entered by then.
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
  }
  fs::remove_all(path_, ec);
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<LogLine> capturedAt(LogLevel level) {
  std::vector<LogLine> out;
  for (const auto& l : Log::captured())
    if (l.level == level) out.push_back(l);
  return out;
}

int inChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    int code = 1;
    try {
      code = body();
    } catch (...) {
      code = 2;
    }
    // _exit skips the exit handlers and stdio buffers inherited from the parent.
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

PipedChild forkPiped(const std::function<void(int toParent)>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (pid == 0) {
    close(fds[0]);
    body(fds[1]);
    _exit(0);
  }
  // With its own write end open, the parent would never read end of file after the child exits.
  close(fds[1]);
  return {pid, fds[0]};
}

}  // namespace mp::test
