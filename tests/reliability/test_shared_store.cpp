// Two game processes on one data dir. The race: two processes start at the same moment on a data dir
// with no store and each writes its own entries; every entry of both must reach the file, and
// nothing may be set aside. The replay: a commit fails (a lock held past the busy timeout, a disk
// full for a moment), a second process writes meanwhile, and the next write of the first must
// replay only its own held changes, never erase what the other wrote nor the rows left out at open.
// MP_RACE_TRIALS / MP_RACE_ENTRIES, MP_SIDE_OPENS and MP_REPLAY_TRIALS set the lengths (make
// reliability runs 100 races of 2 x 3,000 writes, 10,000 opens among side files coming and going
// and 100 replays of each fault).
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "common/sql_fixture.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "reliability/faulty_vfs.h"
#include "reliability/reliability_util.h"

namespace mp {
namespace {

namespace fs = std::filesystem;
using rel::TempDir;

int errorLines() { return static_cast<int>(test::capturedAt(LogLevel::Error).size()); }

/// Files set aside in the data dir.
int setAside(const std::string& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    n += name.find(".corrupt") != std::string::npos || name.find(".newer") != std::string::npos;
  }
  return n;
}

/// Waits for the child until the deadline, then kills it; false when it had to be killed.
bool waitFor(pid_t pid, int& status, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

struct RaceOutcome {
  long lost = 0;
  int aside = 0, crashed = 0, hung = 0, failed = 0;  ///< failed: a child ran in memory or logged an error
};

RaceOutcome raceOnce(long entries) {
  RaceOutcome out;
  TempDir dir("mp_race");
  int go[2];
  if (pipe(go) != 0) return {entries * 2, 0, 0, 0, 1};
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    if (kids[k] == 0) {
      close(go[1]);
      char c;
      // Both start when the parent closes its end: the read returns in both at once.
      if (read(go[0], &c, 1) != 0) _exit(3);
      Log::clearCapture();
      auto s = ProgressStore::open(dir.path());
      if (s->isMemory()) _exit(10);
      for (long i = 0; i < entries; ++i) s->setInt(fmt::format("Game{}_{}", k, i), static_cast<int32_t>(i));
      s.reset();
      _exit(errorLines() == 0 ? 0 : 11);
    }
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : kids) {
    int status = 0;
    if (!waitFor(pid, status, std::chrono::seconds(120))) {
      ++out.hung;
    } else if (WIFSIGNALED(status)) {
      ++out.crashed;
    } else if (WEXITSTATUS(status) != 0) {
      ++out.failed;
    }
  }
  auto s = ProgressStore::open(dir.path());
  for (int k = 0; k < 2; ++k) {
    for (long i = 0; i < entries; ++i) out.lost += s->getInt(fmt::format("Game{}_{}", k, i), -1) != i;
  }
  out.aside = setAside(dir.path());
  return out;
}

class SharedStore : public ::testing::Test {
 protected:
  void SetUp() override { Log::clearCapture(); }
  test::QuietLog quiet;
};

TEST_F(SharedStore, TwoGamesStartingTogetherOnANewDataDirLoseNothingAndSetNothingAside) {
  const long trials = rel::envNumber("MP_RACE_TRIALS", 5);
  const long entries = rel::envNumber("MP_RACE_ENTRIES", 300);
  long lost = 0;
  int aside = 0, crashed = 0, hung = 0, failed = 0;
  for (long t = 0; t < trials; ++t) {
    SCOPED_TRACE("trial " + std::to_string(t));
    RaceOutcome o = raceOnce(entries);
    EXPECT_EQ(o.lost, 0) << "entries of one game never reached the file";
    EXPECT_EQ(o.aside, 0) << "a store was set aside";
    EXPECT_EQ(o.crashed + o.hung + o.failed, 0) << "a game crashed, hung, ran in memory or logged an error";
    lost += o.lost;
    aside += o.aside;
    crashed += o.crashed;
    hung += o.hung;
    failed += o.failed;
  }
  std::printf("two games on one store: %ld trials of 2 x %ld writes; %ld entries lost, %d stores set aside, "
              "%d in memory or with an error, %d crashed, %d hung\n",
              trials, entries, lost, aside, failed, crashed, hung);
}

// Another game's SQLite creates the log and the index beside the store when it starts writing and
// removes them when it closes, at any moment of this game's open. A side file that appears while
// the open looks at it is still a regular file, never a reason to set a sound store aside.
TEST_F(SharedStore, SideFilesComingAndGoingDuringAnOpenNeverSetTheStoreAside) {
  TempDir dir("mp_sides");
  {
    auto s = ProgressStore::open(dir.path());
    ASSERT_FALSE(s->isMemory());
    s->setInt("Kept", 7);
  }
  std::atomic<bool> stop{false};
  // Empty, regular side files: what SQLite leaves at the start of a log, harmless to a reader.
  std::thread other([&] {
    const std::string sides[] = {dir.file() + "-wal", dir.file() + "-shm"};
    for (unsigned n = 0; !stop.load(std::memory_order_relaxed); ++n) {
      const std::string& side = sides[n % 2];
      int fd = ::open(side.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
      ::unlink(side.c_str());
    }
  });
  const long opens = rel::envNumber("MP_SIDE_OPENS", 300);
  int aside = 0, wrong = 0;
  for (long i = 0; i < opens && aside == 0; ++i) {
    Log::clearCapture();
    auto s = ProgressStore::open(dir.path());
    wrong += s->isMemory() || s->getInt("Kept", -1) != 7 || errorLines() != 0;
    s.reset();
    aside = setAside(dir.path());
  }
  stop = true;
  other.join();
  EXPECT_EQ(aside, 0) << "a sound store was set aside";
  EXPECT_EQ(wrong, 0) << "an open ran in memory, lost the entry or logged an error";
}

// The other game may hold a lock at any moment of this one's open: the first game switching its
// fresh store to the log while the second checks it, the second finding it half-switched. Each lock
// of the open refused once as busy is waited out; the store is used, never left for memory.
TEST_F(SharedStore, ALockHeldByTheOtherGameAtAnyMomentOfTheOpenIsWaitedOut) {
  struct Vfs {
    Vfs() { rel::FaultyVfs::install(); }
    ~Vfs() {
      rel::FaultyVfs::disarm();
      rel::FaultyVfs::uninstall();
    }
  } vfs;
  for (bool existing : {false, true}) {
    auto prepare = [&](TempDir& dir) {
      if (!existing) return;
      auto s = ProgressStore::open(dir.path());
      s->setInt("Kept", 7);
    };
    uint64_t locks = 0;
    {
      TempDir dir("mp_busy");
      prepare(dir);
      rel::FaultyVfs::arm(rel::FaultKind::Lock, 0);
      auto s = ProgressStore::open(dir.path());
      locks = rel::FaultyVfs::calls();
    }
    ASSERT_GT(locks, 0u);
    for (uint64_t n = 1; n <= locks; ++n) {
      SCOPED_TRACE(fmt::format("{} store, lock {} of {} held elsewhere", existing ? "an existing" : "a new", n, locks));
      TempDir dir("mp_busy");
      prepare(dir);
      Log::clearCapture();
      rel::FaultyVfs::armBusy(n);
      {
        auto s = ProgressStore::open(dir.path());
        rel::FaultyVfs::disarm();
        EXPECT_FALSE(s->isMemory());
        EXPECT_EQ(errorLines(), 0) << (errorLines() ? test::capturedAt(LogLevel::Error)[0].text : "");
        s->setInt("Written", 1);
      }
      auto again = ProgressStore::open(dir.path());
      EXPECT_EQ(again->getInt("Written", -1), 1);
      EXPECT_EQ(again->getInt("Kept", -1), existing ? 7 : -1);
      EXPECT_EQ(setAside(dir.path()), 0);
    }
  }
}

enum class Fault { HeldLock, FullDisk };
enum class FailingOp { Set, Delete, Clear };

struct ReplayOutcome {
  int erased = 0;     ///< entries of the other process, or rows left out at open, gone
  int ownLost = 0;    ///< this run's changes not in the file
  int crashed = 0;
  int code = 0;       ///< the child's own verdict
};

constexpr int kBefore = 10;

ReplayOutcome replayOnce(Fault fault, FailingOp op) {
  ReplayOutcome out;
  TempDir dir("mp_replay");
  {
    auto s = ProgressStore::open(dir.path());
    for (int i = 0; i < kBefore; ++i) s->setInt("Before" + std::to_string(i), i);
  }
  // A row of an unknown form, left out at open: no write of the game may remove it.
  if (!test::sqlExec(dir.file(), "PRAGMA ignore_check_constraints=1; INSERT INTO entries VALUES ('Odd', 7, 1);").empty()) {
    out.code = 99;
    return out;
  }
  int code = rel::inChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    auto s = ProgressStore::open(dir.path());
    if (s->isMemory()) return 10;
    Log::clearCapture();
    sqlite3* holder = nullptr;
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    if (fault == Fault::HeldLock) {
      if (sqlite3_open(dir.file().c_str(), &holder) != SQLITE_OK) return 11;
      if (sqlite3_exec(holder, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK) return 11;
    } else {
      rlimit tight = old;
      tight.rlim_cur = static_cast<rlim_t>(fs::file_size(dir.file() + "-wal"));
      setrlimit(RLIMIT_FSIZE, &tight);
    }
    switch (op) {
      case FailingOp::Set: s->setInt("Failed", 1); break;
      case FailingOp::Delete: s->deleteKey("Before3"); break;
      case FailingOp::Clear: s->deleteAll(); break;
    }
    if (errorLines() != 1) return 12;
    if (holder) {
      sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
      sqlite3_close(holder);
    } else {
      setrlimit(RLIMIT_FSIZE, &old);
    }
    // The other game writes and is acknowledged while this one still holds its failed change.
    int other = rel::inChild([&] {
      Log::clearCapture();
      auto o = ProgressStore::open(dir.path());
      if (o->isMemory()) return 20;
      o->setInt("Other", 42);
      return errorLines() == 0 ? 0 : 21;
    });
    if (other != 0) return other;
    Log::clearCapture();
    s->setInt("After", 2);
    return errorLines() == 0 ? 0 : 13;
  });
  out.code = code;
  if (code >= 128) ++out.crashed;
  auto s = ProgressStore::open(dir.path());
  out.erased += s->getInt("Other", -1) != 42;
  out.erased += test::sqlCount(dir.file(), "SELECT count(*) FROM entries WHERE key = 'Odd'") != 1;
  out.ownLost += s->getInt("After", -1) != 2;
  for (int i = 0; i < kBefore; ++i) {
    const bool gone = op == FailingOp::Clear || (op == FailingOp::Delete && i == 3);
    out.ownLost += s->hasKey("Before" + std::to_string(i)) == gone;
  }
  if (op == FailingOp::Set) out.ownLost += s->getInt("Failed", -1) != 1;
  return out;
}

TEST_F(SharedStore, AFailedCommitReplaysOnlyItsOwnChangesAndErasesNothingAnotherProcessWrote) {
  const long trials = rel::envNumber("MP_REPLAY_TRIALS", 3);
  for (Fault fault : {Fault::HeldLock, Fault::FullDisk}) {
    const char* name = fault == Fault::HeldLock ? "a lock held past the busy timeout" : "a disk full for a moment";
    int erased = 0, ownLost = 0, crashed = 0, wrong = 0;
    for (long t = 0; t < trials; ++t) {
      const auto op = static_cast<FailingOp>(t % 3);
      SCOPED_TRACE(fmt::format("{}, trial {} ({})", name, t,
                               op == FailingOp::Set ? "a write" : op == FailingOp::Delete ? "a removal" : "a clear"));
      ReplayOutcome o = replayOnce(fault, op);
      EXPECT_EQ(o.code, 0) << "10: in memory, 11: could not hold the lock, 12: not one error for the failed "
                              "commit, 13: the replay logged an error, 20/21: the other process could not write";
      EXPECT_EQ(o.erased, 0) << "the replay erased what another process wrote or a row left out at open";
      EXPECT_EQ(o.ownLost, 0) << "the replay lost a change of this run";
      erased += o.erased;
      ownLost += o.ownLost;
      crashed += o.crashed;
      wrong += o.code != 0 && o.crashed == 0;
    }
    std::printf("failed commit, %s: %ld trials; %d entries erased, %d own changes lost, %d wrong verdicts, "
                "%d crashed\n",
                name, trials, erased, ownLost, wrong, crashed);
  }
}

}  // namespace
}  // namespace mp
