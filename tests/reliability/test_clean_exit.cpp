// A stop signal (SIGTERM, SIGINT) in the middle of a run: the program finishes the frame it is in,
// closes the progress store (no write-ahead log is left beside it) and exits 0, saying it stopped.
// The window game's own case is among the window tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/progress_store.h"
#include "reliability/reliability_util.h"

namespace mp {
namespace {

namespace fs = std::filesystem;
using rel::TempDir;
using rel::writeBytes;

/// Whether the process has a handler of its own for the signal (so it is past its start-up).
bool catches(pid_t pid, int sig) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1u;
  }
  return false;
}

bool waitUntil(const std::function<bool()>& cond, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

struct Stopped {
  int status = -1;  ///< exit status, 128 + signal, or -1 when it had to be killed
  std::string output;
  bool endedFirst = false;  ///< the run was over before the signal could be sent (a short run)
};

/// Starts the program, waits for `ready` (and for its signal handlers), sends sig, and waits.
Stopped stopMidway(const std::vector<std::string>& args, int sig, const std::function<bool()>& ready,
                   const std::string& outFile) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Stopped out;
  int status = 0;
  bool started = waitUntil([&] {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      out.endedFirst = true;
      return true;
    }
    return catches(pid, sig) && ready();
  }, std::chrono::seconds(60));
  if (out.endedFirst) return out;
  kill(pid, started ? sig : SIGKILL);
  bool ended = waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(60));
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (started && ended) out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(outFile);
  std::stringstream ss;
  ss << in.rdbuf();
  out.output = ss.str();
  return out;
}

TEST(CleanExit, AStopSignalFinishesTheFrameClosesTheStoreAndExitsZero) {
  TempDir d("mp_stop");
  const std::string scn = d.path() + "/long.scn";
  // A run that writes and then plays for far longer than the test waits.
  writeBytes(scn, "boot\nstore set Probe int 7\nwait 100000000\n");
  std::string recording = "motorpool-recording 1\ncontent " MP_TEST_DIR "/fixtures/window\nscene Menu\nstart\n";
  for (int i = 0; i < 200000; ++i) recording += "frame 0.016666666666666666\n";
  const std::string rec = d.path() + "/long.rec";
  writeBytes(rec, recording);

  struct Case {
    const char* name;
    int sig;
    std::vector<std::string> args;
    bool store;  ///< it runs on the data dir's store
  };
  const std::string data = d.path() + "/data";
  const std::vector<Case> cases = {
      {"run, SIGTERM", SIGTERM, {MP_MOTORPOOL_EXE, "run", "--data-dir", data, scn}, true},
      {"run, SIGINT", SIGINT, {MP_MOTORPOOL_EXE, "run", "--data-dir", data, scn}, true},
      {"autoplay, SIGTERM", SIGTERM, {MP_MOTORPOOL_EXE, "autoplay", "--data-dir", data}, true},
      {"replay, SIGINT", SIGINT, {MP_MOTORPOOL_EXE, "replay", rec}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove_all(data, ec);
    const std::string wal = data + "/progress.db-wal";
    // The store is open (its log exists) before the signal comes, so there is a store to close.
    auto ready = [&] { return !c.store || fs::exists(wal); };
    Stopped r;
    // A loaded machine may leave the program time to end by itself first; that is no stop, so
    // the case runs again.
    for (int attempt = 0; attempt < 5 && (attempt == 0 || r.endedFirst); ++attempt) {
      fs::remove_all(data, ec);
      r = stopMidway(c.args, c.sig, ready, d.path() + "/out.txt");
    }
    ASSERT_NE(r.status, -1) << "the program did not start or did not end\n" << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string said = std::string("stopped by ") + (c.sig == SIGTERM ? "SIGTERM" : "SIGINT");
    EXPECT_NE(r.output.find(said), std::string::npos) << r.output;
    if (c.store) {
      EXPECT_FALSE(fs::exists(wal)) << "the store was not closed";
      Log::setStderr(false);
      Log::clearCapture();
      auto s = ProgressStore::open(data);
      EXPECT_TRUE(Log::captured().empty());
      if (c.args[1] == std::string("run")) {
        EXPECT_EQ(s->getInt("Probe", -1), 7);
      }
      Log::setStderr(true);
    }
  }
}

}  // namespace
}  // namespace mp
