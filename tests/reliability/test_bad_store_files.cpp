// Hostile progress files met by the whole program: the real `motorpool` binary runs a tiny scenario
// on a data dir holding a bad file, and must start, set the unreadable file aside under a clear name
// with one warning naming both paths, and run with defaults (or in memory, with an error line, where
// nothing can be written). A readable file is never lost. The store's own tests cover the store
// alone; these add the faults no store test makes (a read-only dir holding a bad file, a full disk
// at creation and after it) and run every case through the program, where its runner is built.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "reliability/reliability_util.h"

namespace mp {
namespace {

namespace fs = std::filesystem;
using rel::readBytes;
using rel::TempDir;
using rel::writeBytes;

struct ProgramRun {
  int status = -1;  ///< exit status, or 128 + signal
  std::string output;  ///< stdout and stderr together
};

/// Runs the program with `prepare` applied in the child first (privileges, limits). The output
/// comes through a pipe, which a file-size limit does not cut.
ProgramRun runProgram(const std::vector<std::string>& args, const std::function<bool()>& prepare) {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], 1);
    dup2(out[1], 2);
    if (!prepare()) _exit(77);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  ProgramRun r;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) r.output.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

std::vector<std::string> linesWith(const std::string& text, const std::string& word) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.find(word) != std::string::npos) out.push_back(line);
    start = end + 1;
  }
  return out;
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

/// A real store holding UnlockedLevels = 6 and enough entries to span pages.
void writeGoodStore(const std::string& dir) {
  auto s = ProgressStore::open(dir);
  for (int i = 0; i < 200; ++i) s->setInt("Entry" + std::to_string(i) + std::string(60, 'x'), i);
  s->setInt("UnlockedLevels", 6);
}

std::string goodStoreBytes() {
  TempDir d;
  writeGoodStore(d.path());
  return readBytes(d.file());
}

std::string newerStoreBytes() {
  TempDir d;
  sqlite3* db = nullptr;
  sqlite3_open(d.file().c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA application_id=1297109075; PRAGMA user_version=99; CREATE TABLE entries2 (k TEXT, v);"
               "INSERT INTO entries2 VALUES ('UnlockedLevels', 5);",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return readBytes(d.file());
}

bool readOnlyAsUser(const std::string& dir) {
  if (!rel::dropRoot()) return false;
  return access(dir.c_str(), W_OK) != 0;
}

bool fileSizeLimit(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec: a write past the limit fails with EFBIG
  rlimit r{bytes, bytes};
  return setrlimit(RLIMIT_FSIZE, &r) == 0;
}

struct Case {
  const char* name;
  /// Puts the bad file (or folder) in place; returns the bytes that must survive somewhere.
  std::function<std::string(const TempDir&)> prepare;
  /// Applied in the child that runs the program.
  std::function<bool(const TempDir&)> inChild;
  const char* aside;  ///< the label of the set-aside file, or null when the run is in memory
  bool readsOldEntries;  ///< the run sees UnlockedLevels = 6
  bool writesLast;       ///< a later run sees what this one wrote
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"garbage", [](const TempDir& d) { writeBytes(d.file(), std::string(5000, 'G') + "not a store"); return readBytes(d.file()); },
       [](const TempDir&) { return true; }, "corrupt", false, true},
      {"truncated", [](const TempDir& d) { std::string b = goodStoreBytes(); writeBytes(d.file(), b.substr(0, b.size() / 3)); return readBytes(d.file()); },
       [](const TempDir&) { return true; }, "corrupt", false, true},
      {"zeroed", [](const TempDir& d) { writeBytes(d.file(), std::string(goodStoreBytes().size(), '\0')); return readBytes(d.file()); },
       [](const TempDir&) { return true; }, "corrupt", false, true},
      {"newer schema", [](const TempDir& d) { writeBytes(d.file(), newerStoreBytes()); return readBytes(d.file()); },
       [](const TempDir&) { return true; }, "newer", false, true},
      {"a directory where the file should be",
       [](const TempDir& d) { fs::create_directory(d.file()); writeBytes(d.file() + "/keep", "mine"); return std::string("mine"); },
       [](const TempDir&) { return true; }, nullptr, false, false},
      {"a read-only data dir with a good store",
       [](const TempDir& d) { writeGoodStore(d.path()); chmod(d.file().c_str(), 0444); chmod(d.path().c_str(), 0555); return readBytes(d.file()); },
       [](const TempDir& d) { return readOnlyAsUser(d.path()); }, nullptr, true, false},
      {"a read-only data dir with a garbage file",
       [](const TempDir& d) { writeBytes(d.file(), "garbage garbage garbage"); chmod(d.path().c_str(), 0555); return readBytes(d.file()); },
       [](const TempDir& d) { return readOnlyAsUser(d.path()); }, nullptr, false, false},
      {"a full disk before the store exists",
       [](const TempDir&) { return std::string(); }, [](const TempDir&) { return fileSizeLimit(0); }, nullptr, false, false},
      {"a full disk with a good store",
       [](const TempDir& d) { writeGoodStore(d.path()); return readBytes(d.file()); },
       [](const TempDir& d) { return fileSizeLimit(static_cast<rlim_t>(fs::file_size(d.file()))); }, nullptr, true, false},
      {"a full disk with a garbage file",
       [](const TempDir& d) { writeBytes(d.file(), "garbage garbage garbage"); return readBytes(d.file()); },
       [](const TempDir&) { return fileSizeLimit(0); }, "corrupt", false, false},
  };
  return all;
}

/// Where the bytes the case put in place are after the run.
std::string keptBytes(const TempDir& d, const Case& c) {
  if (c.aside) return readBytes(d.file() + "." + c.aside + "-1");
  if (fs::is_directory(d.file())) return readBytes(d.file() + "/keep");
  return readBytes(d.file());
}

void giveBack(const TempDir& d) {
  chmod(d.path().c_str(), 0777);
  if (fs::is_regular_file(d.file())) chmod(d.file().c_str(), 0666);
}

const char* kProbe =
    "boot\n"
    "frames 10\n"
    "store set Probe int 7\n"
    "expect store Probe == 7\n";

TEST(BadStoreFiles, TheProgramStartsSetsTheBadFileAsideWithOneWarningAndKeepsEveryReadableFile) {
  TempDir scripts("mp_scn");
  const std::string probe = scripts.path() + "/probe.scn", old = scripts.path() + "/old.scn",
                    later = scripts.path() + "/later.scn";
  writeBytes(probe, kProbe);
  writeBytes(old, "boot\nexpect store UnlockedLevels == 6\n");
  writeBytes(later, "expect store Probe == 7\n");
  chmod(scripts.path().c_str(), 0755);
  for (auto* f : {&probe, &old, &later}) chmod(f->c_str(), 0644);

  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    TempDir d;
    chmod(d.path().c_str(), 0777);
    const std::string bytes = c.prepare(d);
    ProgramRun r = runProgram({MP_MOTORPOOL_EXE, "run", "--verbose", "--data-dir", d.path(), probe},
                       [&] { return c.inChild(d); });
    if (contains(r.output, "not built yet")) GTEST_SKIP() << "the scenario runner is not built yet: " << r.output;
    if (r.status == 77) {
      std::printf("%s: skipped, cannot drop to an unprivileged user here\n", c.name);
      giveBack(d);
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(linesWith(r.output, "ERROR: AddressSanitizer").empty()) << r.output;
    auto warnings = linesWith(r.output, "warning: progress store");
    auto errors = linesWith(r.output, "error: progress store");
    if (c.aside) {
      const std::string aside = d.file() + "." + c.aside + "-1";
      ASSERT_EQ(warnings.size(), 1u) << r.output;
      EXPECT_TRUE(contains(warnings[0], "\"" + d.file() + "\"") && contains(warnings[0], "\"" + aside + "\""))
          << warnings[0];
    } else {
      EXPECT_TRUE(warnings.empty()) << r.output;
      EXPECT_GE(errors.size(), 1u) << "a store that cannot be written says so\n" << r.output;
    }
    EXPECT_TRUE(keptBytes(d, c) == bytes) << "the file as found must be kept";
    if (c.readsOldEntries) {
      ProgramRun o = runProgram({MP_MOTORPOOL_EXE, "run", "--data-dir", d.path(), old}, [&] { return c.inChild(d); });
      EXPECT_EQ(o.status, 0) << "the readable entries were not read\n" << o.output;
    }
    giveBack(d);
    ProgramRun l = runProgram({MP_MOTORPOOL_EXE, "run", "--data-dir", d.path(), later}, [] { return true; });
    EXPECT_EQ(l.status, c.writesLast ? 0 : 1) << l.output;
    // A file set aside is never touched again; a live store is the game's to write, but keeps what
    // it held.
    if (c.aside) {
      EXPECT_TRUE(keptBytes(d, c) == bytes) << "the file set aside was changed";
    }
    if (c.readsOldEntries) {
      EXPECT_EQ(ProgressStore::open(d.path())->getInt("UnlockedLevels", -1), 6);
    }
  }
}

// The same faults met by the engine and its store in one process, as the game front ends set them
// up; these run whether or not the scenario runner is built.
TEST(BadStoreFiles, TheEngineRunsOnEveryBadFileAndTheFileAsFoundIsKept) {
  Log::setStderr(false);
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    TempDir d;
    chmod(d.path().c_str(), 0777);
    const std::string bytes = c.prepare(d);
    int code = rel::inChild([&] {
      if (!c.inChild(d)) return 77;
      Log::clearCapture();
      auto store = ProgressStore::open(d.path());
      int warnings = 0, errors = 0;
      for (auto& l : Log::captured()) {
        warnings += l.level == LogLevel::Warning;
        errors += l.level == LogLevel::Error;
      }
      if (c.aside ? (warnings != 1) : (warnings != 0 || errors < 1)) return 10;
      if (c.readsOldEntries != (store->getInt("UnlockedLevels", -1) == 6)) return 11;
      {
        EngineSettings settings;
        Engine engine(settings, store.get());
        if (!engine.buildOrder().empty()) engine.loadNow(engine.buildOrder().front());
        Prefs::setInt("Probe", 7);
        for (int i = 0; i < 30; ++i) engine.frame();
        if (Prefs::getInt("Probe") != 7) return 12;
      }
      return 0;
    });
    giveBack(d);
    if (code == 77) {
      std::printf("%s: skipped, cannot drop to an unprivileged user here\n", c.name);
      continue;
    }
    EXPECT_EQ(code, 0) << "10: not the warning or error expected, 11: old entries read wrongly, 12: a write "
                          "was lost in the run";
    EXPECT_TRUE(keptBytes(d, c) == bytes) << "the file as found must be kept";
    auto later = ProgressStore::open(d.path());
    EXPECT_EQ(later->getInt("Probe", -1), c.writesLast ? 7 : -1);
  }
  Log::setStderr(true);
}

}  // namespace
}  // namespace mp
